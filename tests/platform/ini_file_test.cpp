/*
 * Tests INI handling at two levels: an in-memory document that is parsed, queried, edited and
 * turned back into text, and per-key functions that work directly on a file. Table-driven cases
 * fix the look-up rules and the exact bytes an edit leaves behind. The file tests then check that
 * a failed read gives the fallback, and that a failed write leaves the old content in place. A
 * fault hook makes chosen steps of an atomic save fail; it outlives a single call, so the file
 * fixture clears it on destruction.
 */
#include "platform/user/atomic_file.h"
#include "platform/user/ini_file.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

using namespace korvane::platform;
using korvane::test::readTextFile;
using korvane::test::writeTextFile;
namespace fs = std::filesystem;

namespace {

// A file shaped like the ones met on service laptops, with the quirks the
// profile rules must handle: odd case, blanks, duplicates, comments.
const std::string kSample =
    "; written by hand\n"
    "[Comm]\n"
    "NodeID=5\n"
    "  Baudrate  =  500  \n"
    "Empty=\n"
    "nodeid=7\n"
    "Path=C:\\Korvane\\Backup\n"
    "; a comment=with an equals sign\n"
    "NoEquals\n"
    "\n"
    "[ modul ]\n"
    "AxesNum=3\n"
    "[COMM]\n"
    "Later=1\n"
    "NodeID=9\n";

// One look-up in kSample. The fallback is chosen to differ from what the file holds, so a result
// shows whether the key was found.
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FollowsProfileRules)
{
    const auto& c = GetParam();
    const auto document = IniDocument::parse(kSample);
    EXPECT_EQ(document.value(c.section, c.key, c.fallback), c.expected);
}

// NodeID appears as 5, 7 and 9, and 5 is expected because the first key in the first matching
// section wins. Later exists only in the second [COMM] section, so it is out of reach and gives
// the fallback. The last argument builds test names from the case names, which must therefore be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Profile, IniReadTest, ::testing::Values(
    ReadCase{"Plain", "Comm", "NodeID", "x", "5"},
    ReadCase{"SectionCaseIgnored", "cOMM", "NodeID", "x", "5"},
    ReadCase{"KeyCaseIgnored", "Comm", "NODEID", "x", "5"},
    ReadCase{"FirstDuplicateKeyWins", "Comm", "nodeid", "x", "5"},
    ReadCase{"BlanksAroundKeyAndValueTrimmed", "Comm", "Baudrate", "x", "500"},
    ReadCase{"QueryNamesTrimmed", " Comm ", " Baudrate ", "x", "500"},
    ReadCase{"EmptyValueIsNotTheDefault", "Comm", "Empty", "x", ""},
    ReadCase{"MissingKeyGivesDefault", "Comm", "Port", "dflt", "dflt"},
    ReadCase{"MissingSectionGivesDefault", "Nowhere", "NodeID", "dflt", "dflt"},
    ReadCase{"BackslashesKeptLiterally", "Comm", "Path", "x", "C:\\Korvane\\Backup"},
    ReadCase{"CommentIsNoKey", "Comm", "; a comment", "none", "none"},
    ReadCase{"LineWithoutEqualsIsNoKey", "Comm", "NoEquals", "none", "none"},
    ReadCase{"SectionNameTrimmedInsideBrackets", "Modul", "AxesNum", "x", "3"},
    ReadCase{"FirstDuplicateSectionWins", "Comm", "Later", "none", "none"},
    ReadCase{"KeysBeforeAnySectionAreNotReachable", "", "x", "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, ListsSectionsAndKeysInFileOrderOnce)
{
    const auto document = IniDocument::parse(kSample);
    // The repeated [COMM] adds no second entry, and each name keeps the spelling of its first
    // appearance, without the blanks inside the brackets.
    EXPECT_EQ(document.sectionNames(), (std::vector<std::string>{"Comm", "modul"}));
    // nodeid=7 is dropped as a duplicate of NodeID, while the comment and the line without an
    // equals sign are not keys at all.
    EXPECT_EQ(document.keyNames("comm"), (std::vector<std::string>{"NodeID", "Baudrate", "Empty", "Path"}));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"NodeID", "5"}, {"Baudrate", "500"}, {"Empty", ""}, {"Path", "C:\\Korvane\\Backup"}};
    EXPECT_EQ(document.entries("COMM"), expected);
    EXPECT_TRUE(document.keyNames("missing").empty());
    EXPECT_TRUE(document.hasSection("MODUL"));
    EXPECT_TRUE(document.hasKey("Comm", "empty"));
    EXPECT_FALSE(document.hasKey("Comm", "Later"));
}

