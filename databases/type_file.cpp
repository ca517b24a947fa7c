/*
 * Small helpers for building a device file and reading numbers back from one: they pick the
 * sections, scale and format the values, and collect the lines as UTF-8 bytes.
 */
#include "databases/type_file.h"

#include "shell/core/ini_values.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/value_fit.h"

#include <cmath>

namespace korvane::databases {

std::vector<const TypeFileSection*> distinctSections(const std::vector<TypeFileSection>& sections)
{
    std::vector<const TypeFileSection*> out;
    for (const TypeFileSection& s : sections) {
        bool repeated = false;
        // Names are compared exactly, so ABC and abc both stay. The result points into sections,
        // which must outlive it.
        for (const TypeFileSection* earlier : out)
            repeated = repeated || earlier->name == s.name;
        if (!repeated)
            out.push_back(&s);
    }
    return out;
}

std::optional<std::int32_t> scaledWhole(std::optional<double> value, double factor)
{
    if (!value)
        return 0;
    try {
        return shell::fitInteger<std::int32_t>(*value * factor);
    } catch (const shell::ValueRangeError&) {
        // A product out of range stays distinct from the 0 of a Null: 3000000 × 1000 exceeds
        // 2147483647 and gives nullopt.
        return std::nullopt;
    }
}

QString fractionText(double value)
{
    // Fifteen significant digits drop the noise of the scaling (1.1 × 10).
    return QString::number(value, 'g', 15);
}

double sectionNumber(const platform::IniDocument& file, const QString& section, const QString& key, double fallback)
{
    const std::optional<std::string> text = file.value(shell::toIniBytes(section), shell::toIniBytes(key));
    if (!text)
        return fallback;
    return shell::LeadingNumber(shell::fromIniBytes(*text));
}

void TypeFileWriter::line(const QString& text)
{
    text_ += text.toUtf8();
    text_ += "\r\n";
}

} // namespace korvane::databases
