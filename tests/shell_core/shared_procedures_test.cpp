/*
 * Checks small helpers that turn numbers into text and back, limit and search values, adjust
 * COB-ID words and take file paths apart. Several tests are tables of input and expected result,
 * run in a loop that names the failing input. The number readers share one rule, which a single
 * table puts to SafeCDbl, LeadingNumber and LocaleNumber together. Tests that ask the disk whether
 * a file exists first create their files under the root of an isolated environment.
 */
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "shell/core/cob_id.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

// The width counts digits only, not prefix or suffix: -2 at width 10 gives 0x and then ten digits.
// Negative values appear as 32-bit two's complement before padding. An empty pad means zeros, and
// a longer pad goes in whole, so 123 at width 4 with pad 00 grows to five digits.
TEST(FormatHexTest, Table)
{
    struct Case {
        std::int64_t value;
        int width;
        QString prefix, suffix, pad;
        QString expected;
    };
    const Case cases[] = {
        {10, 2, "", "", "", "0A"},
        {255, 1, "&H", "", "", "&HFF"},
        {5, 4, "", "h", "", "0005h"},
        {0x123, 4, "", "", "00", "00123"},   // the pad goes in whole
        {0, 0, "", "", "", "0"},
        {-1, 0, "", "", "", "FFFFFFFF"},
        {-2, 10, "0x", "", "", "0x00FFFFFFFE"},
        {0x2000, 0, "", "", "", "2000"},
        {200, 4, "", "", " ", "  C8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatHex(c.value, c.width, c.prefix, c.suffix, c.pad), c.expected) << c.value;
}

// Plain notation holds while the text has at most eight characters, sign and point included:
// 123456.0 fits, but -123456.0 has nine and becomes -1.235E+5. Seven decimals are kept, so
// 0.00000004 ends as 0.0, and its negative loses the sign.
TEST(FormatNumberTest, Table)
{
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {1, "1.0"},
        {0.125, "0.125"},
        {1.0 / 3, "3.333E-1"},   // 0.3333333 has nine characters
        {123456, "123456.0"},
        {1234567, "1.235E+6"},
        {12345678, "1.235E+7"},
        {0, "0.0"},
        {0.00000004, "0.0"},
        {-0.00000004, "0.0"},
        {-2.5, "-2.5"},
        {0.1234567, "1.235E-1"},
        {0.015, "0.015"},
        {-123456, "-1.235E+5"},
        {9999.5, "9999.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value), c.expected) << c.value;
}

// The whole text must be a number, so 12abc gives 0 and not 12; spaces around it are allowed, a
// decimal comma is not. A true boolean counts as -1, as in Basic.
TEST(SafeCDblTest, Table)
{
    struct Case {
        QVariant value;
        double expected;
    };
    const Case cases[] = {
        {QString("12abc"), 0},
        {QString(" 1.5e3 "), 1500},
        {QString(""), 0},
        {QVariant(), 0},
        {QString("-0.25"), -0.25},
        {QString("&HFF"), 255},
        {QString("&h1f"), 31},
        {QString("1,5"), 0},
        {QString(".5"), 0.5},
        {QString("+7"), 7},
        {true, -1},
        {false, 0},
        {42, 42},
        {2.75, 2.75},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SafeCDbl(c.value), c.expected) << c.value.toString().toStdString();
}

// One rule for every helper that reads a number from text: only finite
// numbers come back, and a number too large for a double (or an "&H" number
// beyond 32 bits) stays too large, so that range checks refuse it.
TEST(NumberTextTest, OnlyFiniteNumbersAndTooLargeStaysTooLarge)
{
    constexpr double largest = std::numeric_limits<double>::max();
    struct Case {
        const char* text;
        std::optional<double> number;   // none: no number
    };
    const Case cases[] = {
        {"nan", {}}, {"NaN", {}}, {"inf", {}}, {"-inf", {}}, {"Infinity", {}}, {"-Infinity", {}}, {" +inf ", {}},
        {"1e999", largest}, {"-1e999", -largest}, {"1e308", 1e308}, {"12", 12.0},
    };
    // Text without a finite number gives 0 from the first two readers, which return a plain
    // double, and an empty optional from LocaleNumber. 1e999 comes back as the largest double and
    // not as infinity, so a later check against an upper limit still refuses it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(SafeCDbl(text), c.number.value_or(0.0));
        EXPECT_EQ(LeadingNumber(text), c.number.value_or(0.0));
        EXPECT_EQ(LocaleNumber(text, QLocale::c()), c.number);
        EXPECT_EQ(LocaleNumber(text, QLocale(QLocale::German, QLocale::Germany)), c.number)
            << "in a locale with a decimal comma too";
    }
    // Hexadecimal numbers keep every digit: beyond 32 bits they are too large, not cut to their low bits.
    EXPECT_EQ(LeadingNumber("&HFFFFFFFF"), 4294967295.0);
    // Cut to 32 bits this number would be 1 and could pass a range check.
    EXPECT_EQ(LeadingNumber("&H100000001"), 4294967297.0);
    // A one followed by 300 hexadecimal zeros is 16^300 = 2^1200, above the range of a double,
    // which ends just below 2^1024.
    EXPECT_EQ(SafeCDbl(QString("&H1") + QString(300, u'0')), largest);
    EXPECT_EQ(LeadingNumber("-1e999x"), -largest);
    EXPECT_EQ(LeadingNumber("1e-999"), 0.0) << "below a double's precision";
    // Numbers that are no text are no exception.
    EXPECT_EQ(SafeCDbl(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(SafeCDbl(std::numeric_limits<double>::infinity()), 0.0);
}

// Reads the longest start of the text that forms a number. In 1e the exponent has no digits, so
// the e is left out and 1 remains; 1.2.3 stops at the second point and gives 1.2.
TEST(LeadingNumberTest, ReadsAsFarAsTheNumberGoes)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12abc", 12}, {"  -3.5", -3.5}, {"1e3x", 1000}, {"1e", 1}, {"abc", 0},
        {"", 0}, {"&H10", 16}, {"7.", 7}, {"1.2.3", 1.2}, {"-", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
}

TEST(SmallProceduresTest, ClampAndSignedByte)
{
    EXPECT_DOUBLE_EQ(Clamp(0.005, 0.01, 1.0), 0.01);
    EXPECT_DOUBLE_EQ(Clamp(7.0, 0.01, 1.0), 1.0);
    EXPECT_EQ(Clamp(3, 1, 127), 3);
    EXPECT_EQ(Clamp(600, 1, 500), 500);
    // NaN compares false with both bounds, so its result has to be pinned: it is the lower bound.
    EXPECT_DOUBLE_EQ(Clamp(std::numeric_limits<double>::quiet_NaN(), -5.0, 5.0), -5.0);
    EXPECT_DOUBLE_EQ(Clamp(std::numeric_limits<double>::infinity(), -5.0, 5.0), 5.0);

    // Values from 128 up come back as value - 256, so 200 gives -56.
    EXPECT_EQ(SignedByte(200), -56);
    EXPECT_EQ(SignedByte(127), 127);
    EXPECT_EQ(SignedByte(128), -128);
    EXPECT_EQ(SignedByte(255), -1);
    EXPECT_EQ(SignedByte(0), 0);
}

// Offers just count() and itemData(), which is enough for FindItemData to compile and keeps the
// test free of a real combo box.
struct FakeCombo {
    QList<QVariant> data;
    int count() const { return static_cast<int>(data.size()); }
    QVariant itemData(int i) const { return data[i]; }
};

TEST(SmallProceduresTest, Searches)
{
    const FakeCombo combo{{1000, 500, 250, 500}};
    EXPECT_EQ(FindItemData(combo, QVariant(500)), 1);
    EXPECT_EQ(FindItemData(combo, QVariant(800)), -1);
    EXPECT_EQ(FindItemData(combo, QVariant(250.0)), 2);   // numbers compare numerically

    const int values[] = {4, 8, 15, 16, 23, 42};
    // Both bounds belong to the search: 42 at index 5 is found with last = 5 and missed with last
    // = 4.
    EXPECT_EQ(FindInArray(15, values, 0, 5), 2);
    EXPECT_EQ(FindInArray(4, values, 1, 5), -1);   // outside first..last
    EXPECT_EQ(FindInArray(42, values, 0, 4), -1);
    EXPECT_EQ(FindInArray(42, values, 0, 5), 5);
}

// NormalizeCobId makes the flag 0x20000000 agree with the identifier: it is cleared for 0x181,
// which fits into 11 bits, and set for 0x12345, which does not. The bits 0x40000000 and 0x80000000
// pass through unchanged. SetCobIdExtended sets the flag even for a small identifier.
TEST(CobIdTest, Table)
{
    const std::int32_t notValid = static_cast<std::int32_t>(0x80000000u);
    EXPECT_EQ(GetCobId(0x181 | notValid), 0x181);
    EXPECT_EQ(GetCobId(0), 0);
    EXPECT_EQ(GetCobIdFormat(0x181), CobIdStandard);
    EXPECT_EQ(GetCobIdFormat(0x181 | 0x20000000), CobIdStandardExtended);
    EXPECT_EQ(GetCobIdFormat(0x12345), CobIdNeeds29Bits);
    EXPECT_EQ(NormalizeCobId(0x181 | 0x20000000), 0x181);
    EXPECT_EQ(NormalizeCobId(0x181 | 0x40000000), 0x181 | 0x40000000);
    EXPECT_EQ(NormalizeCobId(0x12345), 0x12345 | 0x20000000);
    EXPECT_EQ(NormalizeCobId(0x181 | notValid | 0x20000000), 0x181 | notValid);
    EXPECT_EQ(NormalizeCobId(0x3181 | notValid), 0x3181 | notValid | 0x20000000);
    EXPECT_EQ(SetCobIdExtended(0x181), 0x181 | 0x20000000);
}

// An identifier comes back only when it fits into 11 bits and neither 0x80000000 nor 0x20000000 is
// set.
TEST(CobIdTest, ValidStandardId)
{
    const struct {
        std::uint32_t word;
        std::optional<std::int32_t> id;
    } rows[] = {
        {0x201, 0x201},
        {0x40000201, 0x201},   // remote frames not allowed: the same frames
        {0x7FF, 0x7FF},
        {0x80000201, std::nullopt},
        {0x20000201, std::nullopt},
        {0x12345, std::nullopt},
        {0xA0000201, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ValidStandardId(static_cast<std::int32_t>(row.word)), row.id) << std::hex << row.word;
}

// Milliseconds become a fraction of a day and part seconds are dropped: 45296789 ms is
// 12:34:56.789 and counts as 45296 s. The tolerance of 1e-9 day is about 0.09 ms, so a kept 789 ms
// would fail.
TEST(CobIdTest, MsToTime)
{
    const double second = 1.0 / 86400.0;
    EXPECT_NEAR(MsToTime(45296789), (12 * 3600 + 34 * 60 + 56) * second, 1e-9);
    EXPECT_NEAR(MsToTime(86400000), 1.0, 1e-9);   // midnight of the next day
    EXPECT_NEAR(MsToTime(999), 0.0, 1e-12);
    EXPECT_NEAR(MsToTime(-1000), -second, 1e-9);
}

class FilePathsTest : public test::IsolatedTest {};

// Wildcards are matched against the files on the disk. Hidden files and folders do not count, even
// when the path names them exactly.
TEST_F(FilePathsTest, FileExists)
{
    const QString root = QString::fromStdString(env.root().string());
    test::writeTextFile(env.root() / "data" / "a.txt", "x");
    test::writeTextFile(env.root() / "data" / ".hidden", "x");
    QDir(root).mkpath("data/folder");

    EXPECT_TRUE(FileExists(root + "/data/a.txt"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(root + "/data/missing.txt"));
    EXPECT_FALSE(FileExists(root + "/data/folder"));
    EXPECT_FALSE(FileExists(root + "/data/folder/"));
    EXPECT_FALSE(FileExists(root + "/data/.hidden"));
    EXPECT_TRUE(FileExists(root + "/data/*.txt"));
    EXPECT_FALSE(FileExists(root + "/data/*.bin"));
    EXPECT_FALSE(FileExists(root + "/data/fold*"));   // folders never count
}

// The extension starts after the last point of the whole path, even one in a folder name, while
// the title ends at the first point of the file name. For a.b.c that gives c and a, so the two
// together do not rebuild the name.
TEST_F(FilePathsTest, PathParts)
{
    EXPECT_EQ(FileExtensionOfPath("/data.old/profile"), "old/profile");
    EXPECT_EQ(FileTitleOfPath("/x/a.b.c"), "a");
    EXPECT_EQ(FileExtensionOfPath("/x/a.b.c"), "c");
    EXPECT_EQ(FileNameOfPath("/x/a.b.c"), "a.b.c");
    EXPECT_EQ(DirectoryOfPath("/x/a.b.c"), "/x/");
    EXPECT_EQ(DirectoryOfPath("file.vok"), "");
    EXPECT_EQ(FileNameOfPath("/x/"), "");
    EXPECT_EQ(FileNameOfPath("plain"), "plain");
    EXPECT_EQ(FileExtensionOfPath("plain"), "");
    EXPECT_EQ(FileTitleOfPath("/x/plain"), "plain");
    // Default arguments are not available through a function pointer, so the second argument is
    // written out.
    for (auto f : {&FileNameOfPath, &FileExtensionOfPath, &FileTitleOfPath, &DirectoryOfPath})
        EXPECT_EQ(f("", false), "");

    const QString root = QString::fromStdString(env.root().string());
    test::writeTextFile(env.root() / "w" / "a.vok", "x");
    // With true as second argument the parts are given only for a file that exists; b.vok was not
    // created, so its results are empty.
    EXPECT_EQ(FileNameOfPath(root + "/w/a.vok", true), "a.vok");
    EXPECT_EQ(DirectoryOfPath(root + "/w/a.vok", true), root + "/w/");
    EXPECT_EQ(FileNameOfPath(root + "/w/b.vok", true), "");
    EXPECT_EQ(FileExtensionOfPath(root + "/w/b.vok", true), "");
    EXPECT_EQ(FileTitleOfPath(root + "/w/b.vok", true), "");
    EXPECT_EQ(DirectoryOfPath(root + "/w/b.vok", true), "");
}

// The result carries the name as it stands on the disk, not as it was asked for, so it can be
// opened on a file system that tells case apart.
TEST_F(FilePathsTest, AnExistingFileIsFoundWhateverTheCaseOfItsName)
{
    const QString root = QString::fromStdString(env.root().string());
    test::writeTextFile(env.root() / "rec" / "mytake.grh", "x");
    QDir(root).mkpath("rec/folder.GRH");
    EXPECT_EQ(ExistingFileIgnoringCase(root + "/rec/mytake.grh"), root + "/rec/mytake.grh");
    EXPECT_EQ(ExistingFileIgnoringCase(root + "/rec/MyTake.GRH"), root + "/rec/mytake.grh");
    EXPECT_EQ(ExistingFileIgnoringCase(root + "/rec/other.GRH"), std::nullopt);
    EXPECT_EQ(ExistingFileIgnoringCase(root + "/rec/FOLDER.grh"), std::nullopt) << "folders never count";
    EXPECT_EQ(ExistingFileIgnoringCase(root + "/missing/mytake.grh"), std::nullopt);
    EXPECT_EQ(ExistingFileIgnoringCase(""), std::nullopt);
}

TEST(WithDefaultExtensionTest, OnlyANameWithoutAPointGetsTheExtension)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/x/run", "/x/run.GRH"},
        {"/x/run.grh", "/x/run.grh"},
        {"/x/run.rec", "/x/run.rec"},
        {"/x/my.data", "/x/my.data"},
        {"/x.d/run", "/x.d/run.GRH"},   // a point in the folder is not the name's
        {"run", "run.GRH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.path, "GRH"), c.expected) << c.path;
}

} // namespace
} // namespace korvane::shell
