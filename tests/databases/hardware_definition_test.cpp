/*
 * Checks the hardware definition without a device: an ini text is read into the object's fields,
 * limited and judged there, and written back to the same file. The tests share one path, tmp.ini
 * in the test's own folder, so a text must be written before it is read, and each write replaces
 * the one before. Reading accepts many odd values and leaves it to sendable() to judge them, but
 * refuses a date without a slash or a number beyond 32 bits. The last test adds the session, whose
 * type pickers also write to the workspace axes.
 */
#include "databases/hardware_definition.h"
#include "databases/hardware_definition_session.h"
#include "shell/core/program_state.h"
#include "support/test_environment.h"

namespace korvane::test {
namespace {

using databases::HardwareDefinition;

class HardwareDefinitionTest : public IsolatedTest {
protected:
    void SetUp() override { shell::resetProgramState(); }
    QString file() const { return QString::fromStdString((env.root() / "tmp.ini").string()); }
    void writeFile(const std::string& text) const { writeTextFile(env.root() / "tmp.ini", text); }
    // Reads into a fresh object, so that no field carries over from an earlier text. A failed read
    // is noted without leaving the function, as it has to return a value.
    HardwareDefinition readBack(const std::string& text)
    {
        writeFile(text);
        HardwareDefinition d;
        QString error;
        EXPECT_TRUE(d.read(file(), &error)) << error.toStdString();
        return d;
    }
};

// Brings the special forms together: a negative node number, an empty drive2, no third drive or
// motor, a quote inside a type name, and a section the definition has no field for.
const char* const kModuleFile =
    "[Common]\r\nhwcode=2\r\ndate=7/2003\r\ncustomer=ACME\r\nserienr=S-17\r\n\r\n"
    "[Can]\r\nnode_id=-12\r\nnode_br=4\r\n\r\n"
    "[Nerx]\r\naxes=2\r\ndrive1=NX-5\r\ndrive2=\r\nmotor1=MT-1500\r\nmotor2=O'Brien 3\r\n\r\n"
    "[Factory]\r\ncalibration=0.9981\r\n";

TEST_F(HardwareDefinitionTest, ReadsTheModuleFile)
{
    const HardwareDefinition d = readBack(kModuleFile);
    EXPECT_EQ(d.ModuleCode, 2);
    EXPECT_EQ(d.WeekOfYear, 7);
    EXPECT_EQ(d.Year, 2003);
    EXPECT_EQ(d.DateText, "7/2003");
    EXPECT_EQ(d.Customer, "ACME");
    EXPECT_EQ(d.SeriesNumber, "S-17");
    // The sign is dropped on reading: node_id=-12 gives node 12.
    EXPECT_EQ(d.DefNodeId, 12);
    EXPECT_EQ(d.BaudIndex, 4);
    EXPECT_EQ(d.AxesCount, 2);
    // drive2 is present but empty and drive3 is missing; both read as an empty text, which the
    // window shows as "Changeable".
    EXPECT_EQ(d.DefDriveTypes, (std::array<QString, 3>{"NX-5", "", ""}));
    EXPECT_EQ(d.DefMotorTypes, (std::array<QString, 3>{"MT-1500", "O'Brien 3", ""}));
    EXPECT_TRUE(d.sendable());
    EXPECT_EQ(d.boxText(4), "12");
    EXPECT_EQ(databases::definedTypeText(d.DefDriveTypes[1]), "Changeable");
    EXPECT_EQ(databases::definedTypeText(d.DefDriveTypes[0]), "NX-5");
}

TEST_F(HardwareDefinitionTest, MissingAndOddValues)
{
    struct Case {
        const char* text;
        std::int32_t module, week, year, node, baud, axes;
        bool sendable;
    };
    // A missing hwcode reads as -99, an empty one as 0. In the second text week "x" becomes 0 and
    // blocks sending; the third has week 7 and passes, even with node 0 and module code 7. In the
    // fourth, rate 9 and four axes are read as they stand, yet cannot be sent. The fifth sits at
    // the upper ends of week, node and axes (52, 127, 3) and can.
    const Case cases[] = {
        {"[Can]\r\nnode_br=2\r\n", -99, 0, 0, 0, 2, 0, false},
        {"[Common]\r\nhwcode=\r\ndate=x/2003\r\n[Can]\r\nnode_id=0\r\nnode_br=2\r\n[Nerx]\r\naxes=1\r\n", 0, 0, 2003, 0, 2, 1, false},
        {"[Common]\r\nhwcode=7\r\ndate=7/2003\r\n[Can]\r\nnode_id=0\r\nnode_br=2\r\n[Nerx]\r\naxes=1\r\n", 7, 7, 2003, 0, 2, 1, true},
        {"[Common]\r\nhwcode=1\r\ndate=7/2003\r\n[Can]\r\nnode_id=5\r\nnode_br=9\r\n[Nerx]\r\naxes=4\r\n", 1, 7, 2003, 5, 9, 4, false},
        {"[Common]\r\nhwcode=1\r\ndate=52/2010\r\n[Can]\r\nnode_id=-127\r\nnode_br=0\r\n[Nerx]\r\naxes=3\r\n", 1, 52, 2010, 127, 0, 3, true},
        // Texts that are no numbers read as 0, as any other.
        {"[Common]\r\nhwcode=nan\r\ndate=inf/NaN\r\n[Can]\r\nnode_id=-inf\r\nnode_br=Infinity\r\n[Nerx]\r\naxes=nan\r\n", 0, 0, 0,
         0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const HardwareDefinition d = readBack(c.text);
        EXPECT_EQ(d.ModuleCode, c.module) << c.text;
        EXPECT_EQ(d.WeekOfYear, c.week) << c.text;
        EXPECT_EQ(d.Year, c.year) << c.text;
        EXPECT_EQ(d.DefNodeId, c.node) << c.text;
        EXPECT_EQ(d.BaudIndex, c.baud) << c.text;
        EXPECT_EQ(d.AxesCount, c.axes) << c.text;
        EXPECT_EQ(d.sendable(), c.sendable) << c.text;
    }
    // A value too large for its field is refused, however large: 1e999 and
    // "&H" beyond 32 bits as 1e12 (1e999 was read as code 0, "Nerx on PC").
    for (const char* bad : {"[Common]\r\ndate=2003\r\n", "[Can]\r\nnode_id=1e12\r\n", "[Common]\r\nhwcode=1e999\r\n",
                            "[Common]\r\nhwcode=-1e999\r\n", "[Common]\r\nhwcode=&H100000000\r\n",
                            "[Common]\r\ndate=7/1e999\r\n", "[Nerx]\r\naxes=1e999\r\n"}) {
        // The first text has no slash in its date; in the others one number goes past 32 bits.
        // &H100000000 is 2 to the power of 32, one more than 32 bits can hold.
        writeFile(bad);
        HardwareDefinition d;
        // None of the texts has a customer key, so a read that filled the fields as it went along
        // could empty this one.
        d.Customer = "kept";
        QString error;
        EXPECT_FALSE(d.read(file(), &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(d.Customer, "kept") << "a failed read changes nothing";
    }
}

// A refusal quotes only the start of the file's text and names the key.
TEST_F(HardwareDefinitionTest, ARefusalOfAMegabyteValueIsShort)
{
    // 1 << 20 gives 1,048,576 digits, so the numeric keys fail on their range, and the date
    // without a slash on its form.
    const std::string megabyte(1 << 20, '7');
    struct Case {
        std::string text;
        QString error;
    };
    // The quoted start is 40 characters long: the 4 of "2003" plus 36 sevens, then an ellipsis.
    // The range errors quote no value at all.
    const Case cases[] = {
        {"[Common]\r\ndate=2003" + megabyte + "\r\n",
         "the date \"2003" + QString(36, u'7') + QChar(0x2026) + "\" has no \"/\""},
        {"[Common]\r\ndate=7/" + megabyte + "\r\n", "the value of date does not fit 32 bits"},
        {"[Can]\r\nnode_br=" + megabyte + "\r\n", "the value of node_br does not fit 32 bits"},
        {"[Nerx]\r\naxes=-" + megabyte + "\r\n", "the value of axes does not fit 32 bits"},
        {"[Common]\r\nhwcode=" + megabyte + "\r\n", "the value of hwcode does not fit 32 bits"},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters, or a failure would print the whole megabyte.
        SCOPED_TRACE(c.text.substr(0, 20));
        writeFile(c.text);
        HardwareDefinition d;
        QString error;
        EXPECT_FALSE(d.read(file(), &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(HardwareDefinitionTest, WritingChangesOnlyItsKeys)
{
    HardwareDefinition d = readBack(kModuleFile);
    // The outer blanks go when the file is written, so the line expected below is "customer=New
    // customer".
    d.Customer = "  New customer  ";
    d.DefNodeId = 9;
    d.WeekOfYear = 23;
    d.Year = 2026;
    // A cleared type is written as an empty key and not left out; motor3, absent from the sample,
    // is added.
    d.DefDriveTypes[0].clear();
    d.DefMotorTypes[2] = "MT-4500";
    QString error;
    ASSERT_TRUE(d.write(file(), &error)) << error.toStdString();
    // write() builds the date from week and year and stores it in DateText too, which still held
    // "7/2003" from the reading.
    EXPECT_EQ(d.DateText, "23/2026");

    const std::string written = readTextFile(env.root() / "tmp.ini");
    for (const char* line : {"customer=New customer\r\n", "node_id=-9\r\n", "date=23/2026\r\n", "drive1=\r\n",
                             "motor3=MT-4500\r\n", "[Factory]\r\ncalibration=0.9981\r\n", "hwcode=2\r\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;

    // Node 0 is written without a sign and reads back as 0.
    d.DefNodeId = 0;
    ASSERT_TRUE(d.write(file(), &error));
    EXPECT_NE(readTextFile(env.root() / "tmp.ini").find("node_id=0\r\n"), std::string::npos);
    EXPECT_EQ(readBack(readTextFile(env.root() / "tmp.ini")).DefNodeId, 0);
}

TEST_F(HardwareDefinitionTest, BoxRules)
{
    const QDate today(2026, 3, 5);   // week 10
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    };
    // Box 0 is the week (1 to 52), box 1 the year (1900 to 3000) and box 4 the node (1 to 127); a
    // number outside goes to the nearest limit. Text that is no number gives 1 for week and node.
    // Left empty, week and year come from the given date and the node becomes 1. A fraction is
    // rounded, 7.5 to 8. Boxes 2 and 3 keep their text, outer blanks included.
    const Case cases[] = {
        {0, "", "10"},   {0, "60", "52"},    {0, "0", "1"},     {0, "7.5", "8"},  {0, "x", "1"},
        {1, "", "2026"}, {1, "1800", "1900"}, {1, "4000", "3000"}, {1, "2003", "2003"},
        {4, "", "1"},    {4, "200", "127"},  {4, "abc", "1"},   {4, "12", "12"},
        {2, " ACME ", " ACME "}, {3, "S 1", "S 1"},
    };
    for (const Case& c : cases) {
        HardwareDefinition d;
        d.commitBox(c.box, c.typed, today);
        EXPECT_EQ(d.boxText(c.box), c.shown) << c.box << " '" << c.typed << "'";
    }
    HardwareDefinition empty;
    for (int box : {0, 1, 4})
        EXPECT_EQ(empty.boxText(box), "") << "0 shows an empty box";
}

TEST_F(HardwareDefinitionTest, NerxOnPcCanOnlyBeChosenWhileNoTypeIsSet)
{
    struct Case {
        std::int32_t stored;
        std::int32_t chosen;
        std::int32_t result;
    };
    // -99 and 7, a code outside the list, count as no type set, so 0 may still be chosen. From 1
    // the choice of 0 is ignored while -2 is taken. Once the code is 0 it stays, which is why the
    // list is then disabled.
    const Case cases[] = {
        {-99, 0, 0}, {-99, 2, 2}, {1, 0, 1}, {1, -2, -2}, {7, 0, 0}, {7, 1, 1}, {0, 2, 0},
    };
    for (const Case& c : cases) {
        HardwareDefinition d;
        d.ModuleCode = c.stored;
        d.chooseModule(c.chosen);
        EXPECT_EQ(d.ModuleCode, c.result) << c.stored << " " << c.chosen;
        EXPECT_EQ(d.moduleListEnabled(), c.result != 0);
    }
    HardwareDefinition d;
    d.ModuleCode = 7;
    // A code can be stored without having a list entry; the index is then -1, which must not be
    // used on moduleTypeEntries().
    EXPECT_EQ(d.moduleEntryIndex(), -1);
    d.ModuleCode = 1;
    EXPECT_EQ(databases::moduleTypeEntries()[static_cast<std::size_t>(d.moduleEntryIndex())].text, "Ners ");
}

TEST_F(HardwareDefinitionTest, TypePickersReachTheWorkspaceAxesAtOnce)
{
    shell::ModelData& m = shell::model();
    // The device's types are what clearing falls back to. The workspace starts with a different
    // drive type, so a pick or a clear that did not reach it would show.
    m.DeviceAxes[1].PowerSectionDriveType = "NX-10";
    m.DeviceAxes[1].MotorType = "MT-3000";
    m.WorkspaceAxes[1].PowerSectionDriveType = "other";
    // No Load is needed: the pickers work on the session's definition and on the model handed in
    // here.
    databases::HardwareDefinitionSession session(QString::fromStdString((env.root() / "hw").string()),
                                                 comm::nodeList(), shell::model(), shell::shared());
    const HardwareDefinition& d = session.definition;
    session.pickDriveType(1, "NX-20");
    EXPECT_EQ(d.DefDriveTypes[1], "NX-20");
    EXPECT_EQ(m.WorkspaceAxes[1].PowerSectionDriveType, "NX-20");
    session.pickMotorType(1, "MT-9");
    EXPECT_EQ(d.DefMotorTypes[1], "MT-9");
    EXPECT_EQ(m.WorkspaceAxes[1].MotorType, "MT-9");
    session.clearDriveType(1);
    session.clearMotorType(1);
    EXPECT_EQ(d.DefDriveTypes[1], "");
    EXPECT_EQ(m.WorkspaceAxes[1].PowerSectionDriveType, "NX-10") << "the type the device reported";
    EXPECT_EQ(m.WorkspaceAxes[1].MotorType, "MT-3000");
    // Picking and clearing write to the workspace axes directly and leave both of these flags
    // untouched.
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
    EXPECT_EQ(shell::shared().SendDriveFile, 0);
}

} // namespace
} // namespace korvane::test
