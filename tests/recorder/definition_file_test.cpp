/*
 * Checks how definition files are written, read, appended to and refused, with the results
 * compared in RecMsgDefs, in the bytes on disk and in the messages shown. A file is a header with
 * title and version, an empty line, and then per definition a line with identifier, name and value
 * count, its value lines and a closing empty line. Loading checks title, version, structure and
 * limits, and a refused file leaves the program's list as it was. Many tests therefore put a known
 * definition there first and look whether it was replaced or kept. Numbers out of range are partly
 * corrected and partly treated as a broken file.
 */
#include "recorder_fixture.h"

#include "recorder/definition_file.h"

namespace korvane::test {
namespace {

using namespace recorder;

class DefinitionFileTest : public IsolatedTest, public RecorderFixture {
protected:
    DefinitionFileTest() : RecorderFixture(env) {}

    // The macro has to expand to a string literal, because it is joined with the slash at compile
    // time.
    static QString golden(const char* name) { return QStringLiteral(KORVANE_RECORDER_GOLDEN "/") + name; }

    // Has to agree field by field with drive_status.mdf, which is compared both as bytes after
    // saving and as values after loading. A change here needs the same change in that file. The
    // identifier 384 is 0x180.
    static RecMsgDef driveStatus()
    {
        RecMsgDef def{384, QStringLiteral("Drive status"), {}};
        RecMsgValue speed = variable(QStringLiteral("Speed"), 0, 15, true, 2, QStringLiteral("rpm"));
        speed.Scale = 3000;
        speed.GraphMode = 2;
        speed.TraceNo = 1;
        speed.TriggerLevel = 500;
        speed.TriggerEdge = TriggerRise;
        RecMsgValue ready = variable(QStringLiteral("Ready"), 16, 16);
        ready.Scale = 1;
        ready.GraphMode = 1;
        def.Values = {speed, ready};
        return def;
    }

    // A file of the given header version with one definition of one value;
    // the value line has the trace offset (12 fields) or not (11).
    QString versionFile(const char* version, bool withOffset)
    {
        // The offset is the sixth field, between the factor 1.5 and the unit. Without it, the unit
        // and the fields behind it move one place forward, so reading with the wrong layout would
        // take the wrong fields.
        const QByteArray valueLine = withOffset ? "\"v\",0,7,0,1.5,-3,\"V\",10,1,2,4,1\r\n"
                                                : "\"v\",0,7,0,1.5,\"V\",10,1,2,4,1\r\n";
        const QString file = path(QStringLiteral("version.mdf"));
        // The version is passed as three numbers separated by commas, just as they stand in the
        // header. Each call overwrites the same file, so a test has to load it before asking for
        // another version.
        writeBytes(file, "\"Korvanemdf\"," + QByteArray(version) + "\r\n\r\n7,\"m\",1\r\n" + valueLine + "\r\n");
        return file;
    }
};

TEST_F(DefinitionFileTest, SavedFileMatchesTheGoldenFileAndReadsBack)
{
    state().definitions.RecMsgDefs = {driveStatus()};
    const QString file = path(QStringLiteral("drive.mdf"));
    // The three flags ask for messages, for appending instead of overwriting, and for RecMsgDefs
    // as the source instead of EditDefs.
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, true, false, true), 0);
    EXPECT_EQ(readBytes(file), readBytes(golden("drive_status.mdf")));

