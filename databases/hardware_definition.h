#pragma once
// The module's hardware-definition file (object 0x2000 sub 5) as the
// hardware-definition window holds it: module type, date as week and year,
// customer, series number, node-ID and bit rate, number of axes and the
// drive and motor type of each axis; read from and written into the INI
// file, the rules of its boxes and lists, and whether it may be sent.
//
// The file keeps the node-ID negative (node 5 as -5); its other sections and
// keys are never touched, so they go back to the module unchanged.

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

namespace korvane::databases {

inline constexpr std::int32_t NoModuleType = -99;

struct ModuleTypeEntry {
    std::int32_t code;
    QString text;
};
// The module list in its order; the item data of an entry is its code.
const std::array<ModuleTypeEntry, 5>& moduleTypeEntries();

struct HardwareDefinition {
    std::int32_t ModuleCode = NoModuleType;
    std::int32_t WeekOfYear = 0;   // 0: not set
    std::int32_t Year = 0;         // 0: not set
    QString DateText;
    QString Customer;
    QString SeriesNumber;
    std::int32_t DefNodeId = 0;
    std::int32_t BaudIndex = -1;   // -1: none
    std::int32_t AxesCount = 0;    // 0: none
    std::array<QString, 3> DefDriveTypes;   // empty: "Changeable"
    std::array<QString, 3> DefMotorTypes;

    // Reads the keys of the file. False, with the reason, when the file
    // cannot be read or a value cannot stand (a date without "/", a number
    // beyond 32 bits).
    bool read(const QString& file, QString* error);
    // Writes the keys into the file, keeping everything else in it; the date
    // is joined from week and year.
    bool write(const QString& file, QString* error);

    // CheckHardwareDefinition: module type, week and year set, node-ID
    // 0..127, bit-rate index 0..7 and 1..3 axes.
    bool sendable() const;

    // Box 0 week, 1 year, 2 customer, 3 series number, 4 node-ID.
    QString boxText(int box) const;
    // Takes the text of a box that lost the focus: week 1..52 (empty: the
    // week of `today`), year 1900..3000 (empty: this year), node-ID 1..127
    // (empty or no number: 1); customer and series number as typed.
    void commitBox(int box, const QString& text, const QDate& today);

    // The module list is locked while the code is 0 ("Nerx on PC").
    bool moduleListEnabled() const { return ModuleCode != 0; }
    // The user chose the entry of `code` (NoModuleType: none): "Nerx on PC"
    // can only be chosen while no listed type is set.
    void chooseModule(std::int32_t code);
    // -1 when no list entry stands for the code.
    int moduleEntryIndex() const;
};

// The text of a type label: the type, or "Changeable" when there is none.
QString definedTypeText(const QString& type);

} // namespace korvane::databases
