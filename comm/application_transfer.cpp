/*
 * Copies application files to and from the device over SDO and keeps a display text for each list
 * entry. ReadDeviceList can fill the entries from the device's project list; DownloadFiles and
 * BackupFiles then walk them in order. Their transfers pass through guardedTransfer, which polls
 * the SDO client, lets window events run and watches for silence or a stop request. The shared
 * TransferStop flag ends both loops after the file in transfer.
 */
#include "comm/application_transfer.h"

#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "platform/user/ini_file.h"
#include "shell/core/ini_values.h"
#include "shell/core/object_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace korvane::comm {

namespace {

constexpr float FileTimeout = 15.0f;
constexpr float ProjectListTimeout = 5.0f;

bool transferStopped()
{
    const shell::SharedState& s = commState().shared();
    return s.TransferStop || s.ExitRequested;
}

std::int32_t guardedTransfer(std::int32_t key, const QString& fileName, float timeout, bool read,
                             const std::function<void(double)>& progress)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return SDO_ERR_NOT_OPEN;
    CommHost& h = host();
    const auto channel = static_cast<std::int16_t>(shell::channelOf(key));
    double deadline = h.now() + timeout;
    if (!WaitForSdoChannel(channel, timeout))
        return SdoChannelBusy;
    // A read gets its full time-out anew once the channel is free. A write keeps the first
    // deadline, so time spent waiting counts against it until its first bytes move.
    if (read)
        deadline = h.now() + timeout;
    SdoChannelHold hold(channel);
    const QByteArray name = QFile::encodeName(fileName);
    std::int32_t size = 0;
    std::int32_t previous = 0;
    std::int32_t total = 0;
    std::int32_t result = 0;
    tSDOchannelStat status{};
    const std::int16_t type = read ? SDO_UPLOAD_FILE : SDO_DOWNLOAD_FILE;
    try {
        do {
            result = api->SDOclientHandler(channel, key, type, &size, nullptr, name.constData());
            // A changed size shows that data moved and renews the deadline, so the time-out limits
            // silence and not the whole transfer. Time-out and stop request are checked only in a
            // pass without movement or error.
            if (size != previous) {
                deadline = h.now() + timeout;
            } else if (result == 0 && (h.now() > deadline || transferStopped())) {
                result = SdoTimeout;
                api->SDOabortHandler(channel, key, SdoTimeout);
            } else {
                h.processEvents();
            }
            previous = size;
            // The first non-zero size is taken as the whole and later ones as what is left: a
            // total of 700 with 525 left reports 25.
            if (total == 0)
                total = size;
            else if (result == 0 && progress)
                progress((static_cast<double>(total) - size) * 100.0 / total);
        } while (api->StatusSDOchannel(channel, &status) > 0);
    } catch (...) {
        // The event loop or a callback may throw in the middle of a transfer. It is given up
        // before the exception goes on, because this loop will not poll it any further.
        AbandonLeftTransfer(channel, key, type);
        throw;
    }
    if (progress)
        progress(0);
    // A stop by the user is not recorded; other results, 0 included, go to AddSdoError.
    if (commState().shared().TransferStop)
        return result;
    AddSdoError(key, result, read ? shell::SdoErrorRead : shell::SdoErrorWrite, 0,
                static_cast<std::int32_t>(status.abortCode));
    return result;
}

} // namespace

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxFileNameLength || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\')
            || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

QStringList ReadProjectFileNames(const QString& projectFile, int maxKeys)
{
    QStringList names;
    const std::filesystem::path path(QFile::encodeName(projectFile).toStdString());
    // A gap ends the list: with keys 1, 2 and 4 only two names are read. Position plus one
    // therefore equals the key, which ReadDeviceList uses as the file number.
    for (int n = 1; n <= maxKeys; ++n) {
        // Names written by older tools are Latin-1, as in workspace files.
        const QString value =
            shell::fromIniBytes(platform::readIniString(path, "ApplicationFiles", std::to_string(n), "")).trimmed();
        if (value.isEmpty())
            break;
        names << value;
    }
    return names;
}

QString ProjectListEntry(const QString& name, bool exists)
{
    return ProjectListEntry(name, exists ? QStringLiteral(" exist") : QStringLiteral(" not found"));
}

QString ProjectListEntry(const QString& name, const QString& state)
{
    // A name of 8 characters with " exist" leaves 23 blanks, which puts the state at the right
    // edge of 37 columns. Longer pairs get no blanks and run past it.
    const int pad = std::max(0, 37 - static_cast<int>(name.size() + state.size()));
    return name + QString(pad, QLatin1Char(' ')) + state;
}

constexpr int TransferNameColumns = 19;

QString TransferEntryText(const QString& name, const QString& state)
{
    const int pad = std::max(0, TransferNameColumns - static_cast<int>(name.size()));
    return name + QString(pad, QLatin1Char(' ')) + state;
}

int TransferEntryColumns()
{
    qsizetype widest = std::max(InProgressText.size(), RejectedNameText.size());
    // Covers the negative case, each number up to SdoTimeout and both success texts, so a changed
    // text adjusts the width by itself. The longest now has 27 characters, which gives 46 columns
    // with the 19 for the name.
    for (std::int32_t result = -1; result <= SdoTimeout; ++result)
        for (const bool download : {true, false})
            widest = std::max(widest, TransferResultText(result, download).size());
    return TransferNameColumns + static_cast<int>(widest);
}

