/*
 * Turns a number into text by means of a Basic style pattern. FormatUserValue expands a named
 * format, cuts the pattern into sections and picks one by the sign of the value; parseSection
 * breaks that section into pieces and counts, and render walks the pieces in order to build the
 * text. Rounding to the pattern's places is done on a string of decimal digits, not on the binary
 * double, so 1.005 under "0.00" gives 1.01. No state outlives a call.
 */
#include "monitor/user_value_format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace korvane::monitor {

namespace {

// A pattern section taken apart.
struct Piece {
    enum class Kind { Literal, Digit, Point, Exponent };
    Kind kind = Kind::Literal;
    QString text;         // Literal: the characters; Exponent: "E" or "e"
    bool zero = false;    // Digit: "0" (always shown) rather than "#"
    bool plus = false;    // Exponent: the sign is shown for positive exponents too
    int exponentZeros = 0;   // Exponent: the least number of exponent digits
};

// The two counts must match the Digit pieces before and after the point, because render sizes and
// indexes its digit buffers by them.
struct Section {
    std::vector<Piece> pieces;
    bool grouping = false;
    bool percent = false;
    bool scientific = false;
    int integerPlaces = 0;
    int fractionPlaces = 0;
};

// Quotes and backslashes stay in the sections, since parseSection reads them again; here they only
// keep a semicolon from splitting. The result has at least one element, so sections[0] needs no
// check.
QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c == u'\\' && i + 1 < pattern.size()) {
            current += c;
            current += pattern[++i];
            continue;
        }
        if (!quoted && c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

void addLiteral(Section& s, const QString& text)
{
    if (!s.pieces.empty() && s.pieces.back().kind == Piece::Kind::Literal)
        s.pieces.back().text += text;
    else
        s.pieces.push_back({Piece::Kind::Literal, text});
}

Section parseSection(const QString& text)
{
    Section s;
    bool afterPoint = false;
    bool afterExponent = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'0' || c == u'#') {
            // Placeholders after the exponent make no Digit piece; a "0" there only raises the
            // least width, so "E+00" gives 2.
            if (afterExponent) {
                s.pieces.back().exponentZeros += c == u'0' ? 1 : 0;
                continue;
            }
            Piece digit;
            digit.kind = Piece::Kind::Digit;
            digit.zero = c == u'0';
            s.pieces.push_back(digit);
            (afterPoint ? s.fractionPlaces : s.integerPlaces) += 1;
        } else if (c == u'.' && !afterPoint && !afterExponent) {
            afterPoint = true;
            s.pieces.push_back({Piece::Kind::Point, QStringLiteral(".")});
        } else if (c == u',' && !afterPoint && s.integerPlaces > 0) {
            // The comma is not kept as a piece; grouped() later sets commas by digit count,
            // wherever this one stood.
            s.grouping = true;
        } else if ((c == u'E' || c == u'e') && !afterExponent && i + 1 < text.size()
                   && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            Piece exponent{Piece::Kind::Exponent, QString(c)};
            // The sign is consumed together with the letter; an E with no sign behind it is an
            // ordinary literal.
            exponent.plus = text[++i] == u'+';
            s.pieces.push_back(exponent);
            s.scientific = true;
            afterExponent = true;
        } else if (c == u'\\' && i + 1 < text.size()) {
            addLiteral(s, QString(text[++i]));
        } else if (c == u'"') {
            // An unclosed quote takes the rest of the text. Setting i to the closing quote lets
            // the loop's increment step over it.
            const qsizetype end = text.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            addLiteral(s, text.mid(i + 1, stop - i - 1));
            i = stop;
        } else {
            // Only a bare % scales the number; an escaped or quoted one was taken by the branches
            // above.
            if (c == u'%')
                s.percent = true;
            addLiteral(s, QString(c));
        }
    }
    return s;
}

// The decimal digits of a non-negative number: 15 significant digits, value
// = 0.d1 d2 d3 ... x 10^(exponent + 1).
struct Digits {
    QString digits;
    int exponent = 0;   // power of ten of the first digit
};

