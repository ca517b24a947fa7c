/*
 * Saves and loads the workspace as an INI document, using one set of walk functions for both
 * directions. A walk function names a key and its field once; a FileWriter copies the field into
 * the document, a FileReader fills the field from it. WriteWorkspaceFile walks the live model and
 * saves the document at the end. ReadWorkspaceFile walks into a staged copy, which replaces the
 * model only after the reading has succeeded, so a file that cannot be read leaves the model as it
 * was. Failures travel as exceptions to these two functions, which turn them into a
 * WorkspaceFileResult.
 */
#include "shell/core/workspace_file.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

#include <QFile>
#include <QFileInfo>

#include "platform/user/ini_file.h"
#include "shell/core/file_paths.h"
#include "shell/core/file_sections.h"
#include "shell/core/ini_values.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/poll_pause.h"
#include "shell/core/program_state.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/sdo_error_kinds.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/value_fit.h"
#include "shell/core/workspace_defaults.h"

namespace korvane::shell {

namespace {

// Carries a runtime error number along with the text, so that recordFailure can report the exact
// cause; other exceptions are reported as FileAccessError.
class WorkspaceFileError : public std::runtime_error {
public:
    WorkspaceFileError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

const QString kGlobal = QStringLiteral("Global");

QString numbered(const char* name, int number) { return QString(name) + QString::number(number); }

// Pauses the device poll and the display refresh while the shared data is
// half written or half read; restores both on every way out.
// Writes into a document held in memory.
class FileWriter {
public:
    static constexpr bool reading = false;

    void text(const QString& section, const QString& key, QString& value)
    {
        put(section, key, trimBlanks(value));
    }
    // The unnamed last parameter stands where FileReader takes its default, so a shared call
    // compiles for both; a writer has no use for it.
    template <std::integral T>
    void integer(const QString& section, const QString& key, T& value, T = 0)
    {
        put(section, key, QString::number(value));
    }
    void real(const QString& section, const QString& key, double& value, double = 0.0)
    {
        put(section, key, iniNumberText(value));
    }
    void put(const QString& section, const QString& key, const QString& value)
    {
        const auto status = document.setValue(toIniBytes(section), toIniBytes(key), toIniBytes(value));
        if (!status)
            throw WorkspaceFileError(FileAccessError, status.error);
    }

    platform::IniDocument document;
};

// Reads from a document held in memory, by the rules of ReadIniValue: a
// missing key gives the default, a key present with an empty value gives 0
// or the empty text.
class FileReader {
public:
    static constexpr bool reading = true;

    explicit FileReader(platform::IniDocument doc) : document(std::move(doc)) {}

    // Nothing means the key is absent, an empty text means it is there without a value.
    // readDescription and number() depend on this difference.
    std::optional<QString> stored(const QString& section, const QString& key) const
    {
        const auto value = document.value(toIniBytes(section), toIniBytes(key));
        if (!value)
            return std::nullopt;
        return fromIniBytes(*value);
    }
    void text(const QString& section, const QString& key, QString& value)
    {
        value = stored(section, key).value_or(QString());
    }
    double number(const QString& section, const QString& key, double fallback) const
    {
        const auto value = stored(section, key);
        if (!value)
            return fallback;
        // An empty value counts as 0 even where the default differs: "ResolverPoles=" gives 0,
        // while a missing ResolverPoles gives 2.
        return value->isEmpty() ? 0.0 : LeadingNumber(*value);
    }
    // The number is read as a double, which holds every 32-bit integer exactly, and then rounded
    // and range-checked by fitInteger: 2.5 gives 2, 3.5 gives 4, and 300 for an 8-bit field
    // throws. Such a value ends the whole load instead of falling back to the default.
    template <std::integral T>
    void integer(const QString& section, const QString& key, T& value, T fallback = 0)
    {
        try {
            value = fitInteger<T>(number(section, key, fallback));
        } catch (const ValueRangeError&) {
            throw WorkspaceFileError(OverflowError, "Overflow in [" + section.toStdString() + "] "
                                                        + key.toStdString());
        }
    }
    void real(const QString& section, const QString& key, double& value, double fallback = 0.0)
    {
        value = number(section, key, fallback);
    }