// Listing a file with very many sections or keys (a damaged or hostile file
// near the size limit) takes linear time, not quadratic.
TEST(IniDocument, ListingHugeFilesStaysLinear)
{
    constexpr int count = 200000;
    std::string manySections;
    std::string manyKeys = "[A]\n";
    for (int i = 0; i < count; ++i) {
        manySections += "[S";
        manySections += std::to_string(i) + "]\n";
        manyKeys += 'K';
        manyKeys += std::to_string(i) + "=1\n";
    }
    // The last section and key repeat the first ones in another case. The counts must stay at
    // 200000, so duplicates have to be recognised without comparing every name with all earlier
    // ones.
    manySections += "[s0]\n";
    manyKeys += "k0=2\n";
    EXPECT_EQ(IniDocument::parse(manySections).sectionNames().size(), static_cast<std::size_t>(count));
    const auto keys = IniDocument::parse(manyKeys);
    EXPECT_EQ(keys.keyNames("A").size(), static_cast<std::size_t>(count));
    // K0=1 stands first and k0=2 last, so the answer is 1.
    EXPECT_EQ(keys.value("a", "K0", ""), "1");
}

// One edit: the text before, the value to set, and the exact text expected afterwards, line ends
// included.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyWhatItMust)
{
    const auto& c = GetParam();
    auto document = IniDocument::parse(c.before);
    ASSERT_TRUE(document.setValue(c.section, c.key, c.value));
    EXPECT_EQ(document.text(), c.after);
}

