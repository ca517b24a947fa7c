/*
 * Carries single values between variants and the bytes of an INI file. Writing turns the value
 * into text and then into UTF-8; reading sends the default along the same way, so a missing key
 * yields the default's text, which is then interpreted like a stored one. The type of the default
 * alone decides between text and number.
 */
#include "shell/core/ini_values.h"

#include <QLocale>
#include <QStringDecoder>

#include "platform/user/ini_file.h"
#include "shell/core/shared_procedures.h"

namespace korvane::shell {

namespace {
std::filesystem::path filePath(const QString& file) { return file.toStdString(); }
bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }
} // namespace

std::string toIniBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString fromIniBytes(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so this has to come before hasError().
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    // Latin-1 gives every byte a character, so this cannot fail: a lone 0xFC, invalid as UTF-8,
    // becomes "ü".
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString iniNumberText(double number)
{
    // The shortest digits that read back as the same double: 0.1 stays "0.1".
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString iniValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return iniNumberText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default:
        return trimBlanks(value.toString());
    }
}

QVariant ReadIniValue(const QString& section, const QString& key, const QVariant& defaultValue,
                      const QString& file)
{
    const std::string text = platform::readIniString(
        filePath(file), toIniBytes(section), toIniBytes(key), toIniBytes(iniValueText(defaultValue)));
    if (isText(defaultValue))
        return fromIniBytes(text);
    // A key present without a value gives 0, not the default.
    if (text.empty())
        return 0.0;
    return LeadingNumber(fromIniBytes(text));
}

void WriteIniValue(const QVariant& value, const QString& section, const QString& key,
                   const QString& file)
{
    platform::writeIniString(filePath(file), toIniBytes(section), toIniBytes(key),
                             toIniBytes(iniValueText(value)));
}

void TouchIniCache() {}

} // namespace korvane::shell
