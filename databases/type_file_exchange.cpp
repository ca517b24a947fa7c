/*
 * Moves types between a table and the device's file through a temporary working copy. Download
 * first fetches the types the table lacks with upload and addMissing, then buildAndSend looks up
 * the listed types, builds the file text, writes it and sends it. UploadNeeded runs only the
 * fetching half, and ActualizeFromDevice calls it with the missing types of the workspace axes.
 * One BusyPointer is handed by reference through the steps of a transfer, so the step that fails
 * can end it before its message box. A false result means that a message was shown.
 */
#include "databases/type_file_exchange.h"

#include "comm/comm_host.h"
#include "comm/sdo_procedures.h"
#include "databases/data_folder.h"
#include "databases/drive_file.h"
#include "databases/motor_file.h"
#include "shell/core/quoted_text.h"
#include "shell/ui/ui_service.h"

#include <QFile>
#include <QSaveFile>

namespace korvane::databases {

using shell::MsgIcon;
using shell::showMessage;

// Keeps the busy pointer from the start of a transfer to its end; a message
// ends it first.
class TypeFileExchange::BusyPointer {
public:
    BusyPointer() { comm::host().setBusy(true); }
    ~BusyPointer() { end(); }
    void end()
    {
        // end runs before a message and again from the destructor; the flag makes the second call
        // do nothing, so the busy state is switched off once per transfer.
        if (busy_)
            comm::host().setBusy(false);
        busy_ = false;
    }

private:
    bool busy_ = true;
};

namespace {

// The working copy of the device's file, removed with its folder at the end.
class WorkingCopy {
public:
    WorkingCopy(const QString& folder, const QString& name) : path_(prepareWorkingCopy(folder, name)) {}
    // Runs on every way out of the function that holds the object, so the early returns after a
    // failure need no cleanup of their own.
    ~WorkingCopy() { removeWorkingCopy(path_); }
    const QString& path() const { return path_; }

private:
    QString path_;
};

void showActualizeFailure(const QString& noun)
{
    showMessage(QStringLiteral("Could not upload %1 file for actualize database!").arg(noun),
                QStringLiteral("%1 upload").arg(noun), MsgIcon::None);
}

} // namespace

QStringList listedTypes(const std::array<QString, 4>& types, int count)
{
    QStringList out;
    // Both limits are needed: a count of 6 still stops after four entries, and a count of 0 or
    // less gives an empty list.
    for (int i = 0; i < count && i < static_cast<int>(types.size()); ++i)
        out << types[static_cast<std::size_t>(i)];
    return out;
}

// Only the folder is owned. The table, the model and the shared state are held by reference, so
// they must outlive this object, and each call sees their present values.
TypeFileExchange::TypeFileExchange(TypeDatabase& db, QString workFolder, const shell::ModelData& model,
                                   const shell::SharedState& shared)
    : db_(db), folder_(std::move(workFolder)), model_(model), shared_(shared)
{
}

bool TypeFileExchange::usable() const
{
    // A table that failed to open earlier gets another try on each call, so a cause that has gone
    // away needs no restart.
    if (db_.isOpen() || db_.open())
        return true;
    showMessage(QStringLiteral("The %1 database could not be opened: %2").arg(db_.schema().noun, db_.lastError()),
                QStringLiteral("%1 Database").arg(db_.schema().noun), MsgIcon::Exclamation);
    return false;
}

bool TypeFileExchange::Download(const QStringList& types)
{
    if (!usable())
        return false;
    BusyPointer busy;
    QStringList missing;
    for (const QString& type : types)
        if (!type.isEmpty() && !db_.contains(type))
            missing << type;
    // upload has already shown the cause of its failure; the message below adds that the table
    // could not be brought up to date. Nothing is sent in that case.
    if (!missing.isEmpty() && !upload(missing, busy)) {
        busy.end();
        showActualizeFailure(db_.schema().noun);
        return false;
    }
    return buildAndSend(types, busy);
}

bool TypeFileExchange::buildAndSend(const QStringList& types, BusyPointer& busy)
{
    const TypeSchema& schema = db_.schema();
    const QString noun = schema.noun;
    std::vector<TypeFileSection> sections;
    for (const QString& type : types) {
        if (type.isEmpty())
            continue;
        std::optional<TypeRecord> record = db_.find(type);
        // One type that is not found stops the whole download before anything is written or sent,
        // so the device never gets a file that lacks a listed type.
        if (!record) {
            busy.end();
            showMessage(QStringLiteral("%1type %2 not found!\r%3").arg(noun, shell::QuotedText(type),
                            QStringLiteral("Could not download %1 Database!").arg(noun)),
                        QStringLiteral("%1 Database download").arg(noun), MsgIcon::Exclamation);
            return false;
        }
        // The section takes the name as listed, not the spelling stored in the record, because the
        // lookup ignores letter case: a listed abc1 that finds ABC1 is still headed abc1.
        sections.push_back({type, std::move(*record)});
    }
    const BuiltTypeFile built = schema.kind == TypeKind::Motor
        ? BuildMotorFile(sections, MotorFileVersion(model_.DeviceComm.SWVersion))
        : BuildDriveFile(sections);
    if (built.error) {
        busy.end();
        showMessage(QStringLiteral("%1type %2: %3!\r%4").arg(noun, shell::QuotedText(built.error->type), built.error->reason,
                        QStringLiteral("Could not download %1 Database!").arg(noun)),
                    QStringLiteral("%1 Database download").arg(noun), MsgIcon::Exclamation);
        return false;
    }

    // Declared before the QSaveFile, so that the file object is destroyed first and the working
    // copy is removed after it.
    WorkingCopy copy(folder_, schema.deviceFile);
    QSaveFile file(copy.path());
    // QSaveFile writes to a temporary file and puts it under the final name only in commit, so the
    // commit has to succeed before the transfer reads that path. Comparing the sizes catches a
    // short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(built.text) != built.text.size() || !file.commit()) {
        busy.end();
        showMessage(QStringLiteral("The working copy %1 could not be written: %2").arg(copy.path(), file.errorString()),
                    QStringLiteral("%1 Database download").arg(noun), MsgIcon::Exclamation);
        return false;
    }
    if (comm::WriteSdoFile(schema.deviceFileKey, copy.path(), TransferTimeout) != 0) {
        busy.end();
        const QString gap = schema.kind == TypeKind::Motor ? QStringLiteral(" ") : QStringLiteral("  ");
        showMessage(QStringLiteral("The %1 database could not be download%2(Be sure the VOK-Device is in the "
                                   "Pre-Operational-Mode)!").arg(noun, gap),
                    QStringLiteral("Download File"), MsgIcon::Information);
        return false;
    }
    return true;
}