// A rewritten line keeps the key's spelling from the file but loses its indentation, inner blanks
// and trailing note: " x = 1 ; note" set through "X" becomes "x=3". A new key goes directly after
// the last entry of the first matching section, ahead of any blank lines. New lines take the line
// end the file already uses, CR LF if it is empty, and a last line without an end gets one before
// a section is appended.
INSTANTIATE_TEST_SUITE_P(Profile, IniWriteTest, ::testing::Values(
    WriteCase{"RewritesOnlyThatLine",
              "; keep\n[A]\n x = 1 ; note\ny=2\n", "a", "X", "3",
              "; keep\n[A]\nx=3\ny=2\n"},
    WriteCase{"AppendsAfterLastEntryOfItsSection",
              "[A]\nx=1\n\n[B]\nz=1\n", "A", "y", "2",
              "[A]\nx=1\ny=2\n\n[B]\nz=1\n"},
    WriteCase{"FirstOfDuplicateSectionsTakesTheKey",
              "[A]\nx=1\n[B]\n[a]\ny=1\n", "A", "y", "2",
              "[A]\nx=1\ny=2\n[B]\n[a]\ny=1\n"},
    WriteCase{"FirstOfDuplicateKeysIsRewritten",
              "[A]\nx=1\nX=2\n", "A", "x", "9",
              "[A]\nx=9\nX=2\n"},
    WriteCase{"KeyIntoSectionWithoutEntriesGoesRightAfterHeader",
              "[A]\n\n[B]\n", "A", "k", "v",
              "[A]\nk=v\n\n[B]\n"},
    WriteCase{"NewSectionAppendedAtEnd",
              "[A]\nx=1", "B", "k", "v",
              "[A]\nx=1\n[B]\nk=v\n"},
    WriteCase{"EmptyFileGetsCrLf",
              "", "A", "k", "v",
              "[A]\r\nk=v\r\n"},
    WriteCase{"CrLfFileStaysCrLf",
              "[A]\r\nx=1\r\n", "A", "y", "2",
              "[A]\r\nx=1\r\ny=2\r\n"},
    WriteCase{"ByteOrderMarkKept",
              "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2",
              "\xEF\xBB\xBF[A]\nx=2\n"},
    WriteCase{"EmptyValue",
              "[A]\nx=1\n", "A", "x", "",
              "[A]\nx=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, RefusesNamesThatWouldBreakTheFile)
{
    // Each of these would read back as something else: "A]B" closes the header early, "k=v" splits
    // at the wrong place, "[B]" looks like a header and ";k" like a comment. The explicit length 3
    // keeps the NUL inside the string.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"", "k"}, {"A]B", "k"}, {"A\nB", "k"}, {std::string("A\0B", 3), "k"},
        {"A", ""}, {"A", "k=v"}, {"A", "k\rx"}, {"A", "[B]"}, {"A", ";k"}};
    for (const auto& [section, key] : bad) {
        IniDocument document;
        const auto status = document.setValue(section, key, "v");
        EXPECT_FALSE(status) << "section \"" << section << "\" key \"" << key << "\"";
        EXPECT_FALSE(status.error.empty());
        // A refused edit must not leave a half-made section behind.
        EXPECT_EQ(document.text(), "");
    }
}

// Look-ups go through indexes; each edit keeps them in step with the lines.
TEST(IniDocument, LookUpsFollowEveryEdit)
{
    // The second [a] section is hidden by the first, so its z and x=5 must not show up in any
    // step, even after keys around them move or vanish.
    auto document = IniDocument::parse("[A]\nx=1\n; trailing\n\n[B]\ny=1\n[a]\nz=1\nx=5\n");
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::vector<std::tuple<const char*, const char*, std::optional<std::string>>> expected;
    };
    // The steps share one document and build on each other, so their order matters. A failed
    // ASSERT inside an edit only leaves that lambda; the look-ups after it still run.
    const Step steps[] = {
        {"parsed", [] {}, {{"A", "x", "1"}, {"a", "z", std::nullopt}, {"b", "Y", "1"}}},
        {"key inserted before the trailing lines", [&] { ASSERT_TRUE(document.setValue("A", "k", "2")); },
         {{"A", "k", "2"}, {"A", "x", "1"}, {"B", "y", "1"}}},
        {"second key inserted there", [&] { ASSERT_TRUE(document.setValue("a", "m", "3")); },
         {{"A", "k", "2"}, {"A", "m", "3"}, {"A", "x", "1"}}},
        {"value rewritten", [&] { ASSERT_TRUE(document.setValue("A", "X", "4")); },
         {{"A", "x", "4"}, {"A", "k", "2"}}},
        {"key removed", [&] { EXPECT_TRUE(document.removeKey("A", "k")); },
         {{"A", "k", std::nullopt}, {"A", "m", "3"}, {"A", "x", "4"}}},
        {"sections removed", [&] { EXPECT_TRUE(document.removeSection("a")); },
         {{"A", "x", std::nullopt}, {"A", "z", std::nullopt}, {"B", "y", "1"}}},
        {"section added", [&] { ASSERT_TRUE(document.setValue("A", "n", "6")); },
         {{"a", "N", "6"}, {"B", "y", "1"}}},
    };
    for (const Step& step : steps) {
        step.edit();
        // Parsing the text afresh gives a second opinion: if only the edited document answers
        // wrongly, its indexes are stale; if both do, the lines are wrong.
        const auto reparsed = IniDocument::parse(document.text());
        for (const auto& [section, key, value] : step.expected) {
            // Without a fallback argument the look-up gives an optional, which tells a missing key
            // from an empty value.
            EXPECT_EQ(document.value(section, key), value) << step.what << ": [" << section << "] " << key;
            EXPECT_EQ(reparsed.value(section, key), value) << step.what << ", reparsed: [" << section << "] " << key;
        }
    }
    // Removing "a" took out both sections of that name, so the later write had to start a new [A]
    // at the end, after [B].
    EXPECT_EQ(document.text(), "[B]\ny=1\n[A]\nn=6\n");
}

TEST(IniDocument, RemovesKeysAndEverySectionOfAName)
{
    auto document = IniDocument::parse("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nx=4\n");
    EXPECT_TRUE(document.removeKey("a", "X"));
    // The x=4 in the second [a] section does not count. Key removal looks at the first section of
    // the name only, whereas removeSection below takes out all of them.
    EXPECT_FALSE(document.removeKey("A", "x"));
    EXPECT_FALSE(document.removeKey("Missing", "x"));
    EXPECT_EQ(document.text(), "[A]\ny=2\n[B]\nz=3\n[a]\nx=4\n");
    EXPECT_TRUE(document.removeSection("A"));
    EXPECT_EQ(document.text(), "[B]\nz=3\n");
    EXPECT_FALSE(document.removeSection("A"));
}

// Values that hold line breaks or NUL must neither break the file nor add
// keys, and must read back as written.
TEST(IniDocument, EscapedValuesRoundTripAndInjectNothing)
{
    // Values that contain a line break or NUL need escaping, and so do plain values that already
    // start with the marker \@, or they would be decoded on reading. The same holds when blanks
    // precede the marker. A backslash followed by n without the marker stays two ordinary
    // characters.
    const std::vector<std::string> values{
        "line1\nline2",
        "x\r\n[Injected]\r\nkey=1",
        "cr\ronly",
        std::string("nul\0inside", 10),
        "\\@looks escaped",
        "\\@",
        " \\@x",
        "\t  \\@after blanks",
        "back\\slash\nand break",
        "C:\\plain\\path",
        "\\n is not a break here",
    };
    for (const auto& value : values) {
        IniDocument document;
        ASSERT_TRUE(document.setValue("A", "k", value));
        // A second key after the tested one reveals a value that spills into the next line or
        // swallows it.
        ASSERT_TRUE(document.setValue("A", "after", "1"));
        const auto reread = IniDocument::parse(document.text());
        EXPECT_EQ(reread.value("A", "k"), value);
        EXPECT_EQ(reread.sectionNames(), std::vector<std::string>{"A"});
        EXPECT_EQ(reread.keyNames("A"), (std::vector<std::string>{"k", "after"}));
        EXPECT_EQ(reread.text().find('\0'), std::string::npos);
    }
    // The stored form is the marker \@ followed by the value, with the break written as a
    // backslash and the letter n.
    EXPECT_EQ(encodeIniValue("a\nb"), "\\@a\\nb");
    EXPECT_EQ(encodeIniValue("C:\\x"), "C:\\x") << "plain values are stored literally";
}

class IniFileTest : public korvane::test::IsolatedTest {
protected:
    // The hook is global state. Clearing it here keeps a test that stops at a failed ASSERT from
    // making later saves fail.
    ~IniFileTest() override { setAtomicWriteFaultForTesting({}); }

    // Only builds the path. Tests that need the folder without a file in it create it themselves.
    fs::path file() const { return env.root() / "work" / "test.vok"; }

    // Directory order is unspecified, so comparing the result with a list is reliable only where
    // at most one entry is expected, as in the save tests.
    std::vector<fs::path> folderListing() const
    {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(file().parent_path()))
            names.push_back(entry.path().filename());
        return names;
    }
};

