/*
 * Locates, reads and writes the files of a recording and keeps a RecorderState in step with them.
 * A single list of keys, walked by forEachKey, serves both reading and writing of the setup
 * section, so the two directions cannot drift apart. LoadRecording makes its checks that can
 * refuse the load before it changes the state, and names the recording current last. SaveRecording
 * writes setup and definitions, then fetches the record data from where the state still says it
 * is, so RecordDir and RecordFileName may change only at the end.
 */
#include "recorder/recording_files.h"

#include "platform/user/atomic_file.h"
#include "platform/user/ini_file.h"
#include "recorder/capture.h"
#include "recorder/definition_file.h"
#include "recorder/record_file.h"
#include "shell/core/file_paths.h"
#include "shell/core/ini_values.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <type_traits>

namespace korvane::recorder {

namespace {

const QString kSection = QStringLiteral("msg_rec_GRAPHIC");

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A whole-number field takes the rounded value, held within what the field can take.
template <class T>
void setWhole(T& field, double value)
{
    // Leaving the field alone keeps its default, because readRecordSetupFile starts from a default
    // setup.
    if (!std::isfinite(value))
        return;
    // The limits are applied while the value is still a double, since casting a number the integer
    // type cannot hold is undefined. For a 16-bit field 40000 becomes 32767.
    const double limited = std::clamp(std::nearbyint(value), static_cast<double>(std::numeric_limits<T>::min()),
                                      static_cast<double>(std::numeric_limits<T>::max()));
    field = static_cast<T>(limited);
}

// Reduces the field types to two, double and qlonglong, so that QVariant has an exact constructor
// for each and whole numbers are written without a detour through double.
template <class T>
QVariant keyValue(T field)
{
    if constexpr (std::is_floating_point_v<T>)
        return QVariant(static_cast<double>(field));
    else
        return QVariant(static_cast<qlonglong>(field));
}

// Visits the twelve keys in the order the file holds them.
template <class Setup, class Visit>
void forEachKey(Setup& s, Visit&& visit)
{
    // Setup is deduced with its constness: the reader passes a mutable setup and assigns through
    // the references, the writer passes a const one. The names are the keys in the file, so a
    // renamed key is no longer found in existing files and falls back to its default.
    visit("RecordTime", s.RecordTime);
    visit("Cycle", s.Cycle);
    visit("Records", s.Records);
    visit("TimeVmin", s.TimeVmin);
    visit("TimeVmax", s.TimeVmax);
    visit("TimeVsubdiv", s.TimeVsubdiv);
    visit("CouplePos", s.CouplePos);
    visit("CoupleSel", s.CoupleSel);
    visit("CoupleOn", s.CoupleOn);
    visit("CoupleDelay", s.CoupleDelay);
    visit("TriggerSel", s.TriggerSel);
    visit("DrawLineWidth", s.DrawLineWidth);
}

// Compares canonical paths, so links and different spellings of one file count as equal. A missing
// file has an empty canonical path; without the test for that, two missing files would look the
// same.
bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Replaces `target` by a copy of `source` through a temporary file beside it.
void copyOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RecordingFileError("Could not read " + source.toStdString());
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before an error, so the state is checked afterwards;
    // otherwise a shortened copy could replace the target.
    if (in.error() != QFileDevice::NoError)
        throw RecordingFileError("Could not read " + source.toStdString());
    std::string error;
    if (!platform::writeFileAtomically(target.toStdString(), bytes.toStdString(), &error))
        throw RecordingFileError(error);
}

} // namespace

void clampRecordSetup(RecordSetup& s)
{
    // A freshly made setup supplies the defaults for the floating-point fields.
    const RecordSetup d;
    s.RecordTime = shell::Clamp(s.RecordTime, 1, 1000000);
    s.Cycle = shell::Clamp<std::int16_t>(s.Cycle, 1, 9999);
    s.Records = shell::Clamp<std::int16_t>(s.Records, 1, 99);
    s.TimeVmin = finiteOr(s.TimeVmin, d.TimeVmin);
    s.TimeVmax = finiteOr(s.TimeVmax, d.TimeVmax);
    s.TimeVsubdiv = shell::Clamp<std::int16_t>(s.TimeVsubdiv, 1, 50);
    s.CouplePos = finiteOr(s.CouplePos, d.CouplePos);
    // CoupleSel is the trace number less one, hence 0 to 3; CoupleOn runs over off, rise and fall.
    s.CoupleSel = shell::Clamp(s.CoupleSel, 0, 3);
    s.CoupleOn = shell::Clamp(s.CoupleOn, 0, 2);
    s.TriggerSel = std::max(s.TriggerSel, 0);
    s.DrawLineWidth = shell::Clamp<std::int16_t>(s.DrawLineWidth, 1, 4);
}

RecordSetup readRecordSetupFile(const QString& path)
{
    RecordSetup s;
    forEachKey(s, [&](const char* name, auto& field) {
        // The field's present value, still the default, is handed over as the fallback for a
        // missing key. Everything is read as a double first and then fitted to the field's type.
        const double read =
            shell::ReadIniValue(kSection, QString::fromLatin1(name), keyValue(field).toDouble(), path).toDouble();
        // In the lambda field is a reference, and is_floating_point is false for reference types,
        // so the reference has to be stripped first.
        if constexpr (std::is_floating_point_v<std::remove_reference_t<decltype(field)>>)
            field = finiteOr(read, field);
        else
            setWhole(field, read);
    });
    // setWhole only guards the range of the type; the meaningful limits come here. Records=250
    // passes setWhole as 250 and leaves this call as 99.
    clampRecordSetup(s);
    return s;
}

