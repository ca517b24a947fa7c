// Text from files quoted in messages: a short start, cut between characters.

#include "shell/core/quoted_text.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

const QChar kEllipsis(0x2026);

// The limit is 40 UTF-16 units, and the ellipsis comes on top of it. A cut must not fall inside a
// character: after 39 letters, units 40 and 41 are the e and its accent, so both go and 39 letters
// remain. Carriage return, line feed and tab each turn into one space, so a CR LF pair gives two.
TEST(QuotedTextTest, ShortTextWholeLongTextByItsStart)
{
    const QString e = QStringLiteral("e\u0301");           // "e" and a combining acute accent
    const QString clef = QStringLiteral("\U0001D11E");     // a surrogate pair
    struct Case {
        const char* name;
        QString text;
        QString quoted;
    };
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"forty characters", QString(40, u'a'), QString(40, u'a')},
        {"forty-one characters", QString(41, u'a'), QString(40, u'a') + kEllipsis},
        {"a megabyte", QString(1 << 20, u'7'), QString(40, u'7') + kEllipsis},
        {"an accent across the cut", QString(39, u'a') + e + QString(100, u'b'), QString(39, u'a') + kEllipsis},
        {"a pair across the cut", QString(39, u'a') + clef + QString(100, u'b'), QString(39, u'a') + kEllipsis},
        {"a pair before the cut", QString(38, u'a') + clef + QString(100, u'b'),
         QString(38, u'a') + clef + kEllipsis},
        {"line breaks and tabs", QStringLiteral("a\r\nb\tc"), QStringLiteral("a  b c")},
        {"a line break after the cut", QString(40, u'a') + QStringLiteral("\n"), QString(40, u'a') + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotedText(c.text), c.quoted);
    }
}

// The limit counts UTF-16 units, and the text has four: a, b, the accent and c. A limit of 2 would
// part b from its accent, so the result falls back to a; a limit beyond the end returns the whole
// text.
TEST(QuotedTextTest, TextStartKeepsWholeCharacters)
{
    const QString text = QStringLiteral("ab\u0301c");
    EXPECT_EQ(TextStart(text, 1), QStringLiteral("a"));
    EXPECT_EQ(TextStart(text, 2), QStringLiteral("a"));   // the accent stays with its letter
    EXPECT_EQ(TextStart(text, 3), QStringLiteral("ab\u0301"));
    EXPECT_EQ(TextStart(text, 9), text);
    EXPECT_EQ(TextStart(text, 0), QString());
}

} // namespace
} // namespace korvane::shell
