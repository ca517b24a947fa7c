/*
 * Walks comm's keys through a SectionIo: walkPaths() takes the two transfer paths, and the port
 * and rate first when the section is the settings, while walkAfterPaths() takes rate and port in
 * the other sections.
 */
#include "comm/comm_file_section.h"

#include "shell/core/can_bit_rates.h"

namespace korvane::comm {

namespace {

const QString kSettings = QStringLiteral("Startup");

bool isPort(std::int32_t port) { return port >= 0 && port <= 3; }

} // namespace

void CommFileSection::walkPaths(shell::SectionIo& io, const QString& section)
{
    // The settings hold only a port and a rate the setup window offers.
    if (section == kSettings) {
        io.integer(section, QStringLiteral("Port"), state_.ComFrm.Port, 0, isPort);
        io.integer(section, QStringLiteral("Baudrate"), state_.ComFrm.Baudrate, 1000, shell::isOfferedBaudrate);
    }
    io.text(section, QStringLiteral("ProjectPath"), state_.TransferFrm.ProjectPath);
    io.text(section, QStringLiteral("BackupPath"), state_.TransferFrm.BackupPath);
}

void CommFileSection::walkAfterPaths(shell::SectionIo& io, const QString& section)
{
    // walkPaths() has already handled both keys for the settings, so without this return they
    // would be walked a second time.
    if (section == kSettings)
        return;
    io.integer(section, QStringLiteral("Baudrate"), state_.ComFrm.Baudrate, 1000);
    io.integer(section, QStringLiteral("Port"), state_.ComFrm.Port, 0);
}

} // namespace korvane::comm
