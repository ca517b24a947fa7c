/*
 * Loads the per-user settings from an INI file into the shared state and writes them back.
 * ReadSettings and WriteSettings walk the same subsystem sections in the same order, one with a
 * SectionReader and one with a SectionWriter, and handle the remaining keys directly, so a key
 * added to one belongs in the other as well. Reading replaces a missing or unusable value by its
 * default and goes on; writing stops at the first error and then saves nothing. Times are seconds
 * in memory and milliseconds in the file.
 */
#include "shell/core/user_settings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "platform/user/ini_file.h"
#include "shell/core/file_sections.h"
#include "shell/core/ini_values.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/value_fit.h"

namespace korvane::shell {

namespace {

const QString startup = "Startup";
const QString errorFrm = "Startup/ErrorFrm";
const QString userValueFrm = "Startup/UserValueFrm";

// One less than the length of each layout's ColWidth, whose last entry is neither read nor
// written.
constexpr int errorFrmColumns = 9;
constexpr int userValueFrmColumns = 16;

std::optional<double> parseNumber(QString text)
{
    text = text.trimmed();
    // A decimal comma is accepted when there is no point: "2,5" reads as 2.5, while "1,2,3"
    // becomes "1.2.3" and is no number.
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    return LocaleNumber(text, QLocale::c());
}

QString numberText(double value)
{
    // Written with a point whatever the system's locale. 15 digits hold every 32-bit integer
    // exactly and round off the noise of the conversion to milliseconds.
    return QString::number(value, 'g', 15);
}

// Reads the keys of one file held in memory.
class SettingsReader {
public:
    explicit SettingsReader(const QString& file)
    {
        // An unreadable store gives the defaults; start-up goes on.
        (void)document_.load(file.toStdString());
    }

    QString text(const QString& section, const QString& key, const QString& fallback) const
    {
        const auto value = document_.value(toIniBytes(section), toIniBytes(key));
        return value ? fromIniBytes(*value) : fallback;
    }

    // The stored number when it is one and lies in low..high, else fallback
    // ("nan" lies in no range).
    double number(const QString& section, const QString& key, double fallback, double low, double high) const
    {
        const auto value = document_.value(toIniBytes(section), toIniBytes(key));
        if (!value)
            return fallback;
        const auto number = parseNumber(fromIniBytes(*value));
        if (!number || !(*number >= low && *number <= high))
            return fallback;
        return *number;
    }

    template <std::integral T>
    T integer(const QString& section, const QString& key, T fallback,
              T low = std::numeric_limits<T>::min(), T high = std::numeric_limits<T>::max()) const
    {
        // The limits are widened by half a unit so that a value that may still round into the
        // range reaches fitInteger. With 1..127, 127.4 goes on and 127.6 gives the fallback at
        // once.
        const double value = number(section, key, fallback, low - 0.5, high + 0.5);
        try {
            // The fitted result is checked against the true limits, since the widened check can
            // let a value just outside them through.
            const T fitted = fitInteger<T>(value);
            return fitted < low || fitted > high ? fallback : fitted;
        } catch (const ValueRangeError&) {
            return fallback;
        }
    }

    // Held in seconds, stored in ms.
    double seconds(const QString& key, double fallbackMs, double lowSeconds, double highSeconds) const
    {
        // The fallback is in milliseconds but the limits are in seconds. For RefreshTime, with
        // 100, 0.01 and 1, a stored 50 gives 0.05 s; a stored 5 lies below 10 ms and gives 0.1 s.
        return number(startup, key, fallbackMs, lowSeconds * 1000.0, highSeconds * 1000.0) / 1000.0;
    }

private:
    platform::IniDocument document_;
};

// The subsystems' keys read as every other text key.
class SectionReader final : public SectionIo {
public:
    explicit SectionReader(const SettingsReader& in) : in_(in) {}
    void text(const QString& section, const QString& key, QString& value) override
    {
        value = in_.text(section, key, "");
    }
    void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t fallback,
                 bool (*valid)(std::int32_t)) override
    {
        // The whole 32-bit range is allowed here; narrowing it is left to `valid`, and a null
        // `valid` accepts every number.
        value = in_.integer<std::int32_t>(section, key, fallback);
        if (valid && !valid(value))
            value = fallback;
    }

private:
    const SettingsReader& in_;
};

// Collects changes in memory and keeps the first error in `error`. Once that is set, later text()
// calls do nothing, so a caller needs to test it only once, at the end.
class SettingsWriter {
public:
    explicit SettingsWriter(const QString& file)
    {
        const auto loaded = document.load(file.toStdString());
        if (!loaded)
            error = QString::fromStdString(loaded.error);
    }
    void text(const QString& section, const QString& key, const QString& value)
    {
        if (!error.isEmpty())
            return;
        const auto status = document.setValue(toIniBytes(section), toIniBytes(key), toIniBytes(trimBlanks(value)));
        if (!status)
            error = QString::fromStdString(status.error);
    }
    void number(const QString& section, const QString& key, double value)
    {
        text(section, key, numberText(value));
    }
    void milliseconds(const QString& key, double seconds) { number(startup, key, seconds * 1000.0); }