    // Emptied first, so that what is compared below can only come from the file.
    state().definitions.RecMsgDefs.clear();
    ASSERT_EQ(LoadDefinitionFile(state().definitions, golden("drive_status.mdf"), true, true), DefinitionsRead);
    ASSERT_EQ(state().definitions.RecMsgDefs.size(), 1u);
    EXPECT_EQ(state().definitions.RecMsgDefs[0], driveStatus());
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(DefinitionFileTest, RoundTripKeepsEveryFieldExactly)
{
    RecMsgDef a{0x7FF, QStringLiteral("All, with commas"), {}};
    // The commas in the names lie inside quotes and must not split the fields. The unit has a
    // letter beyond ASCII, which has to survive the encoding of the file.
    RecMsgValue odd = variable(QStringLiteral("Odd, value"), 3, 60, true, 0.1, QStringLiteral("m/s\u00b2"));
    // Comparison is exact, so the file needs enough digits to give back the same double. This
    // number has 17 significant digits, and 0.1 above has no exact binary form.
    odd.Offset = -12.345678901234567;
    odd.Scale = 1e20;
    odd.GraphMode = 2;
    odd.TraceNo = 4;
    odd.TriggerLevel = -2.5e-7;
    odd.TriggerEdge = TriggerFall;
    a.Values = {odd, variable(QStringLiteral("b"), 0, 0)};
    // The largest identifier, an empty name and no values: its line has the count 0 and is
    // followed directly by the closing empty line.
    RecMsgDef empty{0x1FFFFFFF, QString(), {}};
    state().definitions.RecMsgDefs = {a, empty, driveStatus()};

    const QString file = path(QStringLiteral("round.mdf"));
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, false, true), 0);
    const RecMsgDefList saved = state().definitions.RecMsgDefs;
    state().definitions.RecMsgDefs.clear();
    ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
    EXPECT_EQ(state().definitions.RecMsgDefs, saved);
}

TEST_F(DefinitionFileTest, QuotesInTextsDoNotBreakTheFile)
{
    // A double quote delimits texts in the file, so saving replaces it with an apostrophe. The
    // change is permanent: say "hi" comes back as say 'hi'.
    RecMsgDef def{1, QStringLiteral("say \"hi\""), {variable(QStringLiteral("a\"b"), 0, 1)}};
    state().definitions.RecMsgDefs = {def};
    const QString file = path(QStringLiteral("quotes.mdf"));
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, false, true), 0);
    ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
    ASSERT_EQ(state().definitions.RecMsgDefs.size(), 1u);
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Name, QStringLiteral("say 'hi'"));
    ASSERT_EQ(state().definitions.RecMsgDefs[0].Values.size(), 1u);
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Values[0].Name, QStringLiteral("a'b"));
}

