/*
 * Runs ExportRec on a small recording built in a test folder and compares the text it writes with
 * the expected bytes. SetUp puts the definition, capture data and setup into state() and writes
 * exp.rec, request() supplies the export choices, and out() reads the results back from the out
 * folder. A successful export gives one description file and a numbered file for each selected
 * take. The later tests vary an input, such as the locale, the summary record, the trigger edge or
 * the target path, and check the returned status together with what is on disk.
 */
#include "recorder_fixture.h"

#include "recorder/record_file.h"
#include "recorder/text_export.h"

#include <QLocale>

namespace korvane::test {
namespace {

using namespace recorder;

class TextExportTest : public IsolatedTest, public RecorderFixture {
protected:
    // IsolatedTest comes first in the base list, so it is constructed before RecorderFixture takes
    // env.
    TextExportTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        // The default locale is process-wide and decides the decimal separator of the exported
        // numbers, so it is pinned to C before the point-separated texts are compared.
        QLocale::setDefault(QLocale::c());
        // A factor of 0.1 on a signed 16-bit field makes the scaling visible: raw 1234 is exported
        // as 123.400 and raw -5 as -0.500.
        RecMsgValue value = variable(QStringLiteral("value"), 0, 15, true, 0.1, QStringLiteral("V"));
        value.TriggerLevel = 12.5;
        state().definitions.RecMsgDefs = {
            RecMsgDef{0x3A5, QStringLiteral("test message"), {value, variable(QStringLiteral("mark"), 16, 31)}}};
        state().capture.Data.TriggerEdge = TriggerRise;
        // Selects the definition's first value, so the description's trigger lines name "value"
        // with its unit, its bits and its level of 12.5.
        state().capture.Data.TriggerSel = 0;
        RecordSetup& s = state().Setup;
        s.RecordTime = 250;
        state().RecordDir = folder();
        // The recording is named by its setup file; the samples are expected beside it as exp.rec,
        // which is why writeRecording uses that name.
        state().RecordFileName = QStringLiteral("exp.grh");
        writeRecording({{2, 3, 0, 36526, 0}, 50000});
        // The export does not create a missing target folder, as the "folder that does not exist"
        // case shows, so it has to be there beforehand.
        QDir().mkpath(path(QStringLiteral("out")));
    }
    // Puts back the system locale, so that a test which switched to German does not affect the
    // ones run after it.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Two takes: samples 101..102 and 103.
    void writeRecording(const RecFileRecord& summary, const RecFileRecord& secondHeader = {{2, 103, 103, 36527, 0}, 25000})
    {
        // A header holds the take number, its first and last sample record, the day and the time
        // of day in 1/100000 of a day. Day 36526 is 01.01.2000 and 75000 is three quarters of a
        // day, giving 18:00:00; the second header's 25000 gives 06:00:00 on the next day.
        QByteArray bytes = encodeRecord({{1, 101, 102, 36526, 0}, 75000}) + encodeRecord(secondHeader);
        // Records count from 1. Two headers are already written, so filling up from record 3 puts
        // the summary exactly at kSummaryRecord and the samples right behind it; a shorter fill
        // would shift the samples away from the numbers in the headers.
        for (int n = 3; n < kSummaryRecord; ++n)
            bytes += encodeRecord(kEmptyRecord);
        bytes += encodeRecord(summary);
        // In a sample the leading numbers are the raw values in definition order, and the last one
        // is the time in ms.
        bytes += encodeRecord({{1234, 7, 0, 0, 0}, 0});
        bytes += encodeRecord({{-5, 8, 0, 0, 0}, 12});
        // The raw -1 in "mark" shows the effect of an unsigned field: its 16 bits are exported as
        // 65535.000.
        bytes += encodeRecord({{0, -1, 0, 0, 0}, 0});
        writeBytes(path(QStringLiteral("exp.rec")), bytes);
    }

    ExportRequest request(const QString& file = QStringLiteral("out/run.xls"))
    {
        ExportRequest r;
        r.path = path(file);
        r.messageText = QStringLiteral("000003A5 test message");
        // The unit is passed with its opening bracket alone and the export adds the closing one,
        // so "[V" becomes "[V]" and a bare "[" becomes "[]". The last number is the graph mode: 2
        // gives ±100%, 1 gives 100% and 0 gives off.
        r.traces[0] = {0, QStringLiteral("value"), QStringLiteral("[V"), QStringLiteral("0"), QStringLiteral("100"), 2};
        r.traces[1] = {1, QStringLiteral("mark"), QStringLiteral("["), QStringLiteral("0.5"), QStringLiteral("10"), 1};
        // Variable -1 means a trace without a variable. Such a trace still keeps its two
        // description lines and its column in the take files, with empty cells.
        r.traces[2] = {-1, QString(), QStringLiteral("["), QString(), QString(), 0};
        r.traces[3] = r.traces[2];
        return r;
    }

