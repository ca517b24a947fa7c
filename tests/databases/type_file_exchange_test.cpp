/*
 * Follows type records between the workspace, the type tables and the module's files, which are
 * read back as object 0x2000, sub 7 for motors and sub 6 for drives. A download first fetches
 * types the table lacks from the module's file, then builds a new file from the table, sends it,
 * and only then changes the type names on the axes. SendMotorFile and SendDriveFile ask for a file
 * even when no name changed, and fall back to 0 once it has gone through. Model, flags and tables
 * are shared by these steps, so each test sets the names and flags it depends on.
 */
#include "database_chain_fixture.h"
#include "golden_files.h"

#include "databases/type_file_exchange.h"
#include "platform/user/ini_file.h"
#include "shell/core/workspace_file.h"

#include <algorithm>

namespace korvane::test {
namespace {

using databases::TypeFileExchange;

class TypeFileExchangeTest : public DatabaseChainTest {};

TEST_F(TypeFileExchangeTest, DownloadOfAllParametersSendsBothFilesAndTheModuleGivesThemBack)
{
    shell::ModelData& m = shell::model();
    // The device starts with another motor on this axis, so the AM-2200 found there after the
    // download must have come from it.
    ASSERT_EQ(m.DeviceAxes[1].MotorType, "MT-3000");
    // Workspace axis 1 is read back below from object 0x2020 and axis 2 from 0x2030, both at sub
    // 3.
    m.WorkspaceAxes[0].MotorType = "MT-1500";
    m.WorkspaceAxes[1].MotorType = "AM-2200";
    m.WorkspaceAxes[2].MotorType = "mt-1500";
    shell::shared().SendDriveFile = 1;   // drive types unchanged, sent on request

    comm::DownloadAllParameters();

    EXPECT_TRUE(ui.messages().empty()) << messageTexts().join(" | ").toStdString();
    EXPECT_TRUE(errors().empty());
    // "mt-1500" differs from "MT-1500" as listed, so it gets a section of its own.
    QByteArray expected = goldenFile("NerxMot-MT-1500-AM-2200.ini");
    // Sections follow the order of the axes. The golden file holds MT-1500 and then AM-2200, so
    // the text before [AM-2200] is the whole first section; a copy of it under the new heading
    // goes to the end.
    const qsizetype second = expected.indexOf("[AM-2200]");
    expected += expected.left(second).replace("[MT-1500]", "[mt-1500]");
    EXPECT_EQ(QByteArray::fromStdString(odText(0x2000, 7).toStdString()), expected);
    EXPECT_EQ(QByteArray::fromStdString(odText(0x2000, 6).toStdString()), goldenFile("NerxDrv-NX-5-NX-10-NX-20.ini"));
    EXPECT_EQ(odText(0x2020, 3), "AM-2200");
    EXPECT_EQ(odText(0x2030, 3), "mt-1500");
    EXPECT_EQ(m.DeviceAxes[1].MotorType, "AM-2200");
    EXPECT_EQ(shell::shared().SendMotorFile, 0);
    EXPECT_EQ(shell::shared().SendDriveFile, 0);
    EXPECT_FALSE(QDir(workFolder()).exists()) << "the working copy and its folder are gone";
    // Without this check an empty list would pass the comparison below, as 0 starts equal 0 ends.
    ASSERT_FALSE(host.busyChanges.empty());
    EXPECT_EQ(std::count(host.busyChanges.begin(), host.busyChanges.end(), true),
              std::count(host.busyChanges.begin(), host.busyChanges.end(), false))
        << "the busy pointer ends as often as it starts";

    // The module keeps files and names through a reset.
    comm::SendNmtCommand(3);
    EXPECT_EQ(odText(0x2020, 3), "AM-2200");
    EXPECT_EQ(QByteArray::fromStdString(odText(0x2000, 7).toStdString()), expected);

    // Back from the module into a table that holds none of them.
    auto table = emptyTable(databases::motorSchema());
    // Works on a table of its own and not on motorDatabase(), which still has both motors and
    // serves as the reference for the values below.
    TypeFileExchange exchange(*table, workFolder(), shell::model(), shell::shared());
    ASSERT_TRUE(exchange.UploadNeeded({"AM-2200", "MT-1500", "AM-2200"}));
    ASSERT_EQ(table->records().size(), 2u) << "a repeated name is added once";
    for (const char* name : {"AM-2200", "MT-1500"}) {
        const auto back = table->find(name);
        ASSERT_TRUE(back.has_value()) << name;
        // Equal numbers show that the scaling into the file and back loses nothing for these two
        // motors.
        EXPECT_EQ(back->numbers, databases::motorDatabase().find(name)->numbers) << name;
        // The file carries numbers but no description, and a record taken from it is an editable
        // one, even where the seed of that name is protected.
        EXPECT_TRUE(back->modify);
        EXPECT_TRUE(back->description.isEmpty());
    }
}

TEST_F(TypeFileExchangeTest, ATypeNameWithAnApostropheGoesThroughEveryStep)
{
    // Appended to the module's own file so that the sections already there stay. M_max and inertia
    // are left out on purpose; the file sent back later has them as 0.
    const std::string deviceFile = odText(0x2000, 7).toStdString()
        + "[O'Brien 3]\r\nn_nom=2000\r\nI_nom=30\r\nM_nom=40\r\nkt=1250\r\nrespol=3\r\nmotres=2\r\nPfoc_s=45\r\n\r\n";
    setModuleFile(7, deviceFile);
    shell::model().WorkspaceAxes[1].MotorType = "O'Brien 3";

    comm::DownloadAllParameters();

    EXPECT_TRUE(ui.messages().empty()) << messageTexts().join(" | ").toStdString();
    // Looked up in lower case to show that the stored spelling, taken from the section heading, is
    // what comes back.
    const auto added = databases::motorDatabase().find("o'brien 3");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->type, "O'Brien 3");
    EXPECT_TRUE(added->modify);
    const auto& schema = databases::motorSchema();
    // The file holds kt in thousandths, so 1250 becomes 1.25. It has no motpol: that is motres
    // times respol, here 2 times 3, which gives 6. On the way out motres=2 is written again, not
    // motpol.
    EXPECT_EQ(added->number(schema, "kt"), 1.25);
    EXPECT_EQ(added->number(schema, "motpol"), 6.0);
    EXPECT_EQ(added->number(schema, "Pfoc_s"), 45.0);
    const QString sent = odText(0x2000, 7);
    EXPECT_TRUE(sent.contains("[O'Brien 3]\r\nn_nom=2000\r\nI_nom=30\r\nM_nom=40\r\nM_max=0\r\nkt=1250\r\ninertia=0\r\n"
                              "respol=3\r\nmotres=2\r\n"))
        << sent.toStdString();
    EXPECT_EQ(odText(0x2020, 3), "O'Brien 3");
    EXPECT_EQ(shell::shared().SendMotorFile, 0);
}

TEST_F(TypeFileExchangeTest, AFailedTransferKeepsTheNamesAndTheFlagForTheNextDownload)
{
    shell::SharedState& s = shell::shared();
    shell::model().WorkspaceAxes[1].MotorType = "MT-4500";
    s.SendMotorFile = 1;
    // The module refuses the motor file itself, so the download fails after the file has been
    // built from the table.
    setFault(0x2000, 7, {sim::vok::SdoFault::Kind::Abort, {}, 0x06060000});

    comm::DownloadAllParameters();

    const auto shown = ui.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "The Motor database could not be download (Be sure the VOK-Device is in the Pre-Operational-Mode)!");
    EXPECT_EQ(shown[0].title, "Download File");
    EXPECT_EQ(shown[0].icon, shell::MsgIcon::Information);
    // File and names stay together: with MT-4500 written now, the axis could name a type that the
    // module's file does not hold.
    EXPECT_EQ(odText(0x2020, 3), "MT-3000") << "the device keeps its old name";
    EXPECT_EQ(shell::model().DeviceAxes[1].MotorType, "MT-3000");
    EXPECT_EQ(s.SendMotorFile, 1);