TEST_F(DefinitionFileTest, VersionRuleDecidesTheValueLineAndNewerFilesAreRefused)
{
    struct Case {
        const char* version;
        bool withOffset;
        std::int32_t result;
        const char* message;   // part of the message shown, "" for none
    };
    // Value lines have an offset from version 1,4,4 on; 1,4,3 and older have none. The parts are
    // compared as numbers: 10 is above 4, although it would sort before it as text. 1,4,10 is the
    // newest version accepted and also the one that saving writes. In the message, the second and
    // third parts have two digits, so 1,5,0 becomes 1.05.00.
    const Case cases[] = {
        {"1,4,3", false, DefinitionsRead, ""},
        {"1,3,9", false, DefinitionsRead, ""},
        {"0,9,0", false, DefinitionsRead, ""},
        {"1,4,4", true, DefinitionsRead, ""},
        {"1,4,10", true, DefinitionsRead, ""},
        {"1,4,11", true, DefinitionFileTooNew, " needs Version 1.04.11 of Korvane !"},
        {"1,5,0", true, DefinitionFileTooNew, " needs Version 1.05.00 of Korvane !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ui.clear();
        // Loading must replace this definition when the file is accepted and keep it when it is
        // refused.
        state().definitions.RecMsgDefs = {driveStatus()};
        const QString file = versionFile(c.version, c.withOffset);
        EXPECT_EQ(LoadDefinitionFile(state().definitions, file, true, true), c.result);
        if (c.result != DefinitionsRead) {
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The file:\r") + file + QString::fromLatin1(c.message));
            EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Load error"));
            EXPECT_EQ(state().definitions.RecMsgDefs, RecMsgDefList{driveStatus()}) << "a refused file changes nothing";
            continue;
        }
        EXPECT_TRUE(ui.messages().empty());
        ASSERT_EQ(state().definitions.RecMsgDefs.size(), 1u);
        ASSERT_EQ(state().definitions.RecMsgDefs[0].Values.size(), 1u);
        const RecMsgValue& v = state().definitions.RecMsgDefs[0].Values[0];
        EXPECT_EQ(v.Factor, 1.5);
        // A file without the field gets the offset 0, and the unit and scale checked next show
        // that the later fields were still read from their right places.
        EXPECT_EQ(v.Offset, c.withOffset ? -3.0 : 0.0);
        EXPECT_EQ(v.Unit, QStringLiteral("V"));
        EXPECT_EQ(v.Scale, 10.0);
        EXPECT_EQ(v.TriggerLevel, 4.0);
        EXPECT_EQ(v.TriggerEdge, 1);
    }
}

TEST_F(DefinitionFileTest, HostileAndBrokenFilesAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        QByteArray content;
        std::int32_t result;
    };
    // Header and value line are both correct by themselves, so a case built from them fails only
    // through the one thing its name describes.
    const QByteArray header = "\"Korvanemdf\",1,4,10\r\n\r\n";
    const QByteArray value = "\"v\",0,7,0,1,0,\"\",1,1,0,0,0\r\n";
    // The title decides first: a wrong one, even if only in upper and lower case, gives
    // NotADefinitionFile, and everything behind a right one gives DefinitionFileBroken. The number
    // of value lines must match the count exactly, in both directions. An empty file exists and is
    // therefore broken, not missing.
    const Case cases[] = {
        {"no final empty line", header + "5,\"m\",1\r\n" + value, DefinitionFileBroken},
        {"one empty line too many", header + "5,\"m\",1\r\n" + value + "\r\n\r\n", DefinitionFileBroken},
        {"more value lines than counted", header + "5,\"m\",1\r\n" + value + value + "\r\n", DefinitionFileBroken},
        {"a value line where none is counted", header + "5,\"m\",0\r\n" + value + "\r\n", DefinitionFileBroken},
        {"no empty line after the header", "\"Korvanemdf\",1,4,10\r\n5,\"m\",0\r\n\r\n", DefinitionFileBroken},
        {"huge value count", header + "5,\"m\",2000000000\r\n" + value + "\r\n", DefinitionFileBroken},
        {"negative value count", header + "5,\"m\",-1\r\n\r\n", DefinitionFileBroken},
        {"bit number beyond a byte", header + "5,\"m\",1\r\n\"v\",300,7,0,1,0,\"\",1,1,0,0,0\r\n\r\n",
         DefinitionFileBroken},
        {"truncated header", "\"Korvanemdf\",1,4", DefinitionFileBroken},
        {"empty file", "", DefinitionFileBroken},
        {"title in another case", "\"KorvaneMDF\",1,4,10\r\n\r\n", NotADefinitionFile},
        {"another program's file", "\"Textfile\",1,0,0\r\n\r\n", NotADefinitionFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        state().definitions.RecMsgDefs = {driveStatus()};
        const QString file = path(QStringLiteral("hostile.mdf"));
        writeBytes(file, c.content);
        EXPECT_EQ(LoadDefinitionFile(state().definitions, file, true, true), c.result);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Load error"));
        EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Critical);
        // A foreign title gets its own text, which goes on to name the program; the other cases
        // share one message for bad files.
        const QString expected = c.result == NotADefinitionFile
            ? QStringLiteral(" is not a correct mdf-file!\rIt is a File from ")
            : QStringLiteral("\r has a bad format or doesn't exist!");
        EXPECT_TRUE(ui.messages()[0].text.contains(expected)) << ui.messages()[0].text.toStdString();
        EXPECT_EQ(state().definitions.RecMsgDefs, RecMsgDefList{driveStatus()}) << "the program's list stays";
    }

    // A missing file has a result and a message of its own, and the same call with messages off
    // returns the same result silently.
    ui.clear();
    EXPECT_EQ(LoadDefinitionFile(state().definitions, path(QStringLiteral("none.mdf")), true, true), DefinitionFileMissing);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The file:\r") + path(QStringLiteral("none.mdf"))
                                         + QStringLiteral(" does not exist!"));
    ui.clear();
    EXPECT_EQ(LoadDefinitionFile(state().definitions, path(QStringLiteral("none.mdf")), false, true), DefinitionFileMissing);
    EXPECT_TRUE(ui.messages().empty()) << "no message unless asked";
}

