#include "shell/core/shared_procedures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace korvane::shell {

namespace {

struct ParsedNumber {
    double value = 0.0;
    qsizetype end = 0;   // position after the last character used
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A number too large for a double stays a number, the largest of its sign:
// every range check and clamp then takes it as the value out of range it is.
double withinDouble(double value)
{
    const double largest = std::numeric_limits<double>::max();
    return std::clamp(value, -largest, largest);
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    const char16_t lower = QChar(c).toLower().unicode();
    if (lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

// Reads a number starting at `pos` (no blanks skipped). Empty when no digit
// is there.
std::optional<ParsedNumber> parseNumberAt(const QString& text, qsizetype pos)
{
    const qsizetype n = text.size();
    if (pos + 1 < n && text[pos] == u'&' && text[pos + 1].toUpper() == u'H') {
        qsizetype i = pos + 2;
        // Digits beyond 32 bits are kept, not cut off: the value is too large.
        double value = 0;
        bool any = false;
        while (i < n && hexValue(text[i]) >= 0) {
            value = value * 16 + hexValue(text[i]);
            any = true;
            ++i;
        }
        if (!any)
            return std::nullopt;
        return ParsedNumber{withinDouble(value), i};
    }
    qsizetype i = pos;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fractionStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        anyDigit = anyDigit || i > fractionStart;
    }
    if (!anyDigit)
        return std::nullopt;
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isDigit(text[j]))
            ++j;
        if (j > expStart)
            end = j;
    }
    // Only digits, a point and an exponent get here, never "nan" or "inf". A
    // refused conversion is a number beyond a double's range (an infinity)
    // or below its precision (0).
    bool ok = false;
    const double value = text.mid(pos, end - pos).toDouble(&ok);
    return ParsedNumber{ok || std::isinf(value) ? withinDouble(value) : 0.0, end};
}

} // namespace

double LeadingNumber(const QString& text)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    const auto parsed = parseNumberAt(text, pos);
    return parsed ? parsed->value : 0.0;
}

std::optional<double> LocaleNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (ok)
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;   // "nan", "inf"
    // Refused: an infinity for a number beyond a double's range, else no number.
    return std::isinf(value) ? std::optional<double>(withinDouble(value)) : std::nullopt;
}

double SafeCDbl(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (value.typeId() != QMetaType::QString) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0.0;
    }
    const QString text = value.toString().trimmed();
    const auto parsed = parseNumberAt(text, 0);
    if (!parsed || parsed->end != text.size())
        return 0.0;
    return parsed->value;
}

std::int16_t SignedByte(std::uint8_t value)
{
    return value < 128 ? value : static_cast<std::int16_t>(value - 256);
}

QString FormatHex(std::int64_t value, int width, const QString& prefix, const QString& suffix,
                  const QString& pad)
{
    const auto word = value < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value))
                                : static_cast<std::uint64_t>(value);
    QString digits = QString::number(word, 16).toUpper();
    const QString filler = pad.isEmpty() ? QStringLiteral("0") : pad;
    while (digits.size() < width)
        digits.prepend(filler);
    return prefix + digits + suffix;
}

QString FormatNumber(double number)
{
    QString text = QString::number(number, 'f', 7);
    while (text.endsWith(u'0') && !text.endsWith(u".0"))
        text.chop(1);
    if (text == QStringLiteral("-0.0"))
        text = QStringLiteral("0.0");
    if (text.size() <= 8)
        return text;
    const QString scientific = QString::number(number, 'e', 3);   // d.ddde+XX
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    return scientific.left(e) + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+"))
        + QString::number(std::abs(exponent));
}

} // namespace korvane::shell