TEST_F(IniFileTest, PerKeyCallsWorkOnTheFileOnDisk)
{
    EXPECT_EQ(readIniString(file(), "A", "k", "dflt"), "dflt") << "missing file";
    fs::create_directories(file().parent_path());
    ASSERT_TRUE(writeIniString(file(), "Comm", "NodeID", "5"));
    ASSERT_TRUE(writeIniString(file(), "Comm", "Baudrate", "500"));
    ASSERT_TRUE(writeIniString(file(), "Modul", "AxesNum", "3"));
    // Different case must reach the existing section and key: NodeID goes from 5 to 6 in place,
    // with its old spelling and no second entry.
    ASSERT_TRUE(writeIniString(file(), "comm", "nodeid", "6"));
    EXPECT_EQ(readTextFile(file()), "[Comm]\r\nNodeID=6\r\nBaudrate=500\r\n[Modul]\r\nAxesNum=3\r\n");
    EXPECT_EQ(readIniString(file(), "COMM", "NODEID", "x"), "6");
    EXPECT_EQ(readIniSectionNames(file()), (std::vector<std::string>{"Comm", "Modul"}));
    EXPECT_EQ(readIniKeyNames(file(), "comm"), (std::vector<std::string>{"NodeID", "Baudrate"}));

    ASSERT_TRUE(deleteIniKey(file(), "Comm", "Baudrate"));
    ASSERT_TRUE(deleteIniSection(file(), "Modul"));
    EXPECT_EQ(readTextFile(file()), "[Comm]\r\nNodeID=6\r\n");
}