    // Nothing but the fault and the old message is cleared. The second download has to work from
    // the workspace name and the flag that the failed one left as they were.
    clearFaults();
    ui.clear();
    comm::DownloadAllParameters();
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(odText(0x2020, 3), "MT-4500");
    EXPECT_EQ(s.SendMotorFile, 0);
    EXPECT_TRUE(odText(0x2000, 7).contains("[MT-4500]\r\nn_nom=4500\r\n"));
}

TEST_F(TypeFileExchangeTest, FailuresBeforeTheTransferSayWhatStoppedThem)
{
    shell::SharedState& s = shell::shared();
    // Kept from the start so that a case can append its section to the module's original file.
    const QString deviceFile = odText(0x2000, 7);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList messages;
    };
    // The cases run in this order on one module and one table, so Wide and Half stay in the table
    // after their turn. Each case therefore sets the axis to its own type, and the messages are
    // compared as a whole list, in order.
    const Case cases[] = {
        {"unreadable device file",
         [&] {
             // The motor table has no Ghost, so the module's file must be read first, and that
             // read is aborted. The transfer reports its failure and then the step that needed it
             // does, which makes two messages.
             shell::model().WorkspaceAxes[1].MotorType = "Ghost";
             setFault(0x2000, 7, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000020});
         },
         {"The Motor database could not be upload!", "Could not upload Motor file for actualize database!"}},
        {"a fraction beyond the module's range",
         [&] {
             // The value is a valid double, so the table takes it; the refusal comes when the file
             // is built.
             databases::TypeRecord wide;
             wide.type = "Wide";
             wide.numbers.resize(databases::motorSchema().numbers.size());
             wide.numbers[static_cast<std::size_t>(databases::motorSchema().numberIndex("Pfoc_n1"))] =
                 1.7976931348623157e308;   // "1e999" as typed or read
             ASSERT_TRUE(databases::motorDatabase().add(wide));
             shell::model().WorkspaceAxes[1].MotorType = "Wide";
         },
         {"Motortype Wide: the value of Pfoc_n1 does not fit the motor file!\rCould not download Motor Database!"}},
        {"a module file whose motpol is beyond any number",
         [&] {
             // Each factor fits a double but the product, 1e600, does not. The record is refused
             // as a whole, so Over must not appear in the table.
             setModuleFile(7, deviceFile.toStdString() + "[Over]\r\nrespol=1e300\r\nmotres=1e300\r\n\r\n");
             shell::model().WorkspaceAxes[1].MotorType = "Over";
         },
         {"The motor type Over could not be added to the database: motpol (motres times respol) is beyond the range "
          "of a number",
          "Could not upload Motor file for actualize database!"}},
        {"record that cannot be written",
         [&] {
             // The file holds motres and respol instead of motpol, and motres is motpol divided by
             // respol. With motpol 12 and respol Null there is no such quotient, so the build
             // stops.
             databases::TypeRecord half;
             half.type = "Half";
             half.numbers.resize(databases::motorSchema().numbers.size());
             half.numbers[static_cast<std::size_t>(databases::motorSchema().numberIndex("motpol"))] = 12.0;
             ASSERT_TRUE(databases::motorDatabase().add(half));
             shell::model().WorkspaceAxes[1].MotorType = "Half";
         },
         {"Motortype Half: respol is empty or 0 while motpol is set!\rCould not download Motor Database!"}},
    };
    for (const Case& c : cases) {
        ui.clear();
        clearFaults();
        // With the flag at 0, the changed name on the axis is what makes the motor file necessary.
        s.SendMotorFile = 0;
        c.arrange();
        // Read after arrange(), which may itself have replaced the module's file; the comparison
        // is to show what the download did.
        const QString fileBefore = odText(0x2000, 7);
        comm::DownloadAllParameters();
        EXPECT_EQ(messageTexts(), c.messages) << c.name;
        EXPECT_EQ(odText(0x2020, 3), "MT-3000") << c.name;
        EXPECT_EQ(odText(0x2000, 7), fileBefore) << c.name << ": nothing was sent";
        EXPECT_FALSE(databases::motorDatabase().contains("Ghost"));
        EXPECT_FALSE(databases::motorDatabase().contains("Over"));
        EXPECT_FALSE(QDir(workFolder()).exists()) << c.name;
    }
    // The ui is cleared at the start of each round, so this is the message of the last case, Half.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].title, "Motor Database download");
    EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Exclamation);
}

