/*
 * Builds the fixed descriptions of the motor and the drive table and looks up their number fields
 * by box or by name. Each description is built once, on the first call of its getter, and handed
 * out by const reference, so pointers to its fields stay valid while the program runs.
 */
#include "databases/type_schema.h"

namespace korvane::databases {

const NumberField* TypeSchema::numberOfBox(int box) const
{
    for (const NumberField& f : numbers)
        if (f.box == box)
            return &f;
    return nullptr;
}

const NumberField* TypeSchema::number(const QString& name) const
{
    const int i = numberIndex(name);
    return i < 0 ? nullptr : &numbers[static_cast<std::size_t>(i)];
}

int TypeSchema::numberIndex(const QString& name) const
{
    // Letter case is ignored, so pfoc_s finds Pfoc_s. The result is a position in numbers, not a
    // box: the motor's I_nom is at position 1 but has box 28.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

namespace {

TypeSchema buildMotorSchema()
{
    const QString phase = QStringLiteral("Phase Advance Parameters");
    const QString cutoff = QStringLiteral("Torque Cutoff Parameters");
    const QString pfoc = QStringLiteral("PFOC-Parameters");
    TypeSchema s;
    s.kind = TypeKind::Motor;
    s.noun = QStringLiteral("Motor");
    s.databaseFile = QStringLiteral("MotorDataBase.db");
    s.deviceFile = QStringLiteral("NerxMot.ini");
    // Object index and sub-index in one number: 0x2000 × 0x100 + 7.
    s.deviceFileKey = 0x200007;
    // Each entry gives name, box, label, unit, decimals and group. TypeEditor::Take looks up
    // Pfoc_s by its name, so renaming that entry would change how motors are told apart.
    s.numbers = {
        {"n_nom", 1, "n_nom", "[rpm]", 0, {}},
        {"I_nom", 28, "I_nom", "[A]", 1, {}},
        {"M_nom", 2, "M_nom", "[Nm]", 1, {}},
        {"M_max", 3, "M_max", "[Nm]", 1, {}},
        {"P_cont", 4, "P_cont", "[W]", 3, {}},
        {"R2winding", 5, "R2_winding", "[Ohm]", 3, {}},
        {"kt", 6, "kt", "[Nm/A]", 3, {}},
        {"inertia", 7, "inertia", "[10^-6kgm2]", 0, {}},
        {"respol", 8, "respol", {}, 0, {}},
        {"motpol", 9, "motpol", {}, 0, {}},
        {"PlCu", 10, "PlCu", "[W]", 0, {}},
        {"PlFe", 11, "PlFe", "[W]", 0, {}},
        {"PvAir", 12, "PvAir", "[%]", 0, {}},
        {"PvWater", 13, "PvWater", "[W]", 0, {}},
        {"Ph_n_angle", 14, "Ph_n_angle", QString::fromUtf8("[°]"), 0, phase},
        {"Ph_n_offset", 15, "Ph_n_offset", "[rpm]", 0, phase},
        {"Ph_M_angle", 16, "Ph_M_angle", QString::fromUtf8("[°]"), 0, phase},
        {"Ph_M_offset", 17, "Ph_M_offset", "[Nm]", 1, phase},
        {"Mc_M_cutoff", 18, "Mc_M_cutoff", "[Nm]", 1, cutoff},
        {"Mc_n_offset", 19, "Mc_n_offset", "[rpm]", 0, cutoff},
        {"Pfoc_n1", 20, "Pfoc_n1", "[rpm]", 0, pfoc},
        {"Pfoc_M1", 21, "Pfoc_M1", "[Nm]", 1, pfoc},
        {"Pfoc_n2", 22, "Pfoc_n2", "[rpm]", 0, pfoc},
        {"Pfoc_M2", 23, "Pfoc_M2", "[Nm]", 1, pfoc},
        {"Pfoc_I", 24, "Pfoc_I", "[Arms]", 1, pfoc},
        {"Pfoc_s", 25, "Pfoc_s", "[rpm]", 0, pfoc},
        {"Pfoc_Ie", 26, "Pfoc_Ie", "[%]", 0, pfoc},
    };
    s.typeBox = 0;
    s.descriptionBox = 27;
    // Boxes 0 to 28: the type at 0, the description at 27 and 27 numbers in the rest. A new field
    // needs an index of its own and a higher count.
    s.boxCount = 29;
    return s;
}

TypeSchema buildDriveSchema()
{
    TypeSchema s;
    s.kind = TypeKind::Drive;
    s.noun = QStringLiteral("Drive");
    s.databaseFile = QStringLiteral("DriveDataBase.db");
    s.deviceFile = QStringLiteral("NerxDrv.ini");
    s.deviceFileKey = 0x200006;
    s.numbers = {
        {"I_nom", 1, "I_nom", "[A]", 1, {}},
        {"I_max", 2, "I_max", "[A]", 1, {}},
    };
    s.typeBox = 0;
    s.descriptionBox = 3;
    // Boxes 0 to 3: the type, two numbers and the description.
    s.boxCount = 4;
    return s;
}

} // namespace

const TypeSchema& motorSchema()
{
    static const TypeSchema schema = buildMotorSchema();
    return schema;
}

const TypeSchema& driveSchema()
{
    static const TypeSchema schema = buildDriveSchema();
    return schema;
}

const TypeSchema& schemaOf(TypeKind kind)
{
    return kind == TypeKind::Motor ? motorSchema() : driveSchema();
}

} // namespace korvane::databases