TEST_F(IniFileTest, DeletingFromAMissingFileCreatesNothing)
{
    // With the folder present, a file could be created, so its absence at the end shows that
    // deleting really wrote nothing.
    fs::create_directories(file().parent_path());
    EXPECT_TRUE(deleteIniKey(file(), "A", "k"));
    EXPECT_TRUE(deleteIniSection(file(), "A"));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(IniFileTest, ValuesAreNeverCut)
{
    fs::create_directories(file().parent_path());
    // Far longer than the fixed buffers often used for such reads, so a cut at any common buffer
    // size would show.
    const std::string longValue(200000, 'v');
    ASSERT_TRUE(writeIniString(file(), "A", "long", longValue));
    EXPECT_EQ(readIniString(file(), "A", "long", ""), longValue);
}

TEST_F(IniFileTest, SaveFailureAtAnyStepKeepsTheOldFileWhole)
{
    writeTextFile(file(), "[A]\nk=old\n");
    for (auto step : {AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write, AtomicWriteStep::Sync,
                      AtomicWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // The hook answers true for the chosen step alone, so the steps before it really run and
        // may leave a temporary file that has to be removed. The step is captured by value because
        // the hook is stored beyond this expression.
        setAtomicWriteFaultForTesting([step](AtomicWriteStep s) { return s == step; });

        IniDocument document;
        ASSERT_TRUE(document.load(file()));
        ASSERT_TRUE(document.setValue("A", "k", "new"));
        const auto status = document.save(file());
        EXPECT_FALSE(status);
        EXPECT_NE(status.error.find(file().string()), std::string::npos) << status.error;

        // The per-key call must fail in the same way as the explicit load, edit and save above.
        EXPECT_FALSE(writeIniString(file(), "A", "k", "new"));
        EXPECT_EQ(readTextFile(file()), "[A]\nk=old\n");
        EXPECT_EQ(folderListing(), std::vector<fs::path>{"test.vok"}) << "no temporary file left";
    }
    // The hook from the last round would still fail the rename. After clearing it, the same write
    // succeeds, which shows that the failures came from the hook and left nothing that blocks a
    // later save.
    setAtomicWriteFaultForTesting({});
    ASSERT_TRUE(writeIniString(file(), "A", "k", "new"));
    EXPECT_EQ(readTextFile(file()), "[A]\nk=new\n");
    EXPECT_EQ(folderListing(), std::vector<fs::path>{"test.vok"});
}

TEST_F(IniFileTest, SaveKeepsPermissionsAndFollowsLinks)
{
    // A save that renames a new file into place would, done naively, replace the link itself and
    // give the target default permissions. The link must survive, and the target must get the new
    // text while keeping mode 0640.
    const auto target = env.root() / "work" / "real.ini";
    writeTextFile(target, "[A]\nk=1\n");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, file());

    ASSERT_TRUE(writeIniString(file(), "A", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(readTextFile(target), "[A]\nk=2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, SaveIntoMissingFolderFailsClearly)
{
    IniDocument document;
    ASSERT_TRUE(document.setValue("A", "k", "v"));
    const auto status = document.save(env.root() / "no" / "such" / "folder" / "x.ini");
    EXPECT_FALSE(status);
    EXPECT_NE(status.error.find("x.ini"), std::string::npos) << status.error;
}

// The lines of a text, whatever its line ends.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
        start = end + 1;
    }
    return result;
}

// The texts are std::string, not char pointers as in the tables above, because some hold NUL
// bytes.
struct MalformedCase {
    const char* name;
    std::string content;
    std::string expectedK;  // value of [A] k, "dflt" when it cannot be found
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a GoogleTest test class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class IniMalformedTest : public korvane::test::IsolatedTest,
                         public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(IniMalformedTest, ReadsWithoutCrashAndKeepsTheRest)
{
    const auto& c = GetParam();
    const auto file = env.root() / "bad.ini";
    writeTextFile(file, c.content);
    EXPECT_EQ(readIniString(file, "A", "k", "dflt"), c.expectedK);

    // A write keeps every line it does not touch.
    ASSERT_TRUE(writeIniString(file, "Z", "added", "1"));
    EXPECT_EQ(readIniString(file, "Z", "added", ""), "1");
    const auto before = lines(c.content);
    const auto after = lines(readTextFile(file));
    // std::equal takes no end for the second range, so a shorter result would be read past its end
    // without this stop.
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

std::string binaryBlob()
{
    std::string s;
    // 131 is odd, so every run of 256 bytes holds each byte value once, NUL, line ends and
    // brackets included. The sequence starts 7, 138, 13 and is the same on every run.
    for (int i = 0; i < 4096; ++i)
        s += static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
}

// A header without its closing bracket still opens section A. "k==x=" splits at the first equals
// sign, which leaves "=x=" as the value. The length 13 keeps the NULs in the text and ends it
// right after the last three, without a final line end.
INSTANTIATE_TEST_SUITE_P(Malformed, IniMalformedTest, ::testing::Values(
    MalformedCase{"Binary", binaryBlob(), "dflt"},
    MalformedCase{"NulBytes", std::string("[A]\nk=a\0b\n\0\0\0\n", 13), std::string("a\0b", 3)},
    MalformedCase{"UnclosedHeader", "[A\nk=1\n", "1"},
    MalformedCase{"OnlyEquals", "[A]\n=\n==\nk==x=\n", "=x="},
    MalformedCase{"NoFinalLineEnd", "[A]\nk=last", "last"},
    MalformedCase{"BlankAndWhitespaceOnly", "\n\n   \t\n", "dflt"},
    MalformedCase{"MixedLineEnds", "[A]\r\nj=1\nk=2\r\n", "2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, NulInStoredValueReadsUpToTheEndOfTheLine)
{
    // A NUL that another program left in a value does not end the value early.
    writeTextFile(file(), std::string("[A]\nk=a\0b\n", 10));
    EXPECT_EQ(readIniString(file(), "A", "k", ""), std::string("a\0b", 3));
}

TEST_F(IniFileTest, UnreadableFilesGiveDefaultsAndAreNotOverwritten)
{
    fs::create_directories(file().parent_path());

    // Too large: refused without reading it (the file is sparse, so it costs nothing).
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the file is resized.
        std::ofstream(file()) << "[A]\nk=1\n";
        // One byte over the limit is the smallest size that must be refused.
        fs::resize_file(file(), kIniMaxFileSize + 1);
        IniDocument document;
        const auto status = document.load(file());
        EXPECT_FALSE(status);
        EXPECT_NE(status.error.find("larger"), std::string::npos) << status.error;
        EXPECT_EQ(readIniString(file(), "A", "k", "dflt"), "dflt");
        // A write begins with a read. If a refused read passed for an empty document here, the
        // save would replace the whole file with a single key.
        EXPECT_FALSE(writeIniString(file(), "A", "k", "2"));
        EXPECT_EQ(fs::file_size(file()), kIniMaxFileSize + 1);
        fs::remove(file());
    }
    // Not a regular file: a folder, and a FIFO that must not block the reader.
    const auto folder = env.root() / "work" / "folder.ini";
    fs::create_directories(folder);
    const auto fifo = env.root() / "work" / "fifo.ini";
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that opens it the plain way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {folder, fifo}) {
        IniDocument document;
        const auto status = document.load(path);
        EXPECT_FALSE(status) << path;
        EXPECT_NE(status.error.find(path.string()), std::string::npos) << status.error;
        EXPECT_EQ(readIniString(path, "A", "k", "dflt"), "dflt");
        EXPECT_FALSE(writeIniString(path, "A", "k", "1"));
    }
    // A save that renamed over the path would have turned the FIFO into a regular file, so the
    // types are checked as well as the return values.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(IniFileTest, FailedLoadLeavesTheDocumentAsItWas)
{
    auto document = IniDocument::parse("[A]\nk=1\n");
    // A folder cannot be loaded, and the failed attempt must not clear what was parsed before. A
    // missing file, by contrast, loads successfully and does replace the content.
    ASSERT_FALSE(document.load(env.root()));
    EXPECT_EQ(document.value("A", "k", ""), "1");
    ASSERT_TRUE(document.load(env.root() / "missing.ini"));
    EXPECT_EQ(document.text(), "") << "a missing file is an empty document";
}

} // namespace