QString TransferResultText(std::int32_t result, bool download)
{
    if (result < 0)
        return QStringLiteral("  can installation error");
    // 6 also stands for local file failures reported by ReadDeviceList and BackupFiles; 8 and
    // above read as a time-out.
    switch (result) {
    case 0: return download ? QStringLiteral("  written successfully") : QStringLiteral("  read successfully");
    case 1: return QStringLiteral("  sdo access mode wrong");
    case 2: return QStringLiteral("  sdo toggle bit error");
    case 3: return QStringLiteral("  sdo wrong cs response");
    case 4: return QStringLiteral("  sdo abort msg received");
    case 5: return QStringLiteral("  sdo wrong idx response");
    case 6: return QStringLiteral("  file access error");
    case 7: return QStringLiteral("  file disk space too smale");
    default: return QStringLiteral("  time out");
    }
}

QString BackupFolder(const QString& backupPath) { return QDir(backupPath).absolutePath(); }

std::int32_t ReadSDOfileSafety_(std::int32_t key, const QString& fileName, float timeout,
                                const std::function<void(double)>& progress)
{
    return guardedTransfer(key, fileName, timeout, true, progress);
}

std::int32_t WriteSDOfilesafety_(std::int32_t key, const QString& fileName, float timeout,
                                 const std::function<void(double)>& progress)
{
    return guardedTransfer(key, fileName, timeout, false, progress);
}

void ApplicationTransfer::setText(int i, const QString& state)
{
    TransferEntry& e = entries[static_cast<std::size_t>(i)];
    // Built anew from the name, so the new state replaces the old one, and set before entryChanged
    // so that the callback can read it.
    e.text = TransferEntryText(e.name, state);
    if (entryChanged)
        entryChanged(i);
}

std::int32_t ApplicationTransfer::ReadDeviceList()
{
    entries.clear();
    // Private to this user and removed afterwards, never in a shared folder.
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/korvane-project-XXXXXX.prj"));
    if (!list.open())
        return 6;
    // Opening created the file and its name. Closed, it stays on disk for the transfer to fill by
    // name, and the object removes it when the function returns.
    list.close();
    const std::int32_t result = ReadSDOfileSafety_(DeviceProjectListKey, list.fileName(), ProjectListTimeout);
    if (result != 0)
        return result;
    const QStringList names = ReadProjectFileNames(list.fileName(), MaxDeviceFiles);
    for (int n = 0; n < names.size(); ++n)
        entries.push_back({names[n], n + 1, names[n]});
    return 0;
}

void ApplicationTransfer::DownloadFiles(const QString& folder)
{
    DownloadOk = true;
    const QDir dir(folder);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // This reference points into entries, so callbacks and window events must not add or
        // remove entries while the loop runs.
        const TransferEntry& e = entries[static_cast<std::size_t>(i)];
        // The number becomes the low byte of the key: 3 gives 0x1F5003, while 256 would give
        // 0x1F5100, another object. The name is checked before it is joined to the folder.
        if (!IsPlainFileName(e.name) || e.fileNumber < 1 || e.fileNumber > MaxDeviceFiles) {
            setText(i, RejectedNameText);
            DownloadOk = false;
        } else if (const QString path = dir.filePath(e.name); !QFileInfo(path).isFile()) {
            if (fileMissing)
                fileMissing(path);
            DownloadOk = false;
        } else {
            if (currentFile)
                currentFile(e.name);
            setText(i, InProgressText);
            host().processEvents();
            const std::int32_t r = WriteSDOfilesafety_(ApplicationFilesKey | e.fileNumber, path, FileTimeout, progress);
            setText(i, TransferResultText(r, true));
            if (r != 0)
                DownloadOk = false;
        }
        if (commState().shared().TransferStop)
            break;
    }
}

void ApplicationTransfer::BackupFiles(const QString& folder)
{
    BackupOk = true;
    const QDir dir(folder);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const TransferEntry& e = entries[static_cast<std::size_t>(i)];
        if (!IsPlainFileName(e.name) || e.fileNumber < 1 || e.fileNumber > MaxDeviceFiles) {
            setText(i, RejectedNameText);
            BackupOk = false;
            continue;
        }
        const QString path = dir.filePath(e.name);
        if (currentFile)
            currentFile(e.name);
        setText(i, InProgressText);
        host().processEvents();
        // The new copy goes beside the old one and replaces it when complete.
        QTemporaryFile partial(dir.filePath(QStringLiteral(".korvane-XXXXXX.part")));
        // Stands until a transfer has run, so a temporary file that cannot be created shows as a
        // file access error.
        std::int32_t r = 6;
        if (partial.open()) {
            partial.close();
            r = ReadSDOfileSafety_(ApplicationFilesKey | e.fileNumber, partial.fileName(), FileTimeout, progress);
            if (r == 0) {
                std::error_code error;
                // Both names lie in one folder, so the rename swaps the finished copy in.
                // Automatic removal is then switched off, because the temporary name is gone.
                std::filesystem::rename(QFile::encodeName(partial.fileName()).toStdString(),
                                        QFile::encodeName(path).toStdString(), error);
                if (error)
                    r = 6;
                else
                    partial.setAutoRemove(false);
            }
        }
        setText(i, TransferResultText(r, false));
        if (r != 0)
            BackupOk = false;
        if (commState().shared().TransferStop) {
            // A stopped backup does not count as complete, even when the file just read succeeded.
            BackupOk = false;
            break;
        }
    }
}

} // namespace korvane::comm
