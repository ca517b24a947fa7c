#pragma once
// What the motor file and the drive file share: the sections to write (one
// per listed type, in list order, a name repeated exactly left out), the
// whole numbers they hold, and reading a number back from a device's file.
// Lines end in CR LF; numbers are written with "." whatever the locale.

#include "databases/type_database.h"
#include "platform/user/ini_file.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::databases {

struct TypeFileSection {
    QString name;   // as listed, which heads the section
    TypeRecord record;
};

// Why a file could not be built: the type and the field that stopped it.
struct TypeFileError {
    QString type;
    QString field;
    QString reason;
};

struct BuiltTypeFile {
    QByteArray text;
    std::optional<TypeFileError> error;
};

// The sections in list order without exact repeats of an earlier name.
std::vector<const TypeFileSection*> distinctSections(const std::vector<TypeFileSection>& sections);

// value × factor rounded to the nearest whole number (halves to the even
// neighbour); Null gives 0; nullopt when the result leaves the signed
// 32-bit range.
std::optional<std::int32_t> scaledWhole(std::optional<double> value, double factor);

// The text of a number that need not be whole: no decimals when it is
// whole, "." as the separator.
QString fractionText(double value);

// The leading number of a key of the section; `fallback` when the key or the
// section is missing, 0 when the key is present but holds no number.
double sectionNumber(const platform::IniDocument& file, const QString& section, const QString& key, double fallback);

// Accumulates "key=value" lines ending in CR LF.
class TypeFileWriter {
public:
    void line(const QString& text);
    void entry(const QString& key, const QString& value) { line(key + QLatin1Char('=') + value); }
    void entry(const QString& key, std::int32_t value) { entry(key, QString::number(value)); }
    QByteArray text() const { return text_; }

private:
    QByteArray text_;
};

} // namespace korvane::databases