    // Ends each text with CR LF, the last one included, so a comparison also covers the end of the
    // file.
    static QByteArray lines(std::initializer_list<const char*> texts)
    {
        QByteArray out;
        for (const char* t : texts)
            out += QByteArray(t) + "\r\n";
        return out;
    }
    QByteArray out(const char* name) { return readBytes(path(QStringLiteral("out/")) + QString::fromLatin1(name)); }
};

TEST_F(TextExportTest, KnownRecordingGivesItsDescriptionAndTakeFiles)
{
    ASSERT_EQ(ExportRec(state(), request()), ExportWritten);
    // The plus-minus sign is expected as its two UTF-8 bytes. The literal is split after \xb1
    // because the digits of "100%" would otherwise be read as part of the hex escape.
    EXPECT_EQ(out("run.xls"), lines({"Record file description file\trun",
                                     "",
                                     "Record date\t01.01.2000",
                                     "Record time\t12:00:00",
                                     "Record file names\trun01.xls - run02.xls",
                                     "Cycle of records\t3",
                                     "Message ID/Name\t000003A5 test message",
                                     "Variable 1\tvalue\t[V]\tBit 0-15 signed",
                                     "Variable 2\tmark\t[]\tBit 16-31 unsigned",
                                     "Trigger edge\trise",
                                     "Trigger variable\tvalue\t[V]\tBit 0-15 signed",
                                     "Trigger level\t12.5",
                                     "Time for record\t250\t[ms]",
                                     "Time minimum scale\t0\t[ms]",
                                     "Time maximum scale\t1000\t[ms]",
                                     "Subdivisions\t10",
                                     "Variable 1 offset\t0\t[V]",
                                     "Variable 1 value for 100%\t100\t[V]\t'\xc2\xb1" "100%'",
                                     "Variable 2 offset\t0.5\t[]",
                                     "Variable 2 value for 100%\t10\t[]\t'100%'",
                                     "Variable 3 offset\t\t[]",
                                     "Variable 3 value for 100%\t\t[]\toff",
                                     "Variable 4 offset\t\t[]",
                                     "Variable 4 value for 100%\t\t[]\toff"}));
    // The two samples of take 1 give two rows. The two empty cells before the time belong to
    // traces 3 and 4.
    EXPECT_EQ(out("run01.xls"), lines({"run01\t\t\t18:00:00\t01.01.2000",
                                       "value[V]\tmark[]\t[]\t[]\tTime [ms]",
                                       "123.400\t7.000\t\t\t0",
                                       "-0.500\t8.000\t\t\t12"}));
    EXPECT_EQ(out("run02.xls"), lines({"run02\t\t\t06:00:00\t02.01.2000",
                                       "value[V]\tmark[]\t[]\t[]\tTime [ms]",
                                       "0.000\t65535.000\t\t\t0"}));
}

TEST_F(TextExportTest, ValuesUseTheRegionalDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(ExportRec(state(), request()), ExportWritten);
    // Both the scaled value and the integral one carry three decimals with a comma, while the time
    // in ms has no separator to change.
    EXPECT_TRUE(out("run01.xls").contains("123,400\t7,000\t\t\t0\r\n"));
}

TEST_F(TextExportTest, NamesTakeTheTitleUpToTheFirstPointAndTheExtensionAfterTheLast)
{
    ASSERT_EQ(ExportRec(state(), request(QStringLiteral("out/my.data.txt"))), ExportWritten);
    // For my.data.txt the title is "my" and the extension "txt"; the middle part "data" appears in
    // neither the title line nor the take file names, though the description file keeps its full
    // name.
    EXPECT_TRUE(out("my.data.txt").startsWith("Record file description file\tmy\r\n"));
    EXPECT_TRUE(out("my.data.txt").contains("Record file names\tmy01.txt - my02.txt\r\n"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/my01.txt"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/my02.txt"))));
}

TEST_F(TextExportTest, OnlySelectedTakesAreWritten)
{
    ExportRequest r = request();
    // The takes list holds take numbers as they stand in the headers, so 2 selects the second take
    // and run01.xls must not appear.
    r.allTakes = false;
    r.takes = {2};
    ASSERT_EQ(ExportRec(state(), r), ExportWritten);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/run01.xls"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/run02.xls"))));
    // The name range in the description still runs over both takes, whatever the selection.
    EXPECT_TRUE(out("run.xls").contains("Record file names\trun01.xls - run02.xls\r\n"));
}

