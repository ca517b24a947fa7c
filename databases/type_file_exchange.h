#pragma once
// The exchange of a type table with the device's file of that kind: the
// motor file (object 0x2000 sub 7, NerxMot.ini) or the drive file (sub 6,
// NerxDrv.ini). The download builds the file for the listed types, after
// taking the types the table lacks from the device's own file, and sends it;
// the upload reads the device's file and adds the listed types the table
// lacks. Each passes through a working copy in the working folder, removed
// again at its end. Empty names (axes without a type) are left out.

#include "databases/type_database.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QStringList>

#include <array>

namespace korvane::databases {

class TypeFileExchange {
public:
    // Works for the module and the workspace axes of `model`, connected as
    // `shared` says.
    TypeFileExchange(TypeDatabase& db, QString workFolder, const shell::ModelData& model,
                     const shell::SharedState& shared);

    // DownloadMotorIniFile / DownloadDriveIniFile. True only when the file was
    // built and the device took it; every failure shows its message, so that
    // the caller keeps its send flag and tries again.
    bool Download(const QStringList& types);
    // UploadNeededMotors / UploadNeededDrives. True when every listed type is
    // in the table afterwards.
    bool UploadNeeded(const QStringList& types);
    // What an editor does when it becomes active: with a known module
    // connected, the workspace axes' types that the table lacks are taken
    // from the device. False after a failed upload, whose message was shown.
    bool ActualizeFromDevice();

    // The device's file transfers, in seconds of inactivity.
    static constexpr float TransferTimeout = 15.0f;

private:
    class BusyPointer;
    // Opens a table that could not be opened before; says why when it still cannot.
    bool usable() const;
    bool upload(const QStringList& types, BusyPointer& busy);
    // The download once the table holds every listed type.
    bool buildAndSend(const QStringList& types, BusyPointer& busy);
    bool addMissing(const QString& workingCopy, const QStringList& types, BusyPointer& busy);

    TypeDatabase& db_;
    QString folder_;
    const shell::ModelData& model_;
    const shell::SharedState& shared_;
};

// The listed names of entries 0 to count - 1 (at most the array's four).
QStringList listedTypes(const std::array<QString, 4>& types, int count);

} // namespace korvane::databases