// Text in the table that is no number (left there by another program)
// stays out of the module's file, as an empty field does.
TEST_F(TypeFileExchangeTest, NoNumbersInTheTableReachTheModule)
{
    changeBehindTheProgram(databases::motorDatabase().file(),
                           "UPDATE VOK SET Pfoc_n1 = 'inf', Pfoc_M1 = '-Infinity', Pfoc_n2 = 'nan', Pfoc_s = 2.5 "
                           "WHERE Type = 'MT-1500'");
    shell::model().WorkspaceAxes[0].MotorType = "MT-1500";
    // Asks for the file even if MT-1500 is already the name on the device.
    shell::shared().SendMotorFile = 1;
    comm::DownloadAllParameters();
    EXPECT_TRUE(ui.messages().empty()) << messageTexts().join(" | ").toStdString();
    const QString sent = odText(0x2000, 7);
    // The blank line before Pfoc_s ends the keys above it. Pfoc_s follows at once, so the three
    // fields without a number left neither a key nor an empty value in between.
    EXPECT_TRUE(sent.contains("\r\n\r\nPfoc_s=2.5\r\n\r\n")) << sent.toStdString();
    for (const char* key : {"Pfoc_n1", "Pfoc_M1", "Pfoc_n2"})
        EXPECT_FALSE(sent.contains(key)) << key;
}

