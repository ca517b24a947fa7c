// The sections subsystems install into the settings: where their keys stand
// in the file's one walk, in which order, and what removing one does.
#include <string>

#include <gtest/gtest.h>

#include "comm_keys.h"
#include "shell/core/file_sections.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/core/user_settings.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

// A subsystem with one path and one section of its own.
class NamedSection final : public FileSection {
public:
    // The path is built from the parameter, not from name_: members are initialised in the order
    // of declaration, and name_ comes after path. For "First" the path starts as "First.path".
    explicit NamedSection(const QString& name) : path(name + ".path"), name_(name) {}
    // The same walk serves both directions: writing the settings stores the member, reading them
    // fills it. The section is handed in by the caller, so this key joins one of the shell's own
    // sections.
    void walkPaths(SectionIo& io, const QString& section) override { io.text(section, name_ + "Path", path); }
    void walkOwnSections(SectionIo& io) override { io.text(name_, "Value", value); }

    QString path;
    QString value;

private:
    QString name_;
};

// A subsystem with a whole number in a section of its own.
class CountSection final : public FileSection {
public:
    void walkPaths(SectionIo&, const QString&) override {}
    // The last argument is the value taken when the key is missing or its text is no 32-bit
    // number, as the table in the last test shows.
    void walkOwnSections(SectionIo& io) override { io.integer("Counted", "Count", count, 0); }

    std::int32_t count = 0;
};

class FileSectionsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // The reset has to come first, because it removes every installed section; comm's keys
        // installed before it would be lost.
        resetProgramState();
        resetNeighbourServices();
        test::installCommKeys();
        shared().AppName = MakeAppName(1, 4);
    }
    void TearDown() override
    {
        // The sections are locals of the test body and no longer exist here. resetProgramState
        // drops the pointers to them, so the next test cannot walk them.
        resetNeighbourServices();
        resetProgramState();
    }

    std::string stored() const { return test::readTextFile(settingsFile().toStdString()); }
};

// A section's keys stand in two places: its path between BackupPath and LastNodeID, its own
// section at the end of the file. Both follow the order of installation.
TEST_F(FileSectionsTest, KeysStandAtTheirPlacesInTheOrderOfInstallation)
{
    NamedSection first("First");
    NamedSection second("Second");
    installFileSection(&first);
    installFileSection(&second);
    // A second entry for the same object would write its keys twice, and neither expected text
    // below would match.
    installFileSection(&first);   // once only
    first.value = "one";
    second.value = "two";
    ASSERT_TRUE(WriteSettings());
    const std::string text = stored();
    EXPECT_NE(text.find("BackupPath=\r\nFirstPath=First.path\r\nSecondPath=Second.path\r\nLastNodeID=0\r\n"),
              std::string::npos)
        << text;
    const std::string tail = "[First]\r\nValue=one\r\n[Second]\r\nValue=two\r\n";
    ASSERT_GE(text.size(), tail.size());
    // Comparing the end of the file also shows that nothing follows the last installed section.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Cleared so that the values after ReadSettings can only have come from the file.
    first.path.clear();
    first.value.clear();
    second.value.clear();
    ReadSettings();
    EXPECT_EQ(first.path, "First.path");
    EXPECT_EQ(first.value, "one");
    EXPECT_EQ(second.value, "two");
}

TEST_F(FileSectionsTest, RemovedSectionsAreNeitherReadNorWritten)
{
    NamedSection kept("Kept");
    NamedSection gone("Gone");
    installFileSection(&kept);
    installFileSection(&gone);
    removeFileSection(&gone);
    ASSERT_TRUE(WriteSettings());
    EXPECT_NE(stored().find("KeptPath=Kept.path"), std::string::npos);
    // One search covers the path key and the section, since both begin with the name "Gone".
    EXPECT_EQ(stored().find("Gone"), std::string::npos);

    // The file now contains a [Gone] section ahead of [Kept]. The read has to pass over it and
    // still find the section after it.
    test::writeTextFile(settingsFile().toStdString(), "[Gone]\r\nValue=read\r\n[Kept]\r\nValue=read\r\n");
    ReadSettings();
    EXPECT_EQ(kept.value, "read");
    EXPECT_TRUE(gone.value.isEmpty());

    resetProgramState();   // a process that has just started has none
    // The reset cleared the name as well, so it is set again before the settings are written.
    shared().AppName = MakeAppName(1, 4);
    ASSERT_TRUE(WriteSettings());
    EXPECT_EQ(stored().find("KeptPath"), std::string::npos);
}

TEST_F(FileSectionsTest, NumbersAreStoredAsTheSettingsStoreTheirOwn)
{
    CountSection counted;
    installFileSection(&counted);
    counted.count = -42;
    ASSERT_TRUE(WriteSettings());
    EXPECT_NE(stored().find("[Counted]\r\nCount=-42\r\n"), std::string::npos) << stored();
    counted.count = 0;
    ReadSettings();
    EXPECT_EQ(counted.count, -42);

    struct Case {
        const char* what;
        const char* text;
        std::int32_t read;
    };
    // 2147483648 is one above the largest 32-bit number; it gives the default 0 and is not clipped
    // to 2147483647.
    const Case cases[] = {
        {"missing", "", 0},
        {"empty", "[Counted]\r\nCount=\r\n", 0},
        {"beyond 32 bits", "[Counted]\r\nCount=2147483648\r\n", 0},
        {"a number", "[Counted]\r\nCount=7\r\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 99 occurs in no case, so a 0 afterwards shows that the read really stored the default.
        counted.count = 99;
        test::writeTextFile(settingsFile().toStdString(), c.text);
        ReadSettings();
        EXPECT_EQ(counted.count, c.read);
    }
    removeFileSection(&counted);
}

} // namespace
} // namespace korvane::shell