// Files a fuzzer of the loader met: what they would cost is bounded by what
// one message carries and what the editor keeps, and beyond it they are
// refused as broken.
TEST_F(DefinitionFileTest, FilesBeyondWhatMessagesCarryAreRefused)
{
    const QByteArray header = "\"Korvanemdf\",1,4,10\r\n\r\n";
    const QByteArray value = "\"\",0,0,0,0,0,\"\",0,0,0,0,0\r\n";
    // Builds a complete definition whose count matches its value lines, so that nothing but the
    // limits can make it fail.
    auto definition = [&](int values) {
        return "5,\"m\"," + QByteArray::number(values) + "\r\n" + value.repeated(values) + "\r\n";
    };
    // The small limits are 4 definitions, 3 values in one message and 5 values in all, which
    // allows testing the total without a huge file.
    const DefinitionFileLimits scaled{4, 3, 5};
    struct Case {
        const char* what;
        QByteArray body;
        DefinitionFileLimits limits;
        std::int32_t result;
    };
    // Empty braces mean the default limits. With the scaled ones, 3 + 2 values reach the total of
    // 5 and are read, while 3 + 3 exceed it although neither message has more than 3. Four values
    // in one message stay within the total but exceed the limit per message, and five definitions
    // of one value reach the total but exceed the 4 definitions.
    const Case cases[] = {
        {"as many values as a message has bit fields", definition(kMessageBitFields), {}, DefinitionsRead},
        {"one value more than a message has bit fields", definition(kMessageBitFields + 1), {}, DefinitionFileBroken},
        {"as many definitions as the editor keeps", QByteArray("1,\"\",0\r\n\r\n").repeated(kMaxDefinitions), {},
         DefinitionsRead},
        {"one definition more", QByteArray("1,\"\",0\r\n\r\n").repeated(kMaxDefinitions + 1), {},
         DefinitionFileBroken},
        {"a count far beyond the file", "5,\"m\",2080\r\n" + value + "\r\n", {}, DefinitionFileBroken},
        {"scaled: values in all at the bound", definition(3) + definition(2), scaled, DefinitionsRead},
        {"scaled: values in all beyond the bound", definition(3) + definition(3), scaled, DefinitionFileBroken},
        {"scaled: values of one message beyond the bound", definition(4), scaled, DefinitionFileBroken},
        {"scaled: definitions beyond the bound", definition(1).repeated(5), scaled, DefinitionFileBroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        state().definitions.RecMsgDefs = {driveStatus()};
        const QString file = path(QStringLiteral("bounds.mdf"));
        writeBytes(file, header + c.body);
        EXPECT_EQ(LoadDefinitionFile(state().definitions, file, true, true, c.limits), c.result);
        if (c.result == DefinitionsRead) {
            EXPECT_TRUE(ui.messages().empty());
            // Loading with the fourth argument true fills both lists, so the editor's copy matches
            // the program's list.
            EXPECT_EQ(state().definitions.RecMsgDefs, state().definitions.EditDefs);
            continue;
        }
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The file:\r") + file
                                             + QStringLiteral("\r has a bad format or doesn't exist!"));
        EXPECT_EQ(state().definitions.RecMsgDefs, RecMsgDefList{driveStatus()}) << "the program's list stays";
    }
}

