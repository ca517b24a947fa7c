#include "recorder_fixture.h"

#include "recorder/definition_file.h"
#include "recorder/record_file.h"
#include "recorder/text_export.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace korvane::test {
namespace {

using namespace recorder;

// The recorder's file loops run through without handing control to the
// event loop: a window event (a close, a new definition) that arrives while
// they run waits until they are done, so it cannot change their data midway.
class FileLoopsEventsTest : public IsolatedTest, public RecorderFixture {
protected:
    FileLoopsEventsTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        state().definitions.RecMsgDefs = {
            RecMsgDef{0x181, QStringLiteral("first"), {variable(QStringLiteral("a"), 0, 15)}},
            RecMsgDef{0x182, QStringLiteral("second"), {variable(QStringLiteral("b"), 0, 7)}}};
        state().RecordDir = folder();
        state().RecordFileName = QStringLiteral("loop.grh");
        // Two complete takes of two samples each.
        QByteArray bytes = encodeRecord({{1, 101, 102, 36526, 0}, 0}) + encodeRecord({{2, 103, 104, 36526, 0}, 0});
        for (int n = 3; n < kSummaryRecord; ++n)
            bytes += encodeRecord(kEmptyRecord);
        bytes += encodeRecord({{2, 1, 0, 36526, 0}, 0});
        for (std::int32_t t = 0; t < 4; ++t)
            bytes += encodeRecord({{t, 0, 0, 0, 0}, t});
        writeBytes(path(QStringLiteral("loop.rec")), bytes);
        ASSERT_EQ(SaveDefinitionFile(state().definitions, path(QStringLiteral("two.mdf")), false, false, true), 0);
    }
};

TEST_F(FileLoopsEventsTest, EventsPostedDuringTheLoopWaitUntilItEnds)
{
    struct Case {
        const char* loop;
        std::function<bool(RecorderState&)> run;   // true when the loop did its work
    };
    const Case cases[] = {
        {"text export",
         [this](RecorderState& s) {
             ExportRequest r;
             r.path = path(QStringLiteral("out.txt"));
             r.traces[0] = {0, QStringLiteral("a"), QStringLiteral("["), QStringLiteral("0"), QStringLiteral("1"), 1};
             for (int i = 1; i < 4; ++i)
                 r.traces[static_cast<std::size_t>(i)] = {-1, QString(), QStringLiteral("["), QString(), QString(), 0};
             return ExportRec(s, r) == ExportWritten && QFile::exists(path(QStringLiteral("out02.txt")));
         }},
        {"definition file load",
         [this](RecorderState& s) {
             return LoadDefinitionFile(s.definitions, path(QStringLiteral("two.mdf"))) == DefinitionsRead
                 && s.definitions.EditDefs.size() == 2;
         }},
        {"definition file save",
         [this](RecorderState& s) {
             return SaveDefinitionFile(s.definitions, path(QStringLiteral("saved.mdf")), false, false, true) == 0
                 && readBytes(path(QStringLiteral("saved.mdf"))).contains("\"second\"");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        const std::vector<RecMsgDef> definitions = state().definitions.RecMsgDefs;
        // What a window handler would do: take the definitions away.
        bool delivered = false;
        QTimer::singleShot(0, QCoreApplication::instance(), [&] {
            delivered = true;
            state().definitions.RecMsgDefs.clear();
            state().definitions.EditDefs.clear();
        });
        EXPECT_TRUE(c.run(state()));
        EXPECT_FALSE(delivered) << "the loop ran the event loop";
        QCoreApplication::processEvents();
        EXPECT_TRUE(delivered);
        state().definitions.RecMsgDefs = definitions;
    }
}

} // namespace
} // namespace korvane::test