void writeRecordSetupFile(const QString& path, const RecordSetup& setup)
{
    platform::IniDocument document;
    const std::filesystem::path file = path.toStdString();
    // The present content is loaded first so that only the recorder's keys change in it. A failed
    // load throws before anything is written.
    if (platform::IniStatus status = document.load(file); !status)
        throw RecordingFileError(status.error);
    forEachKey(setup, [&](const char* name, const auto& field) {
        (void)document.setValue(kSection.toStdString(), name, shell::iniValueText(keyValue(field)).toStdString());
    });
    if (platform::IniStatus status = document.save(file); !status)
        throw RecordingFileError(status.error);
}

QString recordingFile(const QString& dir, const QString& title, const QString& ext)
{
    const QString path = dir + title + u'.' + ext.toLower();
    // For folder runs/, title a and extension REC the name sought is runs/a.rec; an existing
    // runs/A.REC is returned in its own spelling.
    return shell::ExistingFileIgnoringCase(path).value_or(path);
}

QString defaultRecordFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane/records/");
    // mkpath also makes missing parent folders and accepts one that exists. The path keeps its
    // trailing separator, which recordingFile relies on.
    QDir().mkpath(folder);
    return folder;
}

bool LoadRecording(RecorderState& state, const QString& path)
{
    if (path.isEmpty())
        return false;
    // The running recording's files and definitions stay as they are until it
    // ends; the run's own recording is the current one already.
    if (state.capture.busy()) {
        if (path == state.RecordDir + state.RecordFileName)
            return false;
        shell::showMessage(QStringLiteral("A recording is running. The recording\r  ") + path
                               + QStringLiteral("\rwas not loaded. Stop the run before another recording is loaded."),
                           QStringLiteral("Load error"), shell::MsgIcon::Exclamation);
        return false;
    }
    const QString dir = shell::DirectoryOfPath(path);
    const QString title = shell::FileTitleOfPath(path);
    const QString setupFile = recordingFile(dir, title, QStringLiteral("grh"));
    const QString definitionFile = recordingFile(dir, title, QStringLiteral("mdf"));
    const QString dataFile = recordingFile(dir, title, QStringLiteral("rec"));
    // Only a file that opens can count as damaged; one that does not exist goes on to the list of
    // missing files below.
    if (RecordFileReader reader(dataFile); reader.isOpen() && !reader.checkHeaders()) {
        shell::showMessage(QStringLiteral("The record file:\r") + dataFile
                               + QStringLiteral("\r is damaged. The recording was not loaded."),
                           QStringLiteral("Load error"), shell::MsgIcon::Critical);
        return false;
    }
    QString missing;
    for (const QString& file : {setupFile, definitionFile, dataFile})
        if (!shell::FileExists(file))
            missing += QStringLiteral("\r  ") + file;
    if (!missing.isEmpty())
        shell::showMessage(QStringLiteral("Following files could not be found:\r") + missing,
                           QStringLiteral("File not found"), shell::MsgIcon::Exclamation);
    // Missing files do not stop the load. Each part is taken over only when its file exists, and
    // otherwise the state keeps the part it had.
    if (shell::FileExists(setupFile))
        state.Setup = readRecordSetupFile(setupFile);
    if (shell::FileExists(definitionFile))
        LoadDefinitionFile(state.definitions, definitionFile, true, true);
    state.RecordDir = dir;
    state.RecordFileName = shell::FileNameOfPath(path);
    return true;
}

void SaveRecording(RecorderState& state, const QString& path)
{
    if (path.isEmpty())
        return;
    const QString dir = shell::DirectoryOfPath(path);
    const QString title = shell::FileTitleOfPath(path);
    writeRecordSetupFile(recordingFile(dir, title, QStringLiteral("grh")), state.Setup);
    SaveDefinitionFile(state.definitions, recordingFile(dir, title, QStringLiteral("mdf")), true, false, true);

    const QString target = recordingFile(dir, title, QStringLiteral("rec"));
    const QString currentTitle = shell::FileTitleOfPath(state.RecordFileName);
    // Worked out from the old folder and name, before they are replaced below. Without a current
    // title the path stays empty, as joining the parts would give a bare .rec name.
    const QString current =
        currentTitle.isEmpty() ? QString() : recordingFile(state.RecordDir, currentTitle, QStringLiteral("rec"));
    const bool currentExists = !current.isEmpty() && shell::FileExists(current);
    // Current data elsewhere is copied to the target. Current data that already is the target, as
    // when saving under the same name, meets neither branch and is left untouched. Only when there
    // is no current data is an existing target removed.
    if (currentExists && !sameFile(current, target)) {
        copyOver(current, target);
    } else if (!currentExists && QFileInfo::exists(target) && !QFile::remove(target)) {
        // A record data file of an earlier recording must not pass for this one's.
        throw RecordingFileError("Could not remove " + target.toStdString());
    }
    state.RecordDir = dir;
    state.RecordFileName = shell::FileNameOfPath(path);
}

} // namespace korvane::recorder