// A foreign title of plain printable ASCII names the program it comes from
// and is quoted, cut when long; any other title (a binary file, text with
// control characters or letters beyond ASCII) is not quoted at all.
TEST_F(DefinitionFileTest, MessageQuotesOnlyAPlainForeignTitle)
{
    // Far longer than the limit, so the message must cut it to kMaxTextLength letters and mark the
    // cut with three dots.
    const QByteArray longTitle = QByteArray("T").repeated(20000);
    const QString from = QStringLiteral("\rIt is a File from ");
    struct Case {
        const char* what;
        QByteArray title;
        QString quoted;   // "" when the message names no program
    };
    // Some literals are split because a hexadecimal escape takes in every hexadecimal digit that
    // follows: without the split, the b after \xef and the 2d after \x7f would become part of the
    // escape. An empty title counts as not quotable, so the message ends without naming a program.
    const Case cases[] = {
        {"a long title", longTitle, from + QString::fromLatin1(longTitle.left(kMaxTextLength)) + QStringLiteral("...")},
        {"a short title", "Textfile", from + QStringLiteral("Textfile")},
        {"random bytes beyond ASCII", "\xef" "b\xb1~\xa1Q[", QString()},
        {"control characters", "w\x01\r\x7f" "2d\x9d\xc9\x0b", QString()},
        {"an empty title", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        const QString file = path(QStringLiteral("title.mdf"));
        writeBytes(file, "\"" + c.title + "\",1,0,0\r\n\r\n");
        // The title alone decides here: the version 1,0,0 and the empty line behind it are well
        // formed.
        EXPECT_EQ(LoadDefinitionFile(state().definitions, file, true), NotADefinitionFile);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text,
                  QStringLiteral("The file:\r") + file + QStringLiteral(" is not a correct mdf-file!") + c.quoted);
    }
}

// A name longer than 80 characters is cut where a character ends, so that
// saving and loading it again keeps it.
TEST_F(DefinitionFileTest, NamesAreCutAtACharacterBoundary)
{
    // Leaves room for exactly one more UTF-16 unit before the limit of 80.
    const QString start = QStringLiteral("a").repeated(kMaxTextLength - 1);
    struct Case {
        const char* what;
        QString name;
        QString kept;
    };
    const Case cases[] = {
        {"a character of two UTF-16 units across the cut", start + QStringLiteral("\U0001F600b"), start},
        {"a letter and its accent across the cut", start + QStringLiteral("e\u0301b"), start},
        {"a letter of two UTF-8 bytes at the cut", start + QStringLiteral("\u00e9\u00e9"), start + QStringLiteral("\u00e9")},
        {"exactly 80 characters", start + u'z', start + u'z'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("names.mdf"));
        // The same text is used as definition name, value name and unit, since all three are cut
        // by the same rule.
        writeBytes(file, "\"Korvanemdf\",1,4,10\r\n\r\n5,\"" + c.name.toUtf8() + "\",1\r\n\"" + c.name.toUtf8()
                             + "\",0,7,0,1,0,\"" + c.name.toUtf8() + "\",1,1,0,0,0\r\n\r\n");
        ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
        const RecMsgDefList loaded = state().definitions.RecMsgDefs;
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].Name, c.kept);
        EXPECT_EQ(loaded[0].Values.at(0).Name, c.kept);
        EXPECT_EQ(loaded[0].Values.at(0).Unit, c.kept);

        // Half of a surrogate pair has no valid form in UTF-8 and would not come back unchanged. A
        // name cut at a character boundary does, so a second round must change nothing.
        ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, false, true), 0);
        ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
        EXPECT_EQ(state().definitions.RecMsgDefs, loaded) << "load, save and load keep the names";
    }
}

