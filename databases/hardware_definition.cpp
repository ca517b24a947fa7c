/*
 * Moves the hardware definition between its INI file and the fields that the window edits. read()
 * converts the keys into a fresh object and takes it over when they have all passed; write() loads
 * the file first, changes its own keys and saves the result. In between, commitBox and
 * chooseModule bring user input into the allowed ranges, and sendable() judges the outcome.
 * Numbers pass through whole(), whose range error read() turns into a message.
 */
#include "databases/hardware_definition.h"

#include "databases/type_file.h"
#include "platform/user/ini_file.h"
#include "shell/core/ini_values.h"
#include "shell/core/quoted_text.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/value_fit.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace korvane::databases {

namespace {

const QString Common = QStringLiteral("Common");
const QString Can = QStringLiteral("Can");
const QString Nerx = QStringLiteral("Nerx");

// Axes count from 0 in the code and from 1 in the file: "drive" with axis 0 gives "drive1".
QString numbered(const char* key, int axis)
{
    return QString::fromLatin1(key) + QString::number(axis + 1);
}

std::int32_t whole(double value)
{
    return shell::fitInteger<std::int32_t>(value);
}

// The value of a key of the file as a whole number; a refusal names the key.
std::int32_t wholeOfKey(const char* key, double value)
{
    // Catches the range error just to throw it again with the key's name, so that read() can
    // report which value failed.
    try {
        return whole(value);
    } catch (const shell::ValueRangeError&) {
        throw shell::ValueRangeError(std::string("the value of ") + key + " does not fit 32 bits");
    }
}

// Limits the value before the conversion, so a huge number ends at the upper bound instead of
// raising a range error. With bounds 1 and 52, "60" gives 52 and "0" gives 1.
std::int32_t clamped(const QString& text, double low, double high)
{
    return whole(shell::Clamp(shell::SafeCDbl(text), low, high));
}

} // namespace

const std::array<ModuleTypeEntry, 5>& moduleTypeEntries()
{
    // The position is the list index and differs from the code: code -2 stands at index 2, code 1
    // at index 3.
    static const std::array<ModuleTypeEntry, 5> entries{{
        {0, QStringLiteral("Nerx on PC")},
        {-1, QStringLiteral("Ners Simulated")},
        {-2, QStringLiteral("Nerm Simulated")},
        {1, QStringLiteral("Ners ")},
        {2, QStringLiteral("Nerm")},
    }};
    return entries;
}

QString definedTypeText(const QString& type)
{
    return type.isEmpty() ? QStringLiteral("Changeable") : type;
}

bool HardwareDefinition::read(const QString& file, QString* error)
{
    platform::IniDocument ini;
    if (const platform::IniStatus status = ini.load(file.toStdString()); !status) {
        *error = QString::fromStdString(status.error);
        return false;
    }
    // A missing key reads as empty text, which leaves a type changeable and a date unset.
    auto text = [&](const QString& section, const QString& key) {
        return shell::fromIniBytes(ini.value(shell::toIniBytes(section), shell::toIniBytes(key), ""));
    };
    try {
        // Filled in place of *this, so a failure halfway leaves the current definition unchanged.
        HardwareDefinition d;
        d.ModuleCode = wholeOfKey("hwcode", sectionNumber(ini, Common, QStringLiteral("hwcode"), NoModuleType));
        d.DateText = text(Common, QStringLiteral("date"));
        // An empty date is accepted and keeps week and year at 0. "12/2020" splits at index 2 into
        // week 12 and year 2020.
        if (!d.DateText.isEmpty()) {
            const qsizetype slash = d.DateText.indexOf(u'/');
            if (slash < 0) {
                *error = QStringLiteral("the date \"%1\" has no \"/\"").arg(shell::QuotedText(d.DateText));
                return false;
            }
            d.WeekOfYear = wholeOfKey("date", shell::SafeCDbl(d.DateText.left(slash)));
            d.Year = wholeOfKey("date", shell::SafeCDbl(d.DateText.mid(slash + 1)));
        }
        d.Customer = text(Common, QStringLiteral("customer"));
        d.SeriesNumber = text(Common, QStringLiteral("serienr"));
        // The sign is dropped here and put back by write(), so -5 in the file is node 5 in the
        // window.
        d.DefNodeId = wholeOfKey("node_id", std::fabs(sectionNumber(ini, Can, QStringLiteral("node_id"), 0)));
        d.BaudIndex = wholeOfKey("node_br", sectionNumber(ini, Can, QStringLiteral("node_br"), -1));
        d.AxesCount = wholeOfKey("axes", sectionNumber(ini, Nerx, QStringLiteral("axes"), 0));
        for (int i = 0; i < 3; ++i) {
            d.DefDriveTypes[static_cast<std::size_t>(i)] = text(Nerx, numbered("drive", i));
            d.DefMotorTypes[static_cast<std::size_t>(i)] = text(Nerx, numbered("motor", i));
        }
        *this = d;
        return true;
    } catch (const shell::ValueRangeError& e) {
        *error = QString::fromLatin1(e.what());
        return false;
    }
}

