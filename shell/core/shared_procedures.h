#pragma once
// Small stateless helpers that every window uses: clamping, tolerant number
// conversion, hexadecimal and compact number formatting, searches.

#include <concepts>
#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>
#include <QVariant>

namespace korvane::shell {

// low when value < low, else high when value > high, else value. A value
// that is no number is below every range: it gives low, never itself.
template <class T>
T Clamp(T value, T low, T high)
{
    if (!(value >= low))
        return low;
    if (value > high)
        return high;
    return value;
}

// Numbers read from text, typed, pasted or from a file, are always finite:
// "nan", "inf" and their kin are no numbers, and a number beyond the range of
// a double (1e999, "&H" with more than 32 bits of digits kept whole) reads
// as the largest double of its sign, so that every range check refuses it
// and every clamp limits it, as any other value out of range.

// The value as a double, 0 when it is no number. Text must be a whole number
// literal: optional blanks, sign, digits with "." and exponent, or "&H" and
// hexadecimal digits. true gives -1.
double SafeCDbl(const QVariant& value);

// The number at the start of a text: blanks skipped, "." as the point, an
// exponent allowed, "&H" for hexadecimal; reading stops at the first character
// that does not fit; 0 when the text starts with no number.
double LeadingNumber(const QString& text);

// The text, blanks around it allowed, as a number of `locale`; none when it
// is no number.
std::optional<double> LocaleNumber(const QString& text, const QLocale& locale);

// 0..127 unchanged, 128..255 become -128..-1.
std::int16_t SignedByte(std::uint8_t value);

// prefix, then the upper-case hexadecimal digits of value (a negative value
// as its 32-bit two's complement), padded in front with copies of pad while
// shorter than width, then suffix. An empty pad means "0".
QString FormatHex(std::int64_t value, int width = 0, const QString& prefix = {},
                  const QString& suffix = {}, const QString& pad = {});

// Up to seven decimals, at least one ("#######0.0######"); a result longer
// than eight characters switches to "0.000E+0".
QString FormatNumber(double number);

// Index of the first entry whose item data equals value, -1 when none does.
template <class Box>
concept ItemDataBox = requires(const Box& box, int i) {
    { box.count() } -> std::convertible_to<int>;
    { box.itemData(i) } -> std::convertible_to<QVariant>;
};
template <ItemDataBox Box>
int FindItemData(const Box& box, const QVariant& value)
{
    for (int i = 0; i < box.count(); ++i)
        if (QVariant(box.itemData(i)) == value)
            return i;
    return -1;
}

// Index of the first element in first..last (inclusive) equal to value, -1
// when none is.
template <class Array, class Value>
int FindInArray(const Value& value, const Array& array, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (array[i] == value)
            return i;
    return -1;
}

} // namespace korvane::shell
