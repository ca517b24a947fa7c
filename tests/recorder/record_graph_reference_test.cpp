// The recorder window and its printed page, rendered (the page through the
// printer surface) and compared with the reference images in
// tests/recorder/reference/ (see support/reference_image.h for the tolerance
// and how to refresh them on purpose); and the window's print command
// through the print dialog to the printer.

#include "drive_definition.h"
#include "plot_image.h"
#include "recorder_fixture.h"
#include "recording_builder.h"
#include "support/reference_image.h"

#include "recorder/graph_print.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "recorder/windows/record_graph_printout.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace korvane::test {
namespace {

using namespace recorder;

class RecordGraphReferenceTest : public IsolatedTest, public RecorderFixture {
protected:
    RecordGraphReferenceTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        UseReferenceFonts();
        state().definitions.RecMsgDefs = {speedAndCurrent()};
        // The page prints the record file's path: a relative one stays the same from run to run.
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(folder());
        state().RecordDir.clear();
        state().RecordFileName = QStringLiteral("run.rec");
        state().Setup.TimeVmin = 0;
        state().Setup.TimeVmax = 100;
        // Take 1: speed rising 0..50 from the start, take 2: falling 100..50;
        // current the other way round. Take 2 crosses 80 rpm downwards at 40 ms.
        std::vector<Sample> up, down;
        for (std::int32_t t = 0; t <= 100; ++t) {
            up.push_back({t, {t / 2, -t / 4, 0, 0}});
            down.push_back({t, {100 - t / 2, t / 4, 0, 0}});
        }
        RecordingBuilder()
            .take(up, 36526, 50000)
            .take(down, 36527, 75000)
            .summary(2, 4, 36527, 80000)
            .write(path(QStringLiteral("run.rec")));
        shared.WorkDir = QStringLiteral("/w/ws1");
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder_);
        QLocale::setDefault(QLocale::c());
    }

    // The window at a fixed size with the takes chosen and plotted.
    std::unique_ptr<RecGraphicFrm> open(std::initializer_list<int> entries)
    {
        auto form = std::make_unique<RecGraphicFrm>(state(), shared, memory);
        form->resize(789, 533);
        form->show();
        form->RefreshTimer().stop();
        for (int entry : entries)
            form->RecordLst()->item(entry)->setSelected(true);
        form->RefreshTimer_Timer();
        return form;
    }

    // A missing table row or line of text must not pass: the pages are mostly
    // white, so a share of the whole image is a small number.
    static constexpr ImageTolerance kTolerance{64, 0.0002};

    // The page as the printer gets it, on an image of A4 at 96 dots per inch
    // with a fixed date.
    static QImage printed(const RecordGraphPage& page)
    {
        QImage image(794, 1123, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PlotSurface printer(painter);
        PrintGraphHeader(printer, RecordGraphTitle(page.messageText), QStringLiteral("ws1.VOK"), QString(),
                         page.workDir, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        PrintRecordGraph(printer, page);
        painter.end();
        return image;
    }

    // The plot area on the 96 dpi page: 1500 twips from the left, 8500 wide;
    // its top lies 1500 twips below the header, which ends near 1.1 inch.
    static QRect plotRegion() { return QRect(101, 190, 566, 420); }

    shell::SharedState shared;
    RecGraphicMemory memory;
    QString previousFolder_;
};

// Both takes of a small recording with the cursors moved apart.
TEST_F(RecordGraphReferenceTest, TheWindow)
{
    auto form = open({0});
    const auto press = [&](Qt::KeyboardModifiers modifiers, int times) {
        for (int i = 0; i < times; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, modifiers);
            QApplication::sendEvent(form->RecordLst(), &key);
        }
    };
    press(Qt::ControlModifier | Qt::ShiftModifier, 2);
    press(Qt::AltModifier | Qt::ShiftModifier, 6);
    EXPECT_EQ(form->view().cursors().index(1), 20);
    EXPECT_EQ(form->view().cursors().index(2), 60);
    QApplication::processEvents();
    ExpectMatchesReference(form->grab().toImage(), QStringLiteral("record_graph_window"), kTolerance);
}

