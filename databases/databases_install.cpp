/*
 * Connects the type databases with the device communication at program start. The tables are
 * opened first, and a failure is logged without stopping the start. Then two callbacks are
 * installed, which run a type file exchange for the drive or motor table when the communication
 * calls them.
 */
#include "databases/databases_install.h"

#include "comm/comm_host.h"
#include "databases/data_folder.h"
#include "databases/type_databases.h"
#include "databases/type_file_exchange.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace korvane::databases {

namespace {

// Makes a new exchange for one call, so the folder and the listed types are determined at the time
// of the download.
bool downloadTypeFile(TypeKind kind, const std::array<QString, 4>& types, std::uint8_t axes,
                      const shell::ModelData& model, const shell::SharedState& shared)
{
    TypeFileExchange exchange(typeDatabase(kind), workingFolder(typeDatabaseFolder()), model, shared);
    return exchange.Download(listedTypes(types, axes));
}

} // namespace

void installTypeDatabases(const shell::ModelData& model, const shell::SharedState& shared)
{
    // The connections must close while Qt SQL is still there.
    qAddPostRoutine(closeTypeDatabases);
    // A table that cannot be opened now says why again when it is used.
    if (!openTypeDatabases(dataFolder())) {
        for (TypeKind kind : {TypeKind::Motor, TypeKind::Drive})
            if (!typeDatabase(kind).isOpen())
                qWarning("%s", qPrintable(typeDatabase(kind).lastError()));
    }
    // Drive comes first, motor second; both have the same signature, so a swap would still
    // compile. The callbacks hold references, so model and shared must outlive them.
    comm::installTypeFileDownloads({
        [&model, &shared](const std::array<QString, 4>& types, std::uint8_t axes) {
            return downloadTypeFile(TypeKind::Drive, types, axes, model, shared);
        },
        [&model, &shared](const std::array<QString, 4>& types, std::uint8_t axes) {
            return downloadTypeFile(TypeKind::Motor, types, axes, model, shared);
        },
    });
}

} // namespace korvane::databases