TEST_F(DefinitionFileTest, ValuesReadAreBroughtIntoTheirRanges)
{
    const QByteArray longName(100, 'n');
    // The value line gives first bit 70, last bit 200, signed 5, graph mode 5, trace 9 and trigger
    // edge 7. The second identifier, 536870912, is 0x20000000 and so just one above the maximum.
    writeBytes(path(QStringLiteral("ranges.mdf")),
               "\"Korvanemdf\",1,4,10\r\n\r\n-1,\"" + longName + "\",1\r\n\"" + longName
                   + "\",70,200,5,1,0,\"u\",1,5,9,1,7\r\n\r\n536870912,\"big\",0\r\n\r\n");
    ASSERT_EQ(LoadDefinitionFile(state().definitions, path(QStringLiteral("ranges.mdf")), false, true), DefinitionsRead);
    const RecMsgDefList& defs = state().definitions.RecMsgDefs;
    ASSERT_EQ(defs.size(), 2u);
    // -1 becomes the largest identifier and not 0: a negative number is treated like one that is
    // too high.
    EXPECT_EQ(defs[0].ID, 0x1FFFFFFF);
    EXPECT_EQ(defs[0].Name.size(), 80);
    const RecMsgValue& v = defs[0].Values.at(0);
    EXPECT_EQ(v.Name.size(), 80);
    // Bit numbers up to 255 are lowered to 63, the last bit of eight bytes. A number that does not
    // fit into a byte, such as the 300 in the test of broken files, makes the whole file broken
    // instead.
    EXPECT_EQ(v.FirstBit, 63);
    EXPECT_EQ(v.LastBit, 63);
    // Any sign flag other than 0 is meant to end as 1; here 5 does. The graph mode 5 below is
    // lowered to 2, its highest value.
    EXPECT_EQ(v.Signed, 1);
    EXPECT_EQ(v.GraphMode, 2);
    EXPECT_EQ(v.TraceNo, 9) << "taken as read";
    EXPECT_EQ(v.TriggerEdge, 7) << "taken as read";
    EXPECT_EQ(defs[1].ID, 0x1FFFFFFF);
}

TEST_F(DefinitionFileTest, EmptyFileHoldsHeaderAndOneEmptyLine)
{
    const QString file = path(QStringLiteral("empty.mdf"));
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, false, true), 0);
    // With no definitions, the file consists of the header and the empty line that belongs to it.
    // It is still a valid file: loading it succeeds and empties the list.
    EXPECT_EQ(readBytes(file), QByteArray("\"Korvanemdf\",1,4,10\r\n\r\n"));
    state().definitions.RecMsgDefs = {driveStatus()};
    ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
    EXPECT_TRUE(state().definitions.RecMsgDefs.empty());
}

