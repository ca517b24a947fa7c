/*
 * Converts drive types between database records and the sections of the device's file. Both
 * directions share the two current fields and the factor, so a change to either affects reading
 * and writing alike.
 */
#include "databases/drive_file.h"

namespace korvane::databases {

namespace {
const char* const kCurrents[] = {"I_nom", "I_max"};
constexpr double kFactor = 10;
} // namespace

BuiltTypeFile BuildDriveFile(const std::vector<TypeFileSection>& sections)
{
    const TypeSchema& schema = driveSchema();
    TypeFileWriter out;
    for (const TypeFileSection* s : distinctSections(sections)) {
        out.line(QLatin1Char('[') + s->name + QLatin1Char(']'));
        for (const char* field : kCurrents) {
            const QString name = QString::fromLatin1(field);
            // A current of 2.5 becomes 25. A value that gives no whole number ends the build: the
            // text so far is dropped and the error names type and field.
            const std::optional<std::int32_t> v = scaledWhole(s->record.number(schema, name), kFactor);
            if (!v)
                return {{}, TypeFileError{s->name, name,
                                          QStringLiteral("the value of %1 does not fit the drive file").arg(name)}};
            out.entry(name, *v);
        }
        out.line({});
    }
    return {out.text(), std::nullopt};
}

TypeRecord ParseDriveSection(const platform::IniDocument& file, const QString& type)
{
    const TypeSchema& schema = driveSchema();
    TypeRecord r;
    r.type = type;
    // Numbers other than the two currents stay unset.
    r.numbers.assign(schema.numbers.size(), std::nullopt);
    for (const char* field : kCurrents) {
        const QString name = QString::fromLatin1(field);
        // kFactor is a double, so 25 gives 2.5 and not 2.
        r.numbers[static_cast<std::size_t>(schema.numberIndex(name))] = sectionNumber(file, type, name, 0) / kFactor;
    }
    return r;
}

} // namespace korvane::databases