    platform::IniDocument document;
    QString error;
};

class SectionWriter final : public SectionIo {
public:
    explicit SectionWriter(SettingsWriter& out) : out_(out) {}
    void text(const QString& section, const QString& key, QString& value) override { out_.text(section, key, value); }
    // The fallback and the validity test matter only for reading; the value goes out as it is.
    void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t,
                 bool (*)(std::int32_t)) override
    {
        out_.number(section, key, value);
    }

private:
    SettingsWriter& out_;
};

template <class Layout>
void readLayout(const SettingsReader& in, const QString& section, Layout& layout, int width, int height,
                int columns)
{
    layout.Width = in.integer<std::int32_t>(section, "Width", width);
    layout.Height = in.integer<std::int32_t>(section, "Height", height);
    layout.State = in.integer<std::int32_t>(section, "State", 0);
    for (int n = 0; n < columns; ++n)
        layout.ColWidth[n] = in.integer<std::int32_t>(section, "ColWidth" + QString::number(n), 0);
}

template <class Layout>
void writeLayout(SettingsWriter& out, const QString& section, const Layout& layout, int columns)
{
    out.number(section, "Width", layout.Width);
    out.number(section, "Height", layout.Height);
    out.number(section, "State", layout.State);
    for (int n = 0; n < columns; ++n)
        out.number(section, "ColWidth" + QString::number(n), layout.ColWidth[n]);
}

} // namespace

QString MakeAppName(int major, int minor)
{
    // The minor number is padded to two digits: major 2 and minor 5 give 2.05, minor 12 gives
    // 2.12.
    return QString("Korvane %1.%2").arg(major).arg(minor, 2, 10, QChar(u'0'));
}

QString MakeAppName()
{
    return MakeAppName(KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR);
}

QString settingsFile()
{
    // The name is part of the path, so another version number in it means another settings file.
    // Changing AppName between reading and writing would send the settings to a different file.
    const QString appName = shared().AppName.isEmpty() ? MakeAppName() : shared().AppName;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + "/korvane/" + appName + ".ini";
}

