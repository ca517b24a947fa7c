#include "databases/seed_records.h"

namespace korvane::databases {

namespace {

using Value = std::optional<double>;
constexpr Value Null = std::nullopt;

TypeRecord seed(const QString& type, std::vector<Value> numbers, const QString& description)
{
    TypeRecord r;
    r.type = type;
    r.numbers = std::move(numbers);
    r.description = description;
    r.modify = false;
    return r;
}

// The synchronous motors of the MT series differ only in their speed.
TypeRecord synchronousMotor(const QString& type, double speed)
{
    // n_nom, I_nom, M_nom, M_max, P_cont, R2winding, kt, inertia, respol, motpol,
    // PlCu, PlFe, PvAir, PvWater, Ph_n_angle, Ph_n_offset, Ph_M_angle, Ph_M_offset,
    // Mc_M_cutoff, Mc_n_offset, then the PFOC fields, empty for a synchronous motor.
    return seed(type,
                {speed, 4.0, 2.5, 7.5, 1.2, 2.5, 0.62, 12, 2, 6, 80, 20, 0, 0, 0, 0, 0, 0, 0, 0,
                 Null, Null, Null, Null, Null, Null, Null},
                QStringLiteral("Synchronous servo motor, %1 rpm").arg(speed));
}

std::vector<TypeRecord> motors()
{
    return {
        synchronousMotor(QStringLiteral("MT-1500"), 1500),
        synchronousMotor(QStringLiteral("MT-3000"), 3000),
        synchronousMotor(QStringLiteral("MT-4500"), 4500),
        seed(QStringLiteral("AM-2200"),
             {2200, 12.5, 9.5, 28, 2.2, 0.85, 0.76, 95, 2, 4, 180, 60, 5, 0, 10, 2500, 5, 4.5, 25, 3000,
              1000, 9.5, 4000, 4.75, 6.5, 60, 35},
             QStringLiteral("Asynchronous spindle motor, 2200 rpm")),
    };
}

std::vector<TypeRecord> drives()
{
    return {
        seed(QStringLiteral("NX-5"), {5, 10}, QStringLiteral("Power section 5 A, peak 10 A")),
        seed(QStringLiteral("NX-10"), {10, 20}, QStringLiteral("Power section 10 A, peak 20 A")),
        seed(QStringLiteral("NX-20"), {20, 40}, QStringLiteral("Power section 20 A, peak 40 A")),
    };
}

} // namespace

std::vector<TypeRecord> seedRecords(const TypeSchema& schema)
{
    return schema.kind == TypeKind::Motor ? motors() : drives();
}

} // namespace korvane::databases