// A number beyond any double set in the table by another program (SQLite
// keeps it as an infinity) is too large for the module's files: the build
// is refused naming type and field, and the module keeps its file.
TEST_F(TypeFileExchangeTest, AnInfinityInTheTableRefusesTheBuildAndSendsNothing)
{
    struct Case {
        databases::TypeKind kind;
        const char* value;
    };
    // Both signs are tried because the table reads them as the largest double and its negative,
    // and either must be refused.
    const Case cases[] = {
        {databases::TypeKind::Motor, "9e999"},
        {databases::TypeKind::Motor, "-9e999"},
        {databases::TypeKind::Drive, "9e999"},
        {databases::TypeKind::Drive, "-9e999"},
    };
    shell::SharedState& s = shell::shared();
    for (const Case& c : cases) {
        const bool motor = c.kind == databases::TypeKind::Motor;
        databases::TypeDatabase& table = motor ? databases::motorDatabase() : databases::driveDatabase();
        const QString type = motor ? QStringLiteral("MT-1500") : QStringLiteral("NX-5");
        const QString field = motor ? QStringLiteral("n_nom") : QStringLiteral("I_max");
        const std::uint8_t fileSub = motor ? 7 : 6;
        SCOPED_TRACE((field + u'=' + QLatin1String(c.value)).toStdString());
        // The value stands in the statement without quotes, so SQLite parses it as a number and
        // stores an infinity, not text.
        changeBehindTheProgram(table.file(),
                               QStringLiteral("UPDATE VOK SET %1 = %2 WHERE Type = '%3'").arg(field, c.value, type));
        ui.clear();
        // Only the kind under test differs from the module.
        shell::AxisData& axis = shell::model().WorkspaceAxes[1];
        // Back to the names the device has: a motor or drive left from the round before would call
        // for its own file and could add a second message.
        axis.MotorType = shell::model().DeviceAxes[1].MotorType;
        axis.PowerSectionDriveType = shell::model().DeviceAxes[1].PowerSectionDriveType;
        s.SendMotorFile = 0;
        s.SendDriveFile = 0;
        if (motor) {
            axis.MotorType = type;
            s.SendMotorFile = 1;
        } else {
            axis.PowerSectionDriveType = type;
            s.SendDriveFile = 1;
        }
        // Taken before the download, so that an untouched file can be told from one sent again.
        const QString before = odText(0x2000, fileSub);
        chain->clearWire();

        comm::DownloadAllParameters();

        const QString noun = motor ? QStringLiteral("Motor") : QStringLiteral("Drive");
        // For the first case this is "Motortype MT-1500: the value of n_nom does not fit the motor
        // file!", then a carriage return and the general line, all in one message.
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("%1type %2: the value of %3 does not fit the %4 file!\r"
                                                             "Could not download %1 Database!")
                                                  .arg(noun, type, field, noun.toLower())});
        EXPECT_EQ(odText(0x2000, fileSub), before) << "nothing reached the module's file";
        // The flag goes back to 0 after a successful transfer and not before, so a refused build
        // is tried again at the next download.
        EXPECT_EQ(motor ? s.SendMotorFile : s.SendDriveFile, 1) << "still to be sent";
    }
}