void ReadSettings()
{
    const SettingsReader in(settingsFile());
    SharedState& s = shared();
    Settings& o = s.Settings;

    SectionReader sections(in);
    walkPathSections(sections, startup);
    walkAfterPathSections(sections, startup);
    // A stored node outside 0..127 becomes 0, not the nearest limit.
    model().WorkspaceComm.NodeID = in.integer<std::int32_t>(startup, "LastNodeID", 0, 0, 127);
    o.ViewerPath = in.text(startup, "ViewerPath", "Notepad");
    o.RefreshTime = in.seconds("RefreshTime", 100, 0.01, 1);
    o.SDOSTimeOut = in.seconds("SDOSTimeOut", 2000, 0.1, 5);
    o.SDOVTimeOut = in.seconds("SDOVTimeOut", 500, 0.1, 5);
    o.NMTTimeOut = in.seconds("NMTTimeOut", 1000, 0.1, 10);
    o.NMTTimeOutReset = in.seconds("NMTTimeOutReset", 7000, 0.1, 10);
    o.MaxNumOfNodes = in.integer<std::uint8_t>(startup, "MaxNumOfNodes", 64, 1, 127);
    o.SDOchannel = in.integer<std::int32_t>(startup, "SDOchannel", 1);
    o.Offline = in.integer<std::int32_t>(startup, "Offline", 1);
    // -1 has every bit set, so without a stored mask all its flags are on.
    o.OptionMasks.ToolbarMask = in.integer<std::int32_t>(startup, "Toolbar", -1);
    o.OptionMasks.StatusbarMask = in.integer<std::int32_t>(startup, "Statusbar", -1);
    o.OptionMasks.OptionFlags = in.integer<std::int32_t>(startup, "Available", -1);
    o.SDOErrorListSize = in.integer<std::int32_t>(startup, "SDOErrorListSize", 100, 1, 500);

    sdoErrorServices().createList(o.SDOErrorListSize);
    s.LastListSize = o.SDOErrorListSize;
    const std::int32_t node = model().WorkspaceComm.NodeID;
    // Port 1 and node 5 give 261; the node's limit of 127 keeps it within the low byte.
    s.CanPortWord = static_cast<std::int16_t>(comSetupServices().Port() * 256 + node);
    // The last node must lie within the node count: with 64 stored and node 100 the count becomes
    // 100. The node is at most 127, so it fits the byte.
    if (o.MaxNumOfNodes < node)
        o.MaxNumOfNodes = static_cast<std::uint8_t>(node);

    readLayout(in, errorFrm, o.ErrorFrmLayout, 10000, 5000, errorFrmColumns);
    readLayout(in, userValueFrm, o.UserValueFrmLayout, 7185, 4875, userValueFrmColumns);

    walkOwnSections(sections);
}

bool WriteSettings(QString* error)
{
    const QString file = settingsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    SettingsWriter out(file);
    const SharedState& s = shared();
    const Settings& o = s.Settings;

    SectionWriter sections(out);
    walkPathSections(sections, startup);
    walkAfterPathSections(sections, startup);
    out.number(startup, "LastNodeID", model().WorkspaceComm.NodeID);
    out.text(startup, "ViewerPath", o.ViewerPath);
    out.milliseconds("RefreshTime", o.RefreshTime);
    out.milliseconds("SDOSTimeOut", o.SDOSTimeOut);
    out.milliseconds("SDOVTimeOut", o.SDOVTimeOut);
    out.milliseconds("NMTTimeOut", o.NMTTimeOut);
    out.milliseconds("NMTTimeOutReset", o.NMTTimeOutReset);
    out.number(startup, "MaxNumOfNodes", o.MaxNumOfNodes);
    out.number(startup, "SDOchannel", o.SDOchannel);
    out.number(startup, "Offline", o.Offline);
    out.number(startup, "SDOErrorListSize", o.SDOErrorListSize);
    writeLayout(out, errorFrm, o.ErrorFrmLayout, errorFrmColumns);
    writeLayout(out, userValueFrm, o.UserValueFrmLayout, userValueFrmColumns);
    out.number(startup, "Toolbar", o.OptionMasks.ToolbarMask);
    out.number(startup, "Statusbar", o.OptionMasks.StatusbarMask);
    out.number(startup, "Available", o.OptionMasks.OptionFlags);
    walkOwnSections(sections);

    // After an error the document may hold only part of the settings, so it is not saved.
    if (out.error.isEmpty()) {
        const auto saved = out.document.save(file.toStdString());
        if (!saved)
            out.error = QString::fromStdString(saved.error);
    }
    // Set on success too, which clears the caller's text.
    if (error)
        *error = out.error;
    return out.error.isEmpty();
}

QString GetSetting(const QString& section, const QString& key, const QString& fallback)
{
    return SettingsReader(settingsFile()).text(section, key, fallback);
}

bool SaveSetting(const QString& section, const QString& key, const QString& value)
{
    const QString file = settingsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Changes one key in the file at once, past the Settings held in memory. For a key that
    // WriteSettings also writes, the value in memory replaces this one at the next WriteSettings.
    return static_cast<bool>(platform::writeIniString(file.toStdString(), toIniBytes(section),
                                                      toIniBytes(key), toIniBytes(trimBlanks(value))));
}

} // namespace korvane::shell