bool HardwareDefinition::write(const QString& file, QString* error)
{
    platform::IniDocument ini;
    // Loading first is what keeps the foreign sections and keys; saving an empty document would
    // lose them.
    platform::IniStatus status = ini.load(file.toStdString());
    DateText = QStringLiteral("%1/%2").arg(WeekOfYear).arg(Year);
    // The first failure stays in status: later calls do nothing, save() is skipped and that first
    // reason reaches the caller.
    auto set = [&](const QString& section, const QString& key, const QVariant& value) {
        if (status)
            status = ini.setValue(shell::toIniBytes(section), shell::toIniBytes(key),
                                  shell::toIniBytes(shell::iniValueText(value)));
    };
    set(Common, QStringLiteral("hwcode"), ModuleCode);
    set(Common, QStringLiteral("date"), DateText);
    set(Common, QStringLiteral("customer"), Customer);
    set(Common, QStringLiteral("serienr"), SeriesNumber);
    set(Can, QStringLiteral("node_id"), -std::abs(DefNodeId));
    set(Can, QStringLiteral("node_br"), BaudIndex);
    set(Nerx, QStringLiteral("axes"), AxesCount);
    for (int i = 0; i < 3; ++i)
        set(Nerx, numbered("drive", i), DefDriveTypes[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 3; ++i)
        set(Nerx, numbered("motor", i), DefMotorTypes[static_cast<std::size_t>(i)]);
    if (status)
        status = ini.save(file.toStdString());
    if (!status)
        *error = QString::fromStdString(status.error);
    return status.ok;
}

// A new definition fails through its defaults, such as module code -99, week 0 and bit-rate index
// -1. Node-ID 0 passes here, although commitBox does not go below 1.
bool HardwareDefinition::sendable() const
{
    return ModuleCode != NoModuleType && WeekOfYear != 0 && Year != 0 && DefNodeId >= 0 && DefNodeId <= 127
        && BaudIndex >= 0 && BaudIndex <= 7 && AxesCount >= 1 && AxesCount <= 3;
}

QString HardwareDefinition::boxText(int box) const
{
    // 0 stands for "not set" and leaves the box empty.
    auto number = [](std::int32_t v) { return v == 0 ? QString() : QString::number(v); };
    switch (box) {
    case 0: return number(WeekOfYear);
    case 1: return number(Year);
    case 2: return Customer;
    case 3: return SeriesNumber;
    case 4: return number(DefNodeId);
    default: return {};
    }
}

// Blank text, spaces included, takes week or year from today. Otherwise the input is moved to the
// nearest bound: year 99 becomes 1900 and node-ID 200 becomes 127. An unknown box number changes
// nothing.
void HardwareDefinition::commitBox(int box, const QString& text, const QDate& today)
{
    const bool empty = text.trimmed().isEmpty();
    switch (box) {
    case 0:
        WeekOfYear = clamped(empty ? QString::number(today.weekNumber()) : text, 1, 52);
        break;
    case 1:
        Year = clamped(empty ? QString::number(today.year()) : text, 1900, 3000);
        break;
    case 2: Customer = text; break;
    case 3: SeriesNumber = text; break;
    case 4: DefNodeId = clamped(text, 1, 127); break;
    default: break;
    }
}

int HardwareDefinition::moduleEntryIndex() const
{
    const auto& entries = moduleTypeEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == ModuleCode)
            return static_cast<int>(i);
    return -1;
}

// Refused choices return silently, so the caller has to show the stored entry again. From code 1,
// a choice of 0 is refused because 1 is listed; from -99, which has no entry, it is accepted. Once
// the code is 0, no further choice changes it.
void HardwareDefinition::chooseModule(std::int32_t code)
{
    if (ModuleCode == 0)
        return;
    if (code == 0 && moduleEntryIndex() >= 0)
        return;   // the selection goes back to the stored type
    ModuleCode = code;
}

} // namespace korvane::databases
