#pragma once
// The transfer of a project's application files between a folder and the
// device's object 0x1F50, one file per subindex, without the windows: the
// project file's list, the guarded file transfer that the user can stop, the
// download and the backup loops and the texts of the list entries.
//
// Names come from project lists that the device or a local file supplies, so
// only plain file names inside the folder are ever used, and backups replace
// a local file only once its new copy is complete.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvane::comm {

inline constexpr std::int32_t ApplicationFilesKey = 0x1F5000;
inline constexpr std::int32_t DeviceProjectListKey = 0x1F5001;
// Keys read from a local project file, and from the device's list (0x1F50 has
// no subindex above 254).
inline constexpr int MaxProjectFiles = 100;
inline constexpr int MaxDeviceFiles = 254;
inline constexpr int MaxFileNameLength = 127;

// A name that stays inside the folder it is joined to: not empty, no path
// separator or drive, not "." or "..", no control character, bounded length.
bool IsPlainFileName(const QString& name);

// The values of keys 1, 2, ... of section ApplicationFiles, up to the first
// missing or empty one and at most `maxKeys`.
QStringList ReadProjectFileNames(const QString& projectFile, int maxKeys);

// The project list entry: the name padded to 37 characters with " exist" or
// " not found".
QString ProjectListEntry(const QString& name, bool exists);
// The same with another state word (" invalid" for a name that is not plain).
QString ProjectListEntry(const QString& name, const QString& state);
// A transfer entry: the name padded to 19 characters, then the state text.
QString TransferEntryText(const QString& name, const QString& state);
// The characters of the widest entry whose name fits its 19: a transfer list
// shows that many whole.
int TransferEntryColumns();
// "  written successfully", "  time out", ... for an SDO result.
QString TransferResultText(std::int32_t result, bool download);
inline const QString InProgressText = QStringLiteral("  in progress");
inline const QString RejectedNameText = QStringLiteral("  invalid file name");

// The folder a backup goes to: `backupPath` made absolute, the program's
// current folder while none is chosen.
QString BackupFolder(const QString& backupPath);

// One SDO file transfer that processes window events while nothing moves and
// aborts (result 10) at the inactivity time-out, or when TransferStop or
// ExitRequested is set. A failure is recorded in the SDO error list unless
// the user stopped it. `progress` receives 0..100.
std::int32_t ReadSDOfileSafety_(std::int32_t key, const QString& fileName, float timeout,
                                const std::function<void(double)>& progress = {});
std::int32_t WriteSDOfilesafety_(std::int32_t key, const QString& fileName, float timeout,
                                 const std::function<void(double)>& progress = {});

struct TransferEntry {
    QString name;         // the plain name as listed
    int fileNumber = 0;   // subindex of 0x1F50
    QString text;         // what the list shows
};

class ApplicationTransfer {
public:
    // Where the loops show their state; unset ones are skipped.
    std::function<void(int entry)> entryChanged;
    std::function<void(const QString&)> currentFile;
    std::function<void(double)> progress;
    // "File not found: " message of the download.
    std::function<void(const QString& path)> fileMissing;

    std::vector<TransferEntry> entries;
    bool DownloadOk = false;
    bool BackupOk = false;

    // Reads the device's own project list (subindex 1) through a private
    // temporary file and lists its files. Returns the SDO result.
    std::int32_t ReadDeviceList();
    // Writes each entry's file from `folder` to its subindex; stops after the
    // file in transfer when TransferStop is set.
    void DownloadFiles(const QString& folder);
    // Reads each entry's subindex into `folder`; the file there is replaced
    // only by a complete copy.
    void BackupFiles(const QString& folder);

private:
    void setText(int i, const QString& state);
};

} // namespace korvane::comm