TEST_F(TextExportTest, RecordingStillRunningExportsItsCompleteTakes)
{
    // Overwrites exp.rec with the same takes but an empty summary record, the state this test uses
    // for a recording still in progress.
    writeRecording(kEmptyRecord);
    ASSERT_EQ(ExportRec(state(), request()), ExportWritten);
    // These lines come from the summary and not from the take headers: day 0 reads as 30.12.1899,
    // and the last take number of -1 gives run-01.xls, although two takes are found and exported.
    EXPECT_TRUE(out("run.xls").contains("Record date\t30.12.1899\r\nRecord time\t00:00:00\r\n"
                                        "Record file names\trun01.xls - run-01.xls\r\nCycle of records\t0\r\n"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/run02.xls"))));
}

TEST_F(TextExportTest, TriggerLinesFollowTheLastRunsEdge)
{
    struct Case {
        std::int32_t edge;
        const char* expected;   // from "Trigger" to "Time for record"
    };
    // Each expected text runs on into the "Time for record" line, which proves that nothing stands
    // between them. With the trigger off, the variable and level lines are left out; an unknown
    // edge such as 7 drops the edge line too, so the time follows directly on variable 2.
    const Case cases[] = {
        {TriggerOff, "Trigger edge\toff\r\nTime for record"},
        {TriggerEqual, "Trigger edge\tequal\r\nTrigger variable\tvalue\t[V]\tBit 0-15 signed\r\nTrigger level\t12.5\r\n"
                       "Time for record"},
        {7, "Variable 2\tmark\t[]\tBit 16-31 unsigned\r\nTime for record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        state().capture.Data.TriggerEdge = c.edge;
        // All cases export to the same run.xls, so each one must replace the previous result.
        ASSERT_EQ(ExportRec(state(), request()), ExportWritten);
        EXPECT_TRUE(out("run.xls").contains(c.expected)) << out("run.xls").toStdString();
    }
}

TEST_F(TextExportTest, FailuresLeaveTheRecordingAlone)
{
    // Taken before the first attempt, as the reference for the unchanged record data after each
    // failure.
    const QByteArray recordData = readBytes(path(QStringLiteral("exp.rec")));
    struct Case {
        const char* what;
        std::function<void(ExportRequest&)> change;
    };
    // The first four changes aim an output at one of the recording's own files, directly, through
    // another spelling or through a link; the last two make the request itself impossible, such as
    // variable 5 in a definition of two.
    const Case cases[] = {
        {"onto the record data file", [&](ExportRequest& r) { r.path = path(QStringLiteral("exp.rec")); }},
        {"onto the setup file", [&](ExportRequest& r) { r.path = path(QStringLiteral("exp.grh")); }},
        {"onto the definition file by another spelling",
         [&](ExportRequest& r) { r.path = folder() + QStringLiteral("out/../exp.mdf"); }},
        {"take file onto the record data file",
         [&](ExportRequest& r) {
             // From exp.r the title is "exp" and the extension "r", so take 1 would be written to
             // exp01.r. The link makes that name lead to exp.rec, a clash that comparing the plain
             // names would not reveal.
             r.path = path(QStringLiteral("exp.r"));
             QFile::link(path(QStringLiteral("exp.rec")), path(QStringLiteral("exp01.r")));
         }},
        {"variable that the definition lacks", [](ExportRequest& r) { r.traces[1].variable = 5; }},
        {"folder that does not exist", [&](ExportRequest& r) { r.path = path(QStringLiteral("none/run.xls")); }},
    };
    // The setup and definition files must exist with known content before the loop, because each
    // case compares them byte for byte.
    writeBytes(path(QStringLiteral("exp.grh")), "[msg_rec_GRAPHIC]\r\n");
    writeBytes(path(QStringLiteral("exp.mdf")), "\"Korvanemdf\",1,4,10\r\n\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh valid request, so its single change is what makes the
        // export fail.
        ExportRequest r = request();
        c.change(r);
        EXPECT_EQ(ExportRec(state(), r), ExportFailed);
        EXPECT_EQ(readBytes(path(QStringLiteral("exp.rec"))), recordData);
        EXPECT_EQ(readBytes(path(QStringLiteral("exp.grh"))), QByteArray("[msg_rec_GRAPHIC]\r\n"));
        EXPECT_EQ(readBytes(path(QStringLiteral("exp.mdf"))), QByteArray("\"Korvanemdf\",1,4,10\r\n\r\n"));
    }

    // Take 2 now claims samples up to 9999, far more than the file holds. The export must fail and
    // leave no run02.xls behind.
    writeRecording({{2, 3, 0, 36526, 0}, 50000}, {{2, 103, 9999, 36527, 0}, 25000});
    EXPECT_EQ(ExportRec(state(), request()), ExportFailed) << "a header beyond the file";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/run02.xls"))));
}

TEST_F(TextExportTest, NoRecordDataWritesNothing)
{
    // The status differs from ExportFailed here: missing record data is reported as
    // ExportNoRecordData, and no description file is started.
    QFile::remove(path(QStringLiteral("exp.rec")));
    EXPECT_EQ(ExportRec(state(), request()), ExportNoRecordData);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/run.xls"))));
    // An empty record file name counts as having no record data as well.
    state().RecordFileName.clear();
    EXPECT_EQ(ExportRec(state(), request()), ExportNoRecordData);
}

} // namespace
} // namespace korvane::test