// 1234.5 gives the digits 123450000000000 with exponent 3.
Digits decimalDigits(double value)
{
    if (value == 0.0)
        return {QStringLiteral("0"), 0};
    const QString text = QString::number(value, 'e', 14);   // d.dddddddddddddde+XX
    const qsizetype e = text.indexOf(u'e');
    QString digits = text.left(e);
    digits.remove(u'.');
    return {digits, text.mid(e + 1).toInt()};
}

// Integer and fraction digits of the number rounded to `decimals` places
// (halves away from zero). A zero integer part is empty.
std::pair<QString, QString> roundedParts(const Digits& d, int decimals)
{
    QString integer;
    QString fraction;
    // A number with more integer digits than the 15 known ones is filled up with zeros.
    if (d.exponent >= 0) {
        integer = d.digits.left(d.exponent + 1).leftJustified(d.exponent + 1, u'0');
        fraction = d.digits.mid(d.exponent + 1);
    } else {
        // 0.05 has exponent -2, so one zero goes ahead of its digits.
        fraction = QString(-d.exponent - 1, u'0') + d.digits;
    }
    bool carry = false;
    if (fraction.size() > decimals) {
        // The first dropped digit alone decides: 2.675 to two places drops a 5 and becomes 2.68.
        carry = fraction[decimals] >= u'5';
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, u'0');
    if (carry) {
        // The carry runs over the joined digits so that it can pass the point: 9.96 to one place
        // is "99", turns to "00" and gets a 1 in front, which splits into "10" and "0".
        QString all = integer + fraction;
        qsizetype i = all.size() - 1;
        while (i >= 0 && all[i] == u'9')
            all[i--] = u'0';
        if (i >= 0)
            all[i] = QChar(all[i].unicode() + 1);
        else
            all.prepend(u'1');
        integer = all.left(all.size() - decimals);
        fraction = all.right(decimals);
    }
    // render puts back the zeros the pattern asks for, so 0.5 is ".5" under "#.0" and "0.5" under
    // "0.0".
    while (integer.startsWith(u'0'))
        integer.remove(0, 1);
    return {integer, fraction};
}

