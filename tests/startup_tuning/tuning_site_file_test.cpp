// Tuning site files without a window: the keys, a round trip, the checked-in
// file a save must give, hand-edited and hostile files, failed saves.

#include "startup_tuning/tuning_site_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace korvane::startup_tuning {
namespace {

// The macro must expand to a string literal, since it is joined to the file name at compile time.
const QString kGolden = QStringLiteral(KORVANE_TUNING_GOLDEN "/site.tun");

// Settings in which every key holds a value of its own, the extremes among them.
TuningSettings distinctSettings()
{
    TuningSettings s;
    int n = 0;
    // The nth key gets n * 1001, negative for even n: 1001, -2002, 3003 and so on. Two swapped
    // keys therefore change the result. The values follow the visiting order, so adding or moving
    // a key also changes what the checked-in file must hold.
    forEachSiteKey(s, [&n](const QString&, std::int32_t& value) {
        ++n;
        value = n % 2 == 0 ? -1000 * n - n : 1000 * n + n;
    });
    // The first and the last key take the two ends of the 32-bit range, which no other key
    // reaches.
    s.allmodeKF1 = std::numeric_limits<std::int32_t>::min();
    s.Mode2Grid[9].T = std::numeric_limits<std::int32_t>::max();
    return s;
}

// Takes a copy because forEachSiteKey hands out writable references, while callers pass const
// settings. Only the site's keys are collected, so fields such as SelectedMode need a check of
// their own.
std::vector<std::int32_t> siteValues(TuningSettings s)
{
    std::vector<std::int32_t> values;
    forEachSiteKey(s, [&](const QString&, std::int32_t& value) { values.push_back(value); });
    return values;
}

// Reads without text translation, so comparisons see the line ends as they are on disk. A file
// that cannot be opened gives an empty array.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes unchanged, and the file is closed on return, before a test loads it. The
// function must return void because ASSERT_TRUE leaves it with a plain return.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Each test gets its own fixture object and so a fresh folder, which is removed with it. path()
// only builds a name and creates nothing.
class TuningSiteFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(TuningSiteFileTest, ASiteHasItsKeysInOrderWithEveryCycleRow)
{
    std::vector<QString> keys;
    TuningSettings s;
    forEachSiteKey(s, [&](const QString& key, std::int32_t&) { keys.push_back(key); });
    // The sum follows the groups in order: 7 + 8 keys come before the mode 0 grid, which has 10
    // rows of 4. Its first row is thus 15 to 18 and its last key 15 + 39 = 54. The size is
    // asserted because the indexing below relies on it.
    ASSERT_EQ(keys.size(), 7u + 8 + 40 + 12 + 30 + 8 + 30);
    EXPECT_EQ(keys.front(), "allmodeKF1");
    EXPECT_EQ(keys[15], "mode0cgridvel1");
    EXPECT_EQ(keys[18], "mode0cgridtrqt1");
    EXPECT_EQ(keys[54], "mode0cgridtrqt10");
    EXPECT_EQ(keys[55], "mode1shape");
    EXPECT_EQ(keys.back(), "mode2cgridt10");
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()).size(), keys.size()) << "each key once";
}

TEST_F(TuningSiteFileTest, ASaveGivesTheCheckedInFileAndLoadsBackEveryValue)
{
    const TuningSettings saved = distinctSettings();
    // An empty section name stands for Tuning_Site, and an empty return text means success.
    ASSERT_EQ(TuningSiteFile(path("site.tun"), {}).save(saved), "");
    EXPECT_EQ(contents(path("site.tun")), contents(kGolden)) << contents(path("site.tun")).toStdString();

    // Into settings that hold other values, and from another axis's window alike.
    TuningSettings loaded;
    loaded.SelectedMode = 2;
    loaded.OnState = 1;
    loaded.mode1pos = 77;
    // Loads the checked-in file rather than the one just saved, so files already in use must stay
    // readable too. Naming the default section must give the same result as leaving it empty.
    ASSERT_EQ(TuningSiteFile(kGolden, QStringLiteral("Tuning_Site")).load(loaded), "");
    EXPECT_EQ(siteValues(loaded), siteValues(saved));
    EXPECT_EQ(loaded.SelectedMode, 2) << "not part of a site";
    EXPECT_EQ(loaded.OnState, 1);
}