TEST_F(DefinitionFileTest, AppendAddsToFilesOfTheSameVersionOnly)
{
    const QString file = path(QStringLiteral("append.mdf"));
    state().definitions.RecMsgDefs = {driveStatus()};
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, false, true), 0);
    RecMsgDef second{0x281, QStringLiteral("Second"), {variable(QStringLiteral("x"), 0, 31)}};
    // The last argument false below makes EditDefs the source, so only this definition is added.
    // RecMsgDefs still holds the one already in the file, which must not be written twice.
    state().definitions.EditDefs = {second};
    ASSERT_EQ(SaveDefinitionFile(state().definitions, file, false, true, false), 0);
    ASSERT_EQ(LoadDefinitionFile(state().definitions, file, false, true), DefinitionsRead);
    EXPECT_EQ(state().definitions.RecMsgDefs, (RecMsgDefList{driveStatus(), second}));

    // Another version: refused with its message even when messages are off.
    const QString old = versionFile("1,4,3", false);
    // Value lines of version 1,4,3 have 11 fields. Lines with 12 added under that header would be
    // misread, so the file has to stay byte for byte as it was.
    const QByteArray before = readBytes(old);
    ui.clear();
    EXPECT_EQ(SaveDefinitionFile(state().definitions, old, false, true, false), -1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Msg Def. can not be added to other fileversions:\r") + old
                                         + QStringLiteral("\r could not be saved!"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Save Error"));
    EXPECT_EQ(readBytes(old), before);

    ui.clear();
    // Appending needs an existing file and does not create one. The failure gives the general save
    // message, not the one about other versions.
    EXPECT_EQ(SaveDefinitionFile(state().definitions, path(QStringLiteral("missing.mdf")), true, true, false), -1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("The file:\r") + path(QStringLiteral("missing.mdf"))
                                         + QStringLiteral("\r could not be saved!"));
}

TEST_F(DefinitionFileTest, SaveIntoAFolderThatDoesNotExistFails)
{
    ui.clear();
    // Saving does not create missing folders; it returns -1 and reports the error because messages
    // are on.
    EXPECT_EQ(SaveDefinitionFile(state().definitions, path(QStringLiteral("no/such/folder.mdf")), true, false, true), -1);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Save Error")});
}

TEST_F(DefinitionFileTest, IdentifierLookupAndCodeTexts)
{
    // 0x181 is defined twice, at the indices 0 and 2. The lookup returns the last match, 2, and
    // gives -1 for an identifier that is not in the list.
    state().definitions.RecMsgDefs = {RecMsgDef{0x181, QStringLiteral("a"), {}}, RecMsgDef{0x281, QStringLiteral("b"), {}},
                                RecMsgDef{0x181, QStringLiteral("c"), {}}};
    EXPECT_EQ(GetRecMsgDefIDIndex(state().definitions, 0x181), 2);
    EXPECT_EQ(GetRecMsgDefIDIndex(state().definitions, 0x281), 1);
    EXPECT_EQ(GetRecMsgDefIDIndex(state().definitions, 0x381), -1);

    // The overloads convert in both directions, from text to code and from code to text. Texts
    // must match exactly, including case, and an unknown one gives 0: OFF and Signed both do.
    // Codes outside the known range give the text of code 0, so 3 reads as off and 7 as unsigned.
    EXPECT_EQ(GetGrSignCode(QStringLiteral("\u00b1100%")), 2);
    EXPECT_EQ(GetGrSignCode(QStringLiteral("100%")), 1);
    EXPECT_EQ(GetGrSignCode(QStringLiteral("+100%")), 0);
    EXPECT_EQ(GetGrSignCode(QStringLiteral("OFF")), 0);
    EXPECT_EQ(GetGrSignCode(2), QStringLiteral("\u00b1100%"));
    EXPECT_EQ(GetGrSignCode(3), QStringLiteral("off"));
    EXPECT_EQ(GetViewAsCode(QStringLiteral("signed")), 1);
    EXPECT_EQ(GetViewAsCode(QStringLiteral("Signed")), 0);
    EXPECT_EQ(GetViewAsCode(1), QStringLiteral("signed"));
    EXPECT_EQ(GetViewAsCode(7), QStringLiteral("unsigned"));
}

TEST_F(DefinitionFileTest, SelectionBeyondTheListNamesNoDefinition)
{
    // Selection may lie outside the list, so callers have to expect a null pointer. With one
    // definition just index 0 is valid; 1, which equals the size, and -1 both give null.
    EXPECT_EQ(currentDefinition(state().definitions), nullptr);
    state().definitions.RecMsgDefs = {driveStatus()};
    EXPECT_NE(currentDefinition(state().definitions), nullptr);
    state().definitions.Selection = 1;
    EXPECT_EQ(currentDefinition(state().definitions), nullptr);
    state().definitions.Selection = -1;
    EXPECT_EQ(currentDefinition(state().definitions), nullptr);
    // Drive status has two values, so index 2 is the first one past the end and index 1 is the
    // last valid one.
    EXPECT_EQ(valueAt(&state().definitions.RecMsgDefs[0], 2), nullptr);
    EXPECT_EQ(valueAt(&state().definitions.RecMsgDefs[0], 1)->Name, QStringLiteral("Ready"));
}

} // namespace
} // namespace korvane::test
