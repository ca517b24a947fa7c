// The rule by which a workspace value differs from its device value, and the
// colour it paints.
#include "shell/core/compare_value.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

// One pair of values with the expected verdict; "what" names the pair in the trace of a failure.
struct EqualityCase {
    const char* what;
    CompareValue workspace;
    CompareValue device;
    bool equal;
};

// The equality is not transitive: nothing equals 0 and nothing equals the empty text, yet 0 and
// the empty text differ. Code must therefore not infer one match from two others.
TEST(CompareValueTest, EmptyEqualsZeroAndTheEmptyTextButANumberNeverATextAndCaseCounts)
{
    const EqualityCase cases[] = {
        {"nothing and nothing", {}, {}, true},
        {"nothing and 0", {}, 0, true},
        {"0.0 and nothing", 0.0, {}, true},
        {"nothing and the empty text", {}, QString(), true},
        {"nothing and 1", {}, 1, false},
        {"nothing and a text", {}, QStringLiteral("a"), false},
        {"equal numbers of different widths", std::uint8_t{200}, 200.0, true},
        {"different numbers", 12, 13, false},
        {"negative and positive", -1, 1, false},
        {"equal texts", QStringLiteral("Nerx"), QStringLiteral("Nerx"), true},
        {"texts differing in case", QStringLiteral("Nerx"), QStringLiteral("NERX"), false},
        {"texts differing in a trailing blank", QStringLiteral("Nerx"), QStringLiteral("Nerx "), false},
        {"a number and its text", 5, QStringLiteral("5"), false},
        {"0 and the empty text", 0, QString(), false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.workspace == c.device, c.equal);
        // The comparison must give the same verdict from either side, so each pair is also tried
        // swapped.
        EXPECT_EQ(c.device == c.workspace, c.equal);
        // The colour depends on equality alone while the first argument is true: a differing pair
        // is painted in DiffColor, an equal one in the window background.
        EXPECT_EQ(GetCompareColor(true, c.workspace, c.device), c.equal ? WindowBackgroundColor : DiffColor);
        EXPECT_EQ(GetCompareColor(false, c.workspace, c.device), WindowBackgroundColor) << "offline nothing differs";
    }
}

// An invalid variant becomes the empty value and so equals 0. The text "12" is not turned into the
// number 12, in line with the rule for 5 and "5" above.
TEST(CompareValueTest, UserValuesAreTakenFromTheirVariants)
{
    EXPECT_TRUE(CompareValue::fromVariant(QVariant()).isEmpty());
    EXPECT_EQ(CompareValue::fromVariant(QVariant()), CompareValue(0));
    EXPECT_EQ(CompareValue::fromVariant(QVariant(1234.0)), CompareValue(1234));
    EXPECT_EQ(CompareValue::fromVariant(QVariant(QStringLiteral("Axis"))), CompareValue(QStringLiteral("Axis")));
    EXPECT_FALSE(CompareValue::fromVariant(QVariant(QStringLiteral("12"))) == CompareValue(12))
        << "a text stays a text";
    EXPECT_EQ(CompareValue::fromVariant(QVariant(QString())), CompareValue()) << "the empty text";
}

} // namespace
} // namespace korvane::shell
