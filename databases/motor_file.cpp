/*
 * Turns motor records into the text of the module's motor file and reads a section back into a
 * record. Building multiplies each value by a factor and parsing divides by the same one, mostly
 * from shared tables, so both directions must change together. The file holds motres, the quotient
 * of motpol and respol, in place of motpol, which parsing multiplies out again. The version passed
 * to the build decides whether I_nom is written.
 */
#include "databases/motor_file.h"

#include "shell/core/shared_procedures.h"

#include <array>
#include <cmath>

namespace korvane::databases {

namespace {

// The name serves as both schema field and file key. The factor is file units per record unit:
// M_nom 2.5 with factor 10 stands in the file as 25 and is read back as 2.5.
struct Scaled {
    const char* field;
    double factor;
};

// The whole-number lines after motres, in file order.
constexpr std::array<Scaled, 12> kAfterMotres{{
    {"PlCu", 1}, {"PlFe", 1}, {"PvAir", 1}, {"PvWater", 1}, {"Ph_n_angle", 1}, {"Ph_n_offset", 1},
    {"Ph_M_angle", 1}, {"Ph_M_offset", 10}, {"Mc_M_cutoff", 10}, {"Mc_n_offset", 1}, {"P_cont", 1000},
    {"R2winding", 1000},
}};

// The whole-number lines between I_nom and respol.
constexpr std::array<Scaled, 4> kBeforeRespol{{{"M_nom", 10}, {"M_max", 10}, {"kt", 1000}, {"inertia", 1}}};

// These fields may be absent: an empty one gets no line, and a missing key or a 0 is read back as
// empty.
constexpr std::array<Scaled, 7> kPfoc{{
    {"Pfoc_n1", 1}, {"Pfoc_M1", 10}, {"Pfoc_n2", 1}, {"Pfoc_M2", 10}, {"Pfoc_I", 10}, {"Pfoc_s", 1}, {"Pfoc_Ie", 1},
}};

// The comparison is strict: 3.07 itself gets no I_nom line, 3.08 does.
constexpr double kFirstVersionWithCurrent = 3.07;

// Builds one section; the error names the field that stopped it.
std::optional<TypeFileError> writeSection(TypeFileWriter& out, const TypeFileSection& section, double version)
{
    const TypeSchema& schema = motorSchema();
    const TypeRecord& r = section.record;
    auto value = [&](const char* field) { return r.number(schema, QString::fromLatin1(field)); };
    auto outOfRange = [&](const char* field) {
        return TypeFileError{section.name, QString::fromLatin1(field),
                             QStringLiteral("the value of %1 does not fit the motor file").arg(QLatin1String(field))};
    };
    // Writes one line or hands back an error, which the callers return at once, so nothing more of
    // the section is written.
    auto whole = [&](const char* key, const char* field, double factor) -> std::optional<TypeFileError> {
        const std::optional<std::int32_t> v = scaledWhole(value(field), factor);
        if (!v)
            return outOfRange(field);
        out.entry(QString::fromLatin1(key), *v);
        return std::nullopt;
    };

    out.line(QLatin1Char('[') + section.name + QLatin1Char(']'));
    if (auto e = whole("n_nom", "n_nom", 1))
        return e;
    if (version > kFirstVersionWithCurrent) {
        std::optional<std::int32_t> current = scaledWhole(value("I_nom"), 10);
        if (!value("I_nom")) {
            // Derived from torque and torque constant; 0 when that fails.
            const std::optional<double> kt = value("kt");
            const double torque = value("M_nom").value_or(0.0);
            // M_nom 2.5 and kt 0.5 give 5, written as 50. The test of kt guards the division. A
            // quotient that does not fit becomes 0, whereas an I_nom entered in the record that
            // does not fit is an error.
            current = kt && *kt != 0 ? scaledWhole(torque / *kt, 10).value_or(0) : 0;
        }
        if (!current)
            return outOfRange("I_nom");
        out.entry(QStringLiteral("I_nom"), *current);
    }
    for (const Scaled& s : kBeforeRespol)
        if (auto e = whole(s.field, s.field, s.factor))
            return e;
    if (auto e = whole("respol", "respol", 1))
        return e;

    std::int32_t motres = 0;
    if (value("motpol")) {
        const std::optional<std::int32_t> motpol = scaledWhole(value("motpol"), 1);
        const std::optional<std::int32_t> respol = scaledWhole(value("respol"), 1);
        if (!motpol)
            return outOfRange("motpol");
        // A respol of 0 can pass the range check above, but it would be the divisor here.
        if (!respol || *respol == 0)
            return TypeFileError{section.name, QStringLiteral("respol"),
                                 QStringLiteral("respol is empty or 0 while motpol is set")};
        // The remainder is dropped: motpol 6 and respol 2 give 3, but so does motpol 7, which is
        // then read back as 6. The division runs in 64 bits because the smallest 32-bit number
        // divided by -1 does not fit 32.
        motres = static_cast<std::int32_t>(static_cast<std::int64_t>(*motpol) / *respol);
    }
    out.entry(QStringLiteral("motres"), motres);
    for (const Scaled& s : kAfterMotres)
        if (auto e = whole(s.field, s.field, s.factor))
            return e;
    out.line({});
    for (const Scaled& s : kPfoc) {
        const std::optional<double> v = value(s.field);
        if (!v)
            continue;
        // The device reads these as fractions, but within the same range as
        // the whole numbers: a value beyond it (1e999 read as the largest
        // double) would reach the module as "1.79769313486232e+308".
        if (!scaledWhole(v, s.factor))
            return outOfRange(s.field);
        // scaledWhole served only as the range check; the line carries the product itself, so a
        // Pfoc_M2 of 4.75 goes out as 47.5.
        out.entry(QString::fromLatin1(s.field), fractionText(*v * s.factor));
    }
    out.line({});
    return std::nullopt;
}

} // namespace

double MotorFileVersion(const QString& softwareVersion)
{
    // In "3.08.0010" the points are at 1 and 4, so the first four characters are read. "3.08"
    // alone has one point and gives 0, which counts as older than any version with I_nom.
    const qsizetype first = softwareVersion.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : softwareVersion.indexOf(u'.', first + 1);
    if (second < 0)
        return 0.0;
    return shell::LeadingNumber(softwareVersion.left(second));
}

BuiltTypeFile BuildMotorFile(const std::vector<TypeFileSection>& sections, double version)
{
    TypeFileWriter out;
    // The first section that fails discards the text of those before it: the result is a whole
    // file or an error.
    for (const TypeFileSection* s : distinctSections(sections))
        if (std::optional<TypeFileError> error = writeSection(out, *s, version))
            return {{}, error};
    return {out.text(), std::nullopt};
}

TypeRecord ParseMotorSection(const platform::IniDocument& file, const QString& type, QString* refused)
{
    const TypeSchema& schema = motorSchema();
    TypeRecord r;
    r.type = type;
    r.numbers.assign(schema.numbers.size(), std::nullopt);
    // Field names must exist in motorSchema(), as a negative index would turn into a huge
    // subscript.
    auto set = [&](const char* field, std::optional<double> v) {
        r.numbers[static_cast<std::size_t>(schema.numberIndex(QString::fromLatin1(field)))] = v;
    };
    auto read = [&](const char* key, double fallback) {
        return sectionNumber(file, type, QString::fromLatin1(key), fallback);
    };
    set("n_nom", read("n_nom", 0));
    set("I_nom", read("I_nom", 0) / 10);
    // A missing key gives 0 here, not an empty field.
    for (const Scaled& s : kBeforeRespol)
        set(s.field, read(s.field, 0) / s.factor);
    const double respol = read("respol", 6);
    set("respol", respol);
    // Reverses the division in writeSection: motres 3 and respol 2 give 6. With both keys missing,
    // the defaults 1 and 6 also give 6.
    const double motpol = read("motres", 1) * respol;
    // The value is set in the record all the same, so the caller has to look at refused before
    // storing. It is written only on refusal and should be empty beforehand.
    if (!std::isfinite(motpol) && refused)
        *refused = QStringLiteral("motpol (motres times respol) is beyond the range of a number");
    set("motpol", motpol);
    for (const Scaled& s : kAfterMotres)
        set(s.field, read(s.field, 0) / s.factor);
    for (const Scaled& s : kPfoc) {
        const double v = read(s.field, 0) / s.factor;
        set(s.field, v == 0 ? std::nullopt : std::optional<double>(v));
    }
    return r;
}

} // namespace korvane::databases