QString grouped(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString render(const Section& s, double magnitude, bool negative)
{
    if (s.percent)
        magnitude *= 100.0;
    QString integer;
    QString fraction;
    int exponent = 0;
    if (s.scientific && magnitude != 0.0) {
        // The integer places fix how many digits stand before the point, and the exponent takes
        // the rest: 12345 under "00.0E+0" has places 2 and exponent 3 and gives 12.3E+3.
        const int places = std::max(1, s.integerPlaces);
        Digits d = decimalDigits(magnitude);
        exponent = d.exponent - (places - 1);
        d.exponent = places - 1;
        std::tie(integer, fraction) = roundedParts(d, s.fractionPlaces);
        if (integer.size() > places) {   // 9.99 rounded up to 10.0
            ++exponent;
            // Rounding up leaves only zeros behind the leading 1, so cutting the last digit loses
            // nothing.
            integer.truncate(places);
        }
    } else {
        std::tie(integer, fraction) = roundedParts(decimalDigits(magnitude), s.fractionPlaces);
    }

    // The least integer digits: every place from the first "0" on.
    int leastDigits = 0;
    int place = 0;
    for (const Piece& p : s.pieces) {
        if (p.kind == Piece::Kind::Point || p.kind == Piece::Kind::Exponent)
            break;
        if (p.kind != Piece::Kind::Digit)
            continue;
        // "#,##0" has four places with its first "0" at place 3, so the least is 4 - 3 = 1 digit;
        // "0##" gives 3.
        if (p.zero && leastDigits == 0)
            leastDigits = s.integerPlaces - place;
        ++place;
    }
    integer = integer.rightJustified(leastDigits, u'0');
    // Fraction places of "#" at the end show no trailing zeros.
    int shownFraction = s.fractionPlaces;
    {
        std::vector<bool> zeroPlace;
        bool inFraction = false;
        for (const Piece& p : s.pieces) {
            if (p.kind == Piece::Kind::Point)
                inFraction = true;
            else if (p.kind == Piece::Kind::Exponent)
                break;
            else if (inFraction && p.kind == Piece::Kind::Digit)
                zeroPlace.push_back(p.zero);
        }
        // Under "0.0##", 1.5 has the fraction "500": both "#" zeros go, then the "0" place ends
        // the loop. The point itself stays, so 2 under "0.##" is "2.".
        while (shownFraction > 0 && !zeroPlace[static_cast<std::size_t>(shownFraction - 1)]
               && fraction[shownFraction - 1] == u'0')
            --shownFraction;
    }
    auto hasNonZero = [](const QString& digits) {
        return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    };
    // Must be worked out before grouping, because hasNonZero would count a comma as a digit other
    // than 0.
    const bool allZero = !hasNonZero(integer) && !hasNonZero(fraction.left(shownFraction));
    if (s.grouping)
        integer = grouped(integer);

    // Integer digits go right to left into their places; the first place takes the rest.
    std::vector<QString> integerText(static_cast<std::size_t>(s.integerPlaces));
    // 12345 under "00-00" fills the places with 12, 3, 4 and 5 and gives 123-45. Commas set by
    // grouped() travel along as if they were digits.
    for (int k = s.integerPlaces - 1; k >= 0; --k) {
        if (k == 0) {
            integerText[0] = integer;
        } else if (!integer.isEmpty()) {
            integerText[static_cast<std::size_t>(k)] = integer.right(1);
            integer.chop(1);
        }
    }

    // A number rounded to nothing but zeros loses its minus, so -0.001 under "0.00" is "0.00".
    QString out = negative && !allZero ? QStringLiteral("-") : QString();
    int integerPlace = 0;
    int fractionPlace = 0;
    bool inFraction = false;
    for (const Piece& p : s.pieces) {
        switch (p.kind) {
        case Piece::Kind::Literal:
            out += p.text;
            break;
        case Piece::Kind::Point:
            inFraction = true;
            if (s.integerPlaces == 0)
                out += integer;   // integer digits without a place of their own
            out += p.text;
            break;
        case Piece::Kind::Digit:
            if (!inFraction)
                out += integerText[static_cast<std::size_t>(integerPlace++)];
            else if (fractionPlace < shownFraction)
                out += fraction[fractionPlace++];
            break;
        case Piece::Kind::Exponent: {
            out += p.text;
            if (exponent < 0)
                out += u'-';
            else if (p.plus)
                out += u'+';
            // The zeros set only a least width: exponent 5 under "E+00" is 05, while 123 keeps its
            // three digits.
            out += QString::number(std::abs(exponent)).rightJustified(p.exponentZeros, u'0');
            break;
        }
        }
    }
    return out;
}

// Case and outer blanks are ignored only for the comparison; another pattern is returned
// untouched, because its blanks are shown characters. The empty result for General Number makes
// FormatUserValue use GeneralNumberText.
QString namedPattern(const QString& pattern)
{
    const QString name = pattern.trimmed().toLower();
    if (name == QLatin1String("fixed"))
        return QStringLiteral("0.00");
    if (name == QLatin1String("standard"))
        return QStringLiteral("#,##0.00");
    if (name == QLatin1String("percent"))
        return QStringLiteral("0.00%");
    if (name == QLatin1String("scientific"))
        return QStringLiteral("0.00E+00");
    if (name == QLatin1String("general number"))
        return QString();
    return pattern;
}

} // namespace

QString GeneralNumberText(double value)
{
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E';
    return text;
}

QString FormatUserValue(double value, const QString& pattern)
{
    const QString expanded = namedPattern(pattern);
    if (expanded.isEmpty() || !std::isfinite(value))
        return GeneralNumberText(value);
    const QStringList sections = splitSections(expanded);
    // The sign is tested before rounding, and this section gets no minus of its own: under
    // "0.00;(0.00)", -0.001 gives (0.00). An empty section falls back to the first one, minus
    // included.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return render(parseSection(sections[1]), -value, false);
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return render(parseSection(sections[2]), 0.0, false);
    return render(parseSection(sections[0]), std::abs(value), value < 0);
}

} // namespace korvane::monitor