TEST_F(TuningSiteFileTest, SavingOverAFileReplacesTheSiteAndKeepsTheRest)
{
    // The same key stands in two sections, and only the one in Tuning_Site may change. The comment
    // line, the foreign key and the order of the lines must survive the save.
    writeFile(path("two.tun"), "; sites\r\n[Other]\r\nmode0vel=5\r\n[Tuning_Site]\r\nmode0vel=9\r\nnote=kept\r\n");
    TuningSettings s;
    s.mode0vel = 1234;
    ASSERT_EQ(TuningSiteFile(path("two.tun"), {}).save(s), "");
    const QByteArray text = contents(path("two.tun"));
    // Only the start is compared, since the keys that the file did not have yet are added after
    // it.
    EXPECT_TRUE(text.startsWith("; sites\r\n[Other]\r\nmode0vel=5\r\n[Tuning_Site]\r\nmode0vel=1234\r\nnote=kept\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("cyclerows=10\r\n"));

    // A second site in its own section of the same file.
    s.mode0vel = -8;
    // The section does not exist yet, so this save has to add it without touching the first site,
    // which is read back below.
    ASSERT_EQ(TuningSiteFile(path("two.tun"), QStringLiteral("Spare")).save(s), "");
    TuningSettings a, b;
    ASSERT_EQ(TuningSiteFile(path("two.tun"), {}).load(a), "");
    ASSERT_EQ(TuningSiteFile(path("two.tun"), QStringLiteral("Spare")).load(b), "");
    EXPECT_EQ(a.mode0vel, 1234);
    EXPECT_EQ(b.mode0vel, -8);
}

TEST_F(TuningSiteFileTest, HandEditedValuesAreReadAsNumbersAndMissingKeysAsZero)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. A number
    // with letters after it counts up to the letters, and &H introduces hexadecimal.
    const Case cases[] = {{"12.5", 12}, {"13.5", 14}, {"-2.5", -2}, {"abc", 0}, {"", 0}, {"42xyz", 42},
                          {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {" 7 ", 7},
                          {"&H7FFFFFFF", 2147483647}, {"1e-999", 0},
                          // No numbers, whatever a C library makes of them.
                          {"nan", 0}, {"NaN", 0}, {"inf", 0}, {"-inf", 0}, {"Infinity", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path("edit.tun"), QByteArray("[Tuning_Site]\r\nmode1pos=") + c.text + "\r\n");
        // Starts from settings without zeros, so an expected 0 must come from the load.
        TuningSettings s = distinctSettings();
        ASSERT_EQ(TuningSiteFile(path("edit.tun"), {}).load(s), "");
        EXPECT_EQ(s.mode1pos, c.expected);
        EXPECT_EQ(s.allmodeKF1, 0) << "a missing key loads as 0";
    }
}

TEST_F(TuningSiteFileTest, AValueBeyondThirtyTwoBitsRefusesTheWholeSite)
{
    // 2147483647.5 is refused although its whole part would fit. The hexadecimal values catch a
    // parser that drops high bits: &H100000000 cut to 32 bits would pass as 0, and the low 64 bits
    // of the last one would pass as -9.
    for (const char* value : {"2147483648", "-2147483649", "1e12", "2147483647.5", "1e999", "-1e999", "&H100000000",
                              "&HFFFFFFFFFFFFFFFF7"}) {
        SCOPED_TRACE(value);
        // Valid keys stand on both sides of the bad one. allmodeKF1 is visited before mode2vel, so
        // writing values straight into the settings would leave a 3 behind.
        writeFile(path("bad.tun"), QByteArray("[Tuning_Site]\r\nallmodeKF1=3\r\nmode2vel=") + value + "\r\nmode2dyntm=4\r\n");
        const TuningSettings before = distinctSettings();
        TuningSettings s = before;
        const QString why = TuningSiteFile(path("bad.tun"), {}).load(s);
        EXPECT_TRUE(why.contains("mode2vel")) << why.toStdString();
        EXPECT_EQ(siteValues(s), siteValues(before)) << "nothing applied, not even the keys before it";
    }
}

TEST_F(TuningSiteFileTest, AFileWithoutTheSitesSectionIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString section;   // the one looked for; empty for the default
    };
    QByteArray randomBytes;
    // A fixed sequence, so a failure repeats. As 167 is odd, 256 steps pass through every byte
    // value once, including 0, line ends and brackets, and 512 steps do so twice.
    for (int i = 0; i < 512; ++i)
        randomBytes.append(char((i * 167 + 13) % 256));
    const Case cases[] = {
        {"another program's INI", "[Startup]\r\nRefreshTime=100\r\nmode0vel=5\r\n", {}},
        {"random bytes", randomBytes, {}},
        {"an empty file", "", {}},
        {"keys outside any section", "allmodeKF1=3\r\nmode0vel=5\r\n", {}},
        {"a site, but not the one named", "[Tuning_Site]\r\nmode0vel=5\r\n", QStringLiteral("Spare")},
        // The section, but none of the site's keys in it.
        {"the heading alone", "[Tuning_Site]", {}},
        {"the heading and a line end", "[Tuning_Site]\r\n", {}},
        {"the heading and random bytes", "[Tuning_Site]\r\n" + randomBytes, {}},
        {"the heading and another program's keys", "[Tuning_Site]\r\nRefreshTime=100\r\nNodeID=5\r\n", {}},
        {"the heading and the row count only", "[Tuning_Site]\r\ncyclerows=10\r\n", {}},
        {"the site's keys in another section", "[Tuning_Site]\r\nNodeID=5\r\n[Other]\r\nmode0vel=5\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("other.ini"), c.text);
        const TuningSettings before = distinctSettings();
        TuningSettings s = before;
        const QString why = TuningSiteFile(path("other.ini"), c.section).load(s);
        // Repeats the default name, because the message must show the section actually looked for,
        // even when none was given.
        const QString section = c.section.isEmpty() ? QStringLiteral("Tuning_Site") : c.section;
        EXPECT_TRUE(why.contains("\"" + path("other.ini") + "\"")) << why.toStdString();
        EXPECT_TRUE(why.contains("[" + section + "]")) << why.toStdString();
        EXPECT_EQ(siteValues(s), siteValues(before)) << "not read as a site of zeros";
    }
    // The section's name is found whatever its case; one key of the site
    // makes it a site, and its missing keys are 0, an empty value too.
    for (const char* text : {"[TUNING_SITE]\r\nmode0vel=5\r\n", "[Tuning_Site]\r\nNodeID=5\r\nMODE0VEL=5\r\n",
                             "[Tuning_Site]\r\nmode0vel=5\r\nallmodeKF1=\r\n"}) {
        SCOPED_TRACE(text);
        writeFile(path("other.ini"), text);
        TuningSettings s = distinctSettings();
        ASSERT_EQ(TuningSiteFile(path("other.ini"), {}).load(s), "");
        EXPECT_EQ(s.mode0vel, 5);
        EXPECT_EQ(s.allmodeKF1, 0);
    }
}

// A refusal quotes only the start of a value, however long the value runs.
TEST_F(TuningSiteFileTest, ARefusalQuotesTheStartOfAMegabyteValue)
{
    const int megabyte = 1 << 20;
    struct Case {
        const char* name;
        QByteArray value;
        QString quoted;
    };
    // The quote is limited to 40 characters followed by an ellipsis: 11 digits + 29 letters, or 5
    // + 35. The accented letters take two bytes each in the file, so the limit counts characters,
    // not bytes. In the last case the two escaped line breaks are decoded and shown as spaces, 5 +
    // 2 + 33.
    const Case cases[] = {
        {"digits", QByteArray(megabyte, '9'), QString(40, u'9') + QChar(0x2026)},
        {"a number, then letters", "99999999999" + QByteArray(megabyte, 'x'),
         QStringLiteral("99999999999") + QString(29, u'x') + QChar(0x2026)},
        {"a number, then accented letters", "1e999" + QString(megabyte / 2, QChar(0xE9)).toUtf8(),
         QStringLiteral("1e999") + QString(35, QChar(0xE9)) + QChar(0x2026)},
        {"a number, then escaped line breaks", "\\@1e999" + QByteArray(megabyte, 'x').replace(0, 4, "\\n\\n"),
         QStringLiteral("1e999  ") + QString(33, u'x') + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("long.tun"), "[Tuning_Site]\r\nallmodeKF1=3\r\nmode2vel=" + c.value + "\r\n");
        TuningSettings s = distinctSettings();
        const QString why = TuningSiteFile(path("long.tun"), {}).load(s);
        // The whole message is compared, so nothing may follow the shortened value.
        EXPECT_EQ(why, QStringLiteral("The value of mode2vel is no 32-bit integer: ") + c.quoted);
    }
}

TEST_F(TuningSiteFileTest, AFailedSaveOrReadSaysWhy)
{
    const TuningSettings s = distinctSettings();
    // A save does not create missing folders; it reports the failure.
    EXPECT_NE(TuningSiteFile(path("missing/folder/site.tun"), {}).save(s), "");
    // A folder under the file's name exists but cannot be opened as a file, which makes both the
    // save and the load fail without relying on access rights.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tun"));
    EXPECT_NE(TuningSiteFile(path("folder.tun"), {}).save(s), "");
    TuningSettings loaded;
    EXPECT_NE(TuningSiteFile(path("folder.tun"), {}).load(loaded), "");
}

} // namespace
} // namespace korvane::startup_tuning