bool TypeFileExchange::UploadNeeded(const QStringList& types)
{
    if (!usable())
        return false;
    BusyPointer busy;
    return upload(types, busy);
}

bool TypeFileExchange::upload(const QStringList& types, BusyPointer& busy)
{
    const TypeSchema& schema = db_.schema();
    // Has to live until addMissing has read the file; the return expression below is finished
    // before the destructor removes it.
    WorkingCopy copy(folder_, schema.deviceFile);
    if (comm::ReadSdoFile(schema.deviceFileKey, copy.path(), TransferTimeout) != 0) {
        busy.end();
        showMessage(QStringLiteral("The %1 database could not be upload!").arg(schema.noun),
                    QStringLiteral("Upload File"), MsgIcon::Information);
        return false;
    }
    return addMissing(copy.path(), types, busy);
}

bool TypeFileExchange::addMissing(const QString& workingCopy, const QStringList& types, BusyPointer& busy)
{
    const TypeSchema& schema = db_.schema();
    platform::IniDocument file;
    if (const platform::IniStatus status = file.load(workingCopy.toStdString()); !status) {
        busy.end();
        showMessage(QString::fromStdString(status.error), QStringLiteral("%1 upload").arg(schema.noun),
                    MsgIcon::Exclamation);
        return false;
    }
    for (const QString& type : types) {
        // Checked again for each name: a type listed for two axes is in the table by its second
        // turn and must not be added twice.
        if (type.isEmpty() || db_.contains(type))
            continue;
        QString refused;
        const TypeRecord record =
            schema.kind == TypeKind::Motor ? ParseMotorSection(file, type, &refused) : ParseDriveSection(file, type);
        // A refused section is not offered to the table at all. Types added earlier in the loop
        // stay there when a later one fails, so the next try has fewer to add.
        if (!refused.isEmpty() || !db_.add(record)) {
            busy.end();
            showMessage(QStringLiteral("The %1 type %2 could not be added to the database: %3")
                            .arg(schema.noun.toLower(), shell::QuotedText(type),
                                 refused.isEmpty() ? db_.lastError() : refused),
                        QStringLiteral("%1 upload").arg(schema.noun), MsgIcon::Exclamation);
            return false;
        }
    }
    return true;
}

bool TypeFileExchange::ActualizeFromDevice()
{
    const shell::ModelData& m = model_;
    // Profile 0 counts as no known module: there is nothing to fetch from, and that is not a
    // failure.
    if (shared_.DeviceProfile == 0)
        return true;
    const bool motors = db_.schema().kind == TypeKind::Motor;
    QStringList missing;
    const int axes = std::min<int>(m.WorkspaceModul.AxesNum, static_cast<int>(m.WorkspaceAxes.size()));
    for (int a = 0; a < axes; ++a) {
        const shell::AxisData& axis = m.WorkspaceAxes[static_cast<std::size_t>(a)];
        const QString& type = motors ? axis.MotorType : axis.PowerSectionDriveType;
        if (!type.isEmpty() && !db_.contains(type))
            missing << type;
    }
    // With nothing missing the device is not asked, so activating an editor costs a transfer only
    // when a type is lacking.
    if (missing.isEmpty() || UploadNeeded(missing))
        return true;
    showActualizeFailure(db_.schema().noun);
    return false;
}

} // namespace korvane::databases