// A type name of a workspace file may be of any length; a message quotes its start.
TEST_F(TypeFileExchangeTest, AMegabyteTypeNameFromAWorkspaceIsQuotedByItsStart)
{
    const QString workspace = QString::fromStdString((env.root() / "long.vok").string());
    // The program writes a complete workspace first and the test then changes one key in it, so
    // reading it back depends on nothing but the long name.
    ASSERT_TRUE(shell::WriteWorkspaceFile(workspace).ok);
    // 3 characters and 1048576 nines, 1048579 in all.
    const QString name = QStringLiteral("MT-") + QString(1 << 20, u'9');
    platform::IniDocument file;
    ASSERT_TRUE(file.load(workspace.toStdString()));
    ASSERT_TRUE(file.setValue("AxesSet2", "MotorType", name.toStdString()));
    ASSERT_TRUE(file.save(workspace.toStdString()));
    ASSERT_TRUE(shell::ReadWorkspaceFile(workspace).ok);
    ASSERT_EQ(shell::model().WorkspaceAxes[1].MotorType, name);

    // A record of that name that cannot be written, so the download stops with a message.
    databases::TypeRecord half;
    half.type = name;
    half.numbers.resize(databases::motorSchema().numbers.size());
    // The same gap as in Half above, motpol without respol: the build fails and has to quote the
    // name. As the record is in the table, no upload comes first.
    half.numbers[static_cast<std::size_t>(databases::motorSchema().numberIndex("motpol"))] = 12.0;
    ASSERT_TRUE(databases::motorDatabase().add(half));
    comm::DownloadAllParameters();
    // The quote keeps 40 characters, MT- and 37 nines, and puts an ellipsis behind them.
    EXPECT_EQ(messageTexts(), QStringList{"Motortype MT-" + QString(37, u'9') + QChar(0x2026)
                                          + ": respol is empty or 0 while motpol is set!\rCould not download Motor "
                                            "Database!"});
}

TEST_F(TypeFileExchangeTest, EmptyNamesAreLeftOutOfTheFile)
{
    TypeFileExchange exchange(databases::driveDatabase(), workFolder(), shell::model(), shell::shared());
    struct Case {
        QStringList types;
        const char* file;
    };
    // The section takes the spelling asked for, nx-5, while its values come from the record NX-5.
    // Currents stand in the file in tenths, so I_nom=50 means 5.
    const Case cases[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{"", "nx-5", ""}, "[nx-5]\r\nI_nom=50\r\nI_max=100\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // A known text in the module, so that an empty result proves an empty file was sent and
        // not that the transfer was skipped.
        setModuleFile(6, "before");
        chain->clearWire();
        EXPECT_TRUE(exchange.Download(c.types)) << c.file;
        EXPECT_EQ(odText(0x2000, 6), c.file);
    }
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(databases::driveDatabase().records().size(), 3u) << "nothing added for an empty name";
}

TEST_F(TypeFileExchangeTest, AnEditorTakesTheWorkspaceTypesItLacksFromTheDevice)
{
    // Gives the module a drive that the table lacks. The currents are in tenths: 400 becomes 40
    // and 805 becomes 80.5.
    setModuleFile(6, odText(0x2000, 6).toStdString() + "[NX-40]\r\nI_nom=400\r\nI_max=805\r\n\r\n");
    shell::ModelData& m = shell::model();
    // Two axes name the same missing type, as happens when axes share a power section.
    m.WorkspaceAxes[0].PowerSectionDriveType = "NX-40";
    m.WorkspaceAxes[2].PowerSectionDriveType = "NX-40";
    databases::TypeDatabase& drives = databases::driveDatabase();
    TypeFileExchange exchange(drives, workFolder(), shell::model(), shell::shared());

    shell::shared().DeviceProfile = 0;   // no module: nothing is asked
    // Empties the record of the traffic, so that the check below speaks of this one call.
    chain->clearWire();
    EXPECT_TRUE(exchange.ActualizeFromDevice());
    EXPECT_FALSE(drives.contains("NX-40"));
    EXPECT_TRUE(chain->wire().empty());

    // The same call with a module present now reads its file and fills the gap.
    shell::shared().DeviceProfile = 100;
    EXPECT_TRUE(exchange.ActualizeFromDevice());
    const auto added = drives.find("NX-40");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->numbers, (std::vector<std::optional<double>>{40.0, 80.5}));
    // Like a record the user adds, a fetched one goes behind those already stored.
    EXPECT_EQ(drives.records().back().type, "NX-40");
    EXPECT_TRUE(ui.messages().empty());

    // NX-40 is in the table by now, so NX-99 is the name that makes the module's file necessary
    // again, and the read of it fails.
    m.WorkspaceAxes[1].PowerSectionDriveType = "NX-99";
    setFault(0x2000, 6, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000020});
    EXPECT_FALSE(exchange.ActualizeFromDevice());
    EXPECT_EQ(messageTexts(),
              (QStringList{"The Drive database could not be upload!", "Could not upload Drive file for actualize database!"}));
    EXPECT_EQ(ui.messages()[1].title, "Drive upload");
}

} // namespace
} // namespace korvane::test