    platform::IniDocument document;
};

// The installed sections' keys, read and written as every other text key.
template <class Io>
class SectionIoOver final : public SectionIo {
public:
    explicit SectionIoOver(Io& io) : io_(io) {}
    void text(const QString& section, const QString& key, QString& value) override { io_.text(section, key, value); }
    void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t fallback,
                 bool (*valid)(std::int32_t)) override
    {
        io_.integer(section, key, value, fallback);
        // Only reading replaces a value that the section's own check refuses; writing stores the
        // field as it is. valid may be null, which means no check.
        if constexpr (Io::reading)
            if (valid && !valid(value))
                value = fallback;
    }

private:
    Io& io_;
};

// Fields that are not walked here, such as NumOfRxPdos, are not in the file and keep their present
// value on loading. device supplies only PreDefErrorField; the rest goes through comm.
template <class Io>
void walkComm(Io& io, CommData& comm, CommData& device)
{
    const QString can = "Can";
    io.integer(can, "DeviceType", comm.DeviceType);
    io.integer(can, "ErrorReg", comm.ErrorReg);
    io.integer(can, "PreDefErrorField", device.PreDefErrorField);
    io.text(can, "DeviceName", comm.DeviceName);
    io.text(can, "HWVersion", comm.HWVersion);
    io.text(can, "SWVersion", comm.SWVersion);
    io.integer(can, "NodeID", comm.NodeID);
    io.integer(can, "GuardTime", comm.GuardTime);
    io.integer(can, "LifeTimeFactor", comm.LifeTimeFactor);
    io.integer(can, "NodeGuardingID", comm.NodeGuardingID);
    io.integer(can, "LargestSupSubIndex", comm.StoreLargestSupSubIndex);
    io.integer(can, "StoreEDS", comm.StoreEDS);
    io.integer(can, "StorageEDSFormat", comm.StorageEDSFormat);
    io.integer(can, "COBIDEmergencyMes", comm.COBIDEmergencyMes);

    io.integer("CanStorePar", "SaveAll", comm.SaveAll);
    io.integer("CanStorePar", "SaveCom", comm.SaveCom);
    io.integer("CanStorePar", "SaveApp", comm.SaveApp);
    io.integer("CanStorePar", "SaveManDef", comm.SaveManDef);

    io.integer("CanRestoreDefPar", "LargestSupSubIndex", comm.RestoreLargestSupSubIndex);
    io.integer("CanRestoreDefPar", "RestoreAll", comm.RestoreAll);
    io.integer("CanRestoreDefPar", "RestoreCom", comm.RestoreCom);
    io.integer("CanRestoreDefPar", "RestoreApp", comm.RestoreApp);
    io.integer("CanRestoreDefPar", "RestoreManDef", comm.RestoreManDef);

    io.integer("CanVerifyConfig", "NumberOfSupportedEntries", comm.NumberOfSupportedEntries);
    io.integer("CanVerifyConfig", "ConfigDate", comm.ConfigDate);
    io.integer("CanVerifyConfig", "ConfigTime", comm.ConfigTime);

    // Sections count from 1 and records from 0: CanServerSDOPar1 belongs to ServerSdoPar[0]. The
    // third record is not stored.
    for (int i = 0; i < 2; ++i) {
        const QString section = numbered("CanServerSDOPar", i + 1);
        ServerSdoPar& sdo = comm.ServerSdoPar[i];
        io.integer(section, "NumOfSupEntries", sdo.NumOfSupEntries);
        io.integer(section, "COBIDClientToServer", sdo.COBIDClientToServer);
        io.integer(section, "COBIDServertoClient", sdo.COBIDServertoClient);
        io.integer(section, "NodeIDOfSDOs", sdo.NodeIDOfSDOs);
    }
    auto pdo = [&io](const QString& section, PdoCommPar& par) {
        io.integer(section, "NumOfSupportedEntries", par.NumOfSupportedEntries);
        io.integer(section, "COBIDusedByPDO", par.COBIDusedByPDO);
        io.integer(section, "TransmissionType", par.TransmissionType);
        io.integer(section, "InhibitTime", par.InhibitTime);
        io.integer(section, "CMSpriorityGroup", par.CMSpriorityGroup);
    };
    for (int i = 0; i < 4; ++i) {
        pdo(numbered("CanReceivePDOPar", i + 1), comm.ReceivePdo[i]);
        pdo(numbered("CanTransmitPDOPar", i + 1), comm.TransmitPdo[i]);
    }
}

// The module's sections; the installed sections' module keys follow them.
template <class Io>
void walkModul(Io& io, ModulData& modul, SectionIo& sections)
{
    io.text("Modul", "ModelDesc", modul.ModelDesc);
    io.integer("Modul", "ModulType", modul.ModulType);
    // ReadWorkspaceFile takes its number of axes from this field, so the module must be walked
    // before the axes.
    io.integer("Modul", "AxesNum", modul.AxesNum);
    for (int i = 0; i < 6; ++i) {
        const QString section = numbered("ModulAnalogOut", i + 1);
        io.integer(section, "Value", modul.AnalogOut[i].Value);
        io.integer(section, "Adress", modul.AnalogOut[i].Adress);
        io.integer(section, "Gain", modul.AnalogOut[i].Gain);
    }
    walkModuleSections(sections);
}

// Keys of the set parameters, in record order.
constexpr const char* setParameterKeys[25] = {
    "MaxMotorVelocity", "ErrorMotorVelocity", "DSPComRampUp", "DSPComRampDown",
    "MotorTorqueLimit", "MotorTorquePeakLimit", "VelocityFilterKF1", "VelocityFilterKF2",
    "VelocityControlPGain", "VelocityControlIGain", "VelocityControlPGainOff",
    "VelocityControlIGainOff", "CurrentControlGain", "ResolverAngleOffset", "ResolverPoles",
    "MotorPolesToResolverPoles", "MaxResolverResolution", "SimulatedEncoderOutput",
    "MotorTurnDirection", "VelocityTorqueMode", "DriveLLScaleFactor", "MotorLLScaleFactor",
    "BrakeReleaseOpenTime", "BrakeNominalActivationTime", "BrakeMaximalActivationTime"};

// The file's order of the motion-control keys: SwitchTime before Shape.
struct MotionKey {
    const char* key;
    std::int32_t AxisData::*field;
};
// Key and field are paired in each entry because this order differs from
// AxisMotionControlParameters; one index could not serve both arrays.
constexpr MotionKey motionControlKeys[16] = {
    {"MotionControlMode", &AxisData::MotionControlMode},
    {"Position", &AxisData::Position},
    {"PositionToleranceWindow", &AxisData::PositionToleranceWindow},
    {"VelocityTorqueCom", &AxisData::VelocityTorqueCom},
    {"TorqueLimit", &AxisData::TorqueLimit},
    {"Acceleration", &AxisData::Acceleration},
    {"Deceleration", &AxisData::Deceleration},
    {"PositionGain", &AxisData::PositionGain},
    {"VariableProfSetPos", &AxisData::VariableProfSetPos},
    {"ProfNum", &AxisData::ProfNum},
    {"ProfVelocityScale", &AxisData::ProfVelocityScale},
    {"ProfMinVelocityOutsideProf", &AxisData::ProfMinVelocityOutsideProf},
    {"ProfDynCompTime", &AxisData::ProfDynCompTime},
    {"FltShiftFact", &AxisData::FltShiftFact},
    {"SwitchTime", &AxisData::SwitchTime},
    {"Shape", &AxisData::Shape},
};

// Must agree with resetAxis in workspace_defaults.cpp, otherwise a file without the key would load
// another value than a reset sets.
std::int32_t setParameterDefault(std::int32_t AxisData::*field)
{
    if (field == &AxisData::ResolverPoles || field == &AxisData::MotorPolesToResolverPoles)
        return 2;
    if (field == &AxisData::DriveLLScaleFactor || field == &AxisData::MotorLLScaleFactor)
        return 1000;
    return 0;
}

// axisNumber counts from 1. Only the names of the first four profiles are in this file; their
// points come from separate files that ReadWorkspaceFile loads. NumOfSetEntries and
// NumOfMotionCtrlEntries are not stored either.
template <class Io>
void walkAxis(Io& io, int axisNumber, AxisData& axis)
{
    const QString set = numbered("AxesSet", axisNumber);
    io.text(set, "Desc", axis.Desc);
    io.text(set, "PowerSectionDriveType", axis.PowerSectionDriveType);
    io.text(set, "MotorType", axis.MotorType);
    // The same index picks key and field, so setParameterKeys and AxisSetParameters must keep the
    // same order; a swap in one would silently load values into the wrong fields.
    for (std::size_t i = 0; i < AxisSetParameters.size(); ++i) {
        const auto field = AxisSetParameters[i];
        io.integer(set, setParameterKeys[i], axis.*field, setParameterDefault(field));
    }
    const QString motion = numbered("AxesMotionCtrl", axisNumber);
    for (const MotionKey& key : motionControlKeys)
        io.integer(motion, key.key, axis.*key.field);
    const QString profiles = numbered("AxesMotionProf", axisNumber);
    for (int p = 0; p < 4; ++p)
        io.text(profiles, numbered("Prof", p + 1), axis.Profile[p].Name);
}

// Each list is a count followed by entries whose keys end in a number from 1, such as Name1 and
// Unit1. When reading, the count from the file replaces the present one, and a missing count gives
// 0, so no entry is read.
template <class Io>
void walkUserLists(Io& io, ModelData& m)
{
    const QString rewrite = "UserDefinedParReWrite";
    std::int16_t count = static_cast<std::int16_t>(m.UserParReWrite.count());
    io.integer(rewrite, "ReWriteNum", count);
    if constexpr (Io::reading) {
        // Checked before the lists are sized, so a negative count never reaches renew or resize.
        if (count < 0)
            throw WorkspaceFileError(SubscriptError, "negative count of user values");
        m.UserParReWrite.renew(count);
        m.UserParReWriteDevice.resize(count);
    }
    for (int i = 0; i < count; ++i) {
        UserPar& entry = m.UserParReWrite[i];
        const int n = i + 1;
        io.text(rewrite, numbered("Name", n), entry.Name);
        // The type decides whether Value is read as text or as a number, so it must be read first.
        // The writer can put it later, since keys are found by name and not by position.
        if constexpr (Io::reading) {
            io.integer(rewrite, numbered("Type", n), entry.Type);
            if (entry.Type == 1)
                entry.Value = io.stored(rewrite, numbered("Value", n)).value_or(QString());
            else
                entry.Value = io.number(rewrite, numbered("Value", n), 0.0);
        } else {
            io.put(rewrite, numbered("Value", n),
                   entry.Type == 1 ? trimBlanks(entry.Value.toString())
                                   : iniNumberText(SafeCDbl(entry.Value)));
        }
        io.text(rewrite, numbered("Unit", n), entry.Unit);
        io.integer(rewrite, numbered("Index", n), entry.Index);
        if constexpr (!Io::reading)
            io.integer(rewrite, numbered("Type", n), entry.Type);
        io.integer(rewrite, numbered("Safety", n), entry.Safety);
        io.real(rewrite, numbered("Factor", n), entry.Factor);
        io.text(rewrite, numbered("Format", n), entry.Format);
    }

    const QString actual = "UserDefinedParActual";
    count = static_cast<std::int16_t>(m.UserParActual.count());
    io.integer(actual, "ActualNum", count);
    if constexpr (Io::reading) {
        if (count < 0)
            throw WorkspaceFileError(SubscriptError, "negative count of user values");
        m.UserParActual.renew(count);
    }
    for (int i = 0; i < count; ++i) {
        UserPar& entry = m.UserParActual[i];
        const int n = i + 1;
        io.text(actual, numbered("Name", n), entry.Name);
        io.text(actual, numbered("Unit", n), entry.Unit);
        io.integer(actual, numbered("Index", n), entry.Index);
        io.integer(actual, numbered("Type", n), entry.Type);
        io.integer(actual, numbered("Safety", n), entry.Safety);
        io.real(actual, numbered("Factor", n), entry.Factor);
        io.text(actual, numbered("Format", n), entry.Format);
        // The values of this list are not stored, so a loaded entry starts with an empty text,
        // even if its Type is not 1.
        if constexpr (Io::reading)
            entry.Value = QString("");
    }
}

// Goes over three axes whatever AxesNum says, with keys from Axis1Value1 to Axis3Value10. Mode and
// the last two of the twelve values are not stored, and a missing key reads as 0.
template <class Io>
void walkStartup(Io& io, ModelData& m)
{
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 10; ++k)
            io.integer("VOKDeviceStartup", QString("Axis%1Value%2").arg(a + 1).arg(k + 1),
                       m.StartupSettings[a].Values[k]);
}

template <class Io>
void walkGlobal(Io& io, ModelData& m, SectionIo& sections)
{
    io.text("Global", "PrnTitle", m.PrnTitle);
    io.text("Global", "PrnProducer", m.PrnProducer);
    io.text("Global", "PrnFirm", m.PrnFirm);
    // A foreign workspace must not choose the program that opens transfer
    // files: the path is written but never taken over.
    if constexpr (!Io::reading) {
        QString viewer = shared().Settings.ViewerPath;
        io.text("Global", "ViewerPath", viewer);
    }
    walkPathSections(sections, kGlobal);
    walkAfterPathSections(sections, kGlobal);
}

// The text "a", CR LF, CR LF, "b" becomes Row1=a, an empty Row2 and Row3=b. The empty row is
// written too, because the reader stops at the first missing number. An empty description writes
// no row and so reads back as empty.
void writeDescription(FileWriter& io, const QString& description)
{
    if (description.isEmpty())
        return;
    const QStringList rows = description.split(QStringLiteral("\r\n"));
    for (int i = 0; i < rows.size(); ++i)
        io.put("FileDescription", numbered("Row", i + 1), trimBlanks(rows[i]));
}

// Rows 1, 2, ... up to the first missing one, joined with CR LF.
QString readDescription(const FileReader& io)
{
    QStringList rows;
    for (int n = 1;; ++n) {
        const auto row = io.stored("FileDescription", numbered("Row", n));
        if (!row)
            break;
        rows.append(*row);
    }
    return rows.join(QStringLiteral("\r\n"));
}

// Enters the failure in the SDO error list as a runtime error and fills the result with title,
// number and text for the caller. The parts of the text are separated by CR alone.
void recordFailure(WorkspaceFileResult& result, int number, const QString& description,
                   const QString& headline)
{
    sdoErrorServices().AddSdoError(0, 0, SdoErrorRuntime, 1, 0, number);
    result.ok = false;
    result.title = "File Error";
    result.errorNumber = number;
    result.description = description;
    result.text = headline + "\rDescription: " + description + "\rNumber: " + QString::number(number);
}

// A section the writer writes: one of these names, or one of them followed by
// its number.
bool isWorkspaceSection(const std::string& name)
{
    static const QStringList plain = {"Global", "FileDescription", "Can", "CanStorePar", "CanRestoreDefPar",
                                      "CanVerifyConfig", "Modul", "DigitalOut", "DigitalInp", "SoftwareInp",
                                      "UserDefinedParReWrite", "UserDefinedParActual", "VOKDeviceStartup",
                                      "MSGrecord"};
    static const QStringList numbered = {"CanServerSDOPar", "CanReceivePDOPar", "CanTransmitPDOPar",
                                         "ModulAnalogOut", "AxesSet", "AxesMotionCtrl", "AxesMotionProf"};
    const QString section = QString::fromStdString(name);
    if (plain.contains(section, Qt::CaseInsensitive))
        return true;
    // Strips the trailing digits: "AxesSet12" leaves "AxesSet", which is in the list. A bare
    // "AxesSet" has no digit to strip and is refused by the comparison of lengths.
    qsizetype baseLength = section.size();
    while (baseLength > 0 && section[baseLength - 1].isDigit())
        --baseLength;
    return baseLength < section.size() && numbered.contains(section.left(baseLength), Qt::CaseInsensitive);
}

// A file cut short is read as far as it goes (every missing key takes its
// default); a file without any section of a workspace is not one.
platform::IniDocument readWorkspaceDocument(const QString& path)
{
    QFile file(path);
    if (file.size() > static_cast<qint64>(platform::kIniMaxFileSize))
        throw WorkspaceFileError(FileAccessError, "The file is too large for a workspace");
    if (!file.open(QIODevice::ReadOnly))
        throw WorkspaceFileError(FileAccessError, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns what it has got when reading fails, so only error() tells a broken read from
    // a complete one.
    if (file.error() != QFileDevice::NoError)
        throw WorkspaceFileError(FileAccessError, file.errorString().toStdString());
    platform::IniDocument document = platform::IniDocument::parse(bytes.toStdString());
    const auto sections = document.sectionNames();
    if (std::none_of(sections.begin(), sections.end(), isWorkspaceSection))
        throw WorkspaceFileError(FileAccessError, "The file holds no workspace");
    return document;
}

} // namespace

// Both indexes count from 0 and the name counts from 1: axis 0 with profile 1 gives
// "AX1_PROF.I_2".
QString profileFileName(int axis, int profile)
{
    return QString("AX%1_PROF.I_%2").arg(axis + 1).arg(profile + 1);
}

// Builds the whole document in memory before anything goes to disk, so an error during the walk
// leaves an existing file untouched. Three axes are written whatever AxesNum says.
WorkspaceFileResult WriteWorkspaceFile(const QString& path)
{
    WorkspaceFileResult result;
    {
        // The inner block ends the pause before the profile window is shown below.
        PollPause pause;
        try {
            ModelData& m = model();
            FileWriter io;
            SectionIoOver<FileWriter> sections(io);
            walkGlobal(io, m, sections);
            writeDescription(io, m.FileDescription);
            walkComm(io, m.WorkspaceComm, m.DeviceComm);
            walkModul(io, m.WorkspaceModul, sections);
            for (int a = 0; a < 3; ++a)
                walkAxis(io, a + 1, m.WorkspaceAxes[a]);
            walkUserLists(io, m);
            walkStartup(io, m);
            walkOwnSections(sections);
            const auto saved = io.document.save(path.toStdString());
            if (!saved)
                throw WorkspaceFileError(FileAccessError, saved.error);
            shared().WorkspaceChanged = false;
        } catch (const WorkspaceFileError& error) {
            recordFailure(result, error.number(), QString::fromStdString(error.what()),
                          "Could not write data to file!");
        } catch (const std::exception& error) {
            recordFailure(result, FileAccessError, QString::fromStdString(error.what()),
                          "Could not write data to file!");
        }
    }
    // Profile points are not in the workspace file, so the window for saving them is offered when
    // the workspace or the device holds profiles.
    if (result.ok && (profileFileServices().GetProfilesInWorkspace() != 0 || shared().ProfilesInDevice != 0))
        axisServices().ShowProfileSaveForm();
    return result;
}

// Loads in two stages: the file is first read into staged objects, then the model and the section
// data are replaced together at the end of the try block. Here the pause lasts until the function
// returns, so it also covers the refresh of the windows.
WorkspaceFileResult ReadWorkspaceFile(const QString& path)
{
    WorkspaceFileResult result;
    PollPause pause;
    try {
        if (!QFileInfo(path).isFile())
            throw WorkspaceFileError(FileAccessError, "File not found: " + path.toStdString());
        FileReader io(readWorkspaceDocument(path));

        // Starts as a copy of the model, so what the file does not cover, such as the records of
        // axes beyond AxesNum, keeps its present content.
        ModelData staged = model();
        SectionIoOver<FileReader> reader(io);
        StagedSectionRead sections(reader);
        walkGlobal(io, staged, sections);
        staged.FileDescription = readDescription(io);
        walkComm(io, staged.WorkspaceComm, staged.DeviceComm);
        walkModul(io, staged.WorkspaceModul, sections);
        const QString folder = DirectoryOfPath(path);
        // With AxesNum 2, axes 1 and 2 are read. With 5, the loop reads four and throws at a = 4,
        // before it could index past the array; the staged copy is then dropped.
        for (int a = 0; a < staged.WorkspaceModul.AxesNum; ++a) {
            if (a == static_cast<int>(staged.WorkspaceAxes.size()))
                throw WorkspaceFileError(SubscriptError, "AxesNum " + std::to_string(staged.WorkspaceModul.AxesNum)
                                                             + " is more than the workspace's four axis records");
            AxisData& axis = staged.WorkspaceAxes[a];
            walkAxis(io, a + 1, axis);
            // A point file that cannot be read keeps only its own profile from loading.
            for (int p = 0; p < 4; ++p) {
                QString refused;
                // A failure with an empty text is passed over silently; only one with a text is
                // listed for the caller. Neither stops the load.
                if (!profileFileServices().LoadProfileFile(folder + profileFileName(a, p), axis.Profile[p].Points, &refused)
                    && !refused.isEmpty())
                    result.refusedProfileFiles << refused;
            }
        }
        walkUserLists(io, staged);
        walkStartup(io, staged);
        walkOwnSections(sections);

        // Up to here only staged data was filled. The announcement comes last, because it tells of
        // data that must already be in place.
        model() = std::move(staged);
        sections.commit(kGlobal);
        announceWorkspaceReplaced(model().WorkspaceModul.AxesNum);
    } catch (const WorkspaceFileError& error) {
        result.refusedProfileFiles.clear();
        recordFailure(result, error.number(), QString::fromStdString(error.what()),
                      "Could not load data from file!");
        return result;
    } catch (const std::exception& error) {
        result.refusedProfileFiles.clear();
        recordFailure(result, FileAccessError, QString::fromStdString(error.what()),
                      "Could not load data from file!");
        return result;
    }

    // The recorder writes its files with lower-case extensions while the name
    // kept for them may carry the save dialog's upper-case ones.
    const QString recording = recorderServices().CurrentRecording();
    if (ExistingFileIgnoringCase(recording))
        recorderServices().LoadRecording(recording);
    shared().WorkspaceChanged = false;
    RefreshOpenForms();
    if (axisServices().AxisWindowActive())
        axisServices().ActualizeProfileGrid();
    return result;
}

// NodeID 5 with the name "Drive" gives "005_Drive", and -5 gives "-005_Drive". An empty name is
// replaced only when offline; online the result ends after the underscore.
QString GetDefaultWorkspaceName()
{
    const CommData& comm = model().WorkspaceComm;
    QString name = comm.DeviceName;
    if (name.isEmpty() && !shared().Online)
        name = "DeviceName";
    // Widened to 64 bits first, since the absolute value of the smallest 32-bit number does not
    // fit into 32 bits.
    const QString digits = QString("%1").arg(std::abs(static_cast<qint64>(comm.NodeID)), 3, 10, QChar(u'0'));
    return (comm.NodeID < 0 ? "-" : "") + digits + "_" + name;
}

QString MakeValidFileName(const QString& text)
{
    static const QString allowedMarks = "$%'-_@~`!(){}^#& ";
    QString valid;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Below 64 only digits, the point and the listed marks stay, which drops the slash, colon,
        // asterisk, question mark, double quote and angle brackets. From 64 up, characters stay
        // except the backslash, the bar and the control codes 127 to 159.
        const bool keep = allowedMarks.contains(c) || (code >= u'0' && code <= u'9') || code == u'.'
            || (code >= 64 && code != u'\\' && code != u'|' && code != 127
                && !(code >= 128 && code < 160));
        if (keep)
            valid.append(c);
    }
    // A name such as ".." means a folder and not a file, so a text of points alone is replaced.
    if (!valid.isEmpty() && valid.count(u'.') == valid.size())
        return "Workspace";
    return valid;
}

} // namespace korvane::shell