TEST_F(RecordGraphReferenceTest, ThePageOfAllTakesWithTheCursors)
{
    auto form = open({0});
    const RecordGraphPage page = form->printedPage();
    EXPECT_EQ(page.messageText, QStringLiteral("00000181 Drive"));
    EXPECT_TRUE(page.cursors.shown);
    EXPECT_FALSE(page.cursors.rowShown[3]);
    ExpectMatchesReference(printed(page), QStringLiteral("record_graph_page_all"), kTolerance);
}

TEST_F(RecordGraphReferenceTest, ThePageOfOneCoupledTakeWithoutCursors)
{
    state().Setup.CoupleOn = CoupleFall;
    state().Setup.CouplePos = 80;
    auto form = open({2});
    RecordGraphPage page = form->printedPage();
    page.cursors.shown = false;
    ExpectMatchesReference(printed(page), QStringLiteral("record_graph_page_coupled"), kTolerance);
}

// Which takes reach the page: those selected, and of them only those that
// can be coupled while coupling is on.
TEST_F(RecordGraphReferenceTest, TheTakesDrawn)
{
    struct Case {
        const char* name;
        std::initializer_list<int> entries;
        std::int32_t couple;
        bool drawn;
    };
    const Case cases[] = {
        {"nothing selected", {}, CoupleOff, false},
        {"show all", {0}, CoupleOff, true},
        {"take 1", {1}, CoupleOff, true},
        {"take 1 rises only, coupled on a fall", {1}, CoupleFall, false},
        {"take 2 falls through 80", {2}, CoupleFall, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().Setup.CoupleOn = c.couple;
        state().Setup.CouplePos = 80;
        memory = {};
        auto form = open(c.entries);
        RecordGraphPage page = form->printedPage();
        page.cursors.shown = false;
        const QImage image = printed(page);
        EXPECT_EQ(countInk(image, kTraceColours[0], plotRegion()) > 20, c.drawn);
        form->close();
    }
}

TEST_F(RecordGraphReferenceTest, WithoutTheRecordDataFileThePageHasOnlyTheScales)
{
    auto form = open({0});
    RecordGraphPage page = form->printedPage();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("run.rec"))));
    const QImage image = printed(page);
    // Neither traces nor the table's coloured rows.
    EXPECT_EQ(countInk(image, kTraceColours[0]), 0);
    EXPECT_EQ(countInk(image, kTraceColours[1]), 0);
}

TEST_F(RecordGraphReferenceTest, ThePrintButtonPrintsThroughThePrintDialog)
{
    const QString pdf = path(QStringLiteral("page.pdf"));
    ui.setPrintFile(pdf);
    auto form = open({0});
    EXPECT_TRUE(form->PrintGraphCom()->isEnabled());

    // Cancelled: nothing at all.
    ui.answerPrintDialog(false);
    form->PrintGraphCom()->click();
    EXPECT_FALSE(QFileInfo::exists(pdf));

    ui.answerPrintDialog(true);
    form->PrintGraphCom()->click();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ui.interactions(shell::Interaction::Kind::PrintDialog).size(), 2u);
}

TEST_F(RecordGraphReferenceTest, APrintFailureIsReported)
{
    ui.setPrintFile(path(QStringLiteral("no/such/folder/page.pdf")));
    auto form = open({0});
    ui.answerPrintDialog(true);
    form->PrintGraphCom()->click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Print Graph"));
}

TEST_F(RecordGraphReferenceTest, ThePrintButtonIsDisabledWhileRecordingOrWithoutADefinition)
{
    auto form = open({0});
    shared.Online = true;
    state().capture.RecordRunning = true;
    form->RefreshTimer_Timer();
    EXPECT_FALSE(form->PrintGraphCom()->isEnabled());
    state().capture.RecordRunning = false;
    state().definitions.Selection = 1;
    form->RefreshTimer_Timer();
    EXPECT_FALSE(form->PrintGraphCom()->isEnabled());
    state().definitions.Selection = 0;
    form->RefreshTimer_Timer();
    EXPECT_TRUE(form->PrintGraphCom()->isEnabled());
}

} // namespace
} // namespace korvane::test
