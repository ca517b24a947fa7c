// About's label and system information; the header page as drawn, the print
// window's page selection and a header page printed to PDF.
#include "shell_fixture.h"

#include "shell/program_info.h"
#include "shell/windows/about_dialog.h"
#include "shell/windows/file_header_dialog.h"
#include "shell/windows/header_page.h"
#include "shell/windows/status_panel.h"
#include "shell/core/user_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane::shell;
using korvane::test::ShellTest;

namespace {

struct DrawnText {
    double x, y;
    QString text, family;
    double points;
    bool bold;
};

// Stands in for a real page. Its measurements are simple multiples, 100 units of width per
// character and 20 units of height per point, so the expected positions can be worked out by hand:
// 12 pt gives a line of 240, 13.5 pt one of 270.
class RecordingCanvas : public PageCanvas {
public:
    void setFont(const QString& family, double points, bool bold) override
    {
        family_ = family;
        points_ = points;
        bold_ = bold;
    }
    double textWidth(const QString& text) const override { return text.size() * 100.0; }
    double textHeight(const QString&) const override { return points_ * 20.0; }
    void drawText(double x, double y, const QString& text) override
    {
        // The font is copied into each entry, because a later setFont would otherwise change what
        // the earlier texts seem to have been drawn with.
        texts.push_back({x, y, text, family_, points_, bold_});
    }
    bool drawPicture(const QString& file, double, double, double, double) override
    {
        pictures.push_back(file);
        return false;
    }
    double pageWidth() const override { return 11900; }

    std::vector<DrawnText> texts;
    QStringList pictures;

private:
    QString family_;
    double points_ = 0;
    bool bold_ = false;
};

// Lays out one header page and returns its texts in drawing order, which the tests index into.
// Apart from the description the inputs are fixed, so a different number of texts comes from the
// description.
std::vector<DrawnText> drawHeader(const QString& description)
{
    RecordingCanvas canvas;
    PagePrinter printer(canvas);
    PrintWorkspaceHeader(printer, {"Title", "Prod", "Firm", description}, "/no/logo.png", "14. 12. 2026");
    return canvas.texts;
}

} // namespace

TEST(HeaderPage, LinesPositionsAndFonts)
{
    const auto texts = drawHeader("line 1\r\nline 2\r\nline 3");
    // Nine texts from the title to an empty one, three description lines and the page number make
    // 13. The check is fatal because those below index up to 12.
    ASSERT_EQ(texts.size(), 13u);
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_DOUBLE_EQ(texts[0].x, 1000);
    EXPECT_DOUBLE_EQ(texts[0].y, 3500);
    EXPECT_DOUBLE_EQ(texts[0].points, 13.5);
    EXPECT_TRUE(texts[0].bold);
    EXPECT_EQ(texts[1].text, "Producer:");
    EXPECT_TRUE(texts[1].bold);
    EXPECT_EQ(texts[2].text, "Prod");
    EXPECT_DOUBLE_EQ(texts[2].x, 3000);
    EXPECT_FALSE(texts[2].bold);
    EXPECT_DOUBLE_EQ(texts[2].points, 12);
    // Title line and one more of 13.5 pt, then one line of 12 pt.
    EXPECT_DOUBLE_EQ(texts[1].y, 3500 + 2 * 270 + 240);
    EXPECT_EQ(texts[6].text, "14. 12. 2026");
    EXPECT_EQ(texts[7].text, "Description:");
    EXPECT_EQ(texts[8].text, "");
    for (int i = 9; i < 12; ++i) {
        EXPECT_EQ(texts[i].family, "COURIER");
        EXPECT_DOUBLE_EQ(texts[i].x, 3000);
        EXPECT_EQ(texts[i].text, QStringLiteral("line %1").arg(i - 8));
    }
    EXPECT_DOUBLE_EQ(texts[10].y - texts[9].y, 240);
    const DrawnText& page = texts[12];
    EXPECT_EQ(page.text, "- 1 -");
    EXPECT_DOUBLE_EQ(page.y, 15500);
    // The page number is centred: "- 1 -" has five characters, 500 units on this canvas, which
    // puts its left edge at 5700.
    EXPECT_DOUBLE_EQ(page.x, (11900 - 500) / 2);
    EXPECT_DOUBLE_EQ(page.points, 9.75);
    EXPECT_EQ(page.family, "ARIAL");
}

TEST(HeaderPage, EmptyAndOneLineDescriptions)
{
    // Only the nine fixed texts and the page number are left; an empty description adds no line of
    // its own.
    EXPECT_EQ(drawHeader("").size(), 10u);
    const auto one = drawHeader("only");
    ASSERT_EQ(one.size(), 11u);
    EXPECT_EQ(one[9].text, "only");
    // A closing line break starts one more, empty line: "a" is at 9, "" at 10 and the page number
    // at 11.
    const auto trailing = drawHeader("a\r\n");
    ASSERT_EQ(trailing.size(), 12u);
    EXPECT_EQ(trailing[10].text, "");
}

class AboutAndPrintTest : public ShellTest {};

TEST_F(AboutAndPrintTest, AboutShowsTheFullVersion)
{
    shared().AppName = MakeAppName();
    const ProgramVersion v = programVersion();
    AboutFrm about;
    // Minor and revision are padded to two digits, the major number is not: 2, 3 and 7 would read
    // 2.03.07.
    const QString expected = QStringLiteral("Korvane %1.%2.%3")
                                 .arg(v.major)
                                 .arg(v.minor, 2, 10, QLatin1Char('0'))
                                 .arg(v.revision, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(about.findChild<QLabel*>("ProductNameLbl")->text(), expected);
    EXPECT_EQ(about.findChild<QLabel*>("CompanyNameLbl")->text(), companyName());
    EXPECT_EQ(about.windowTitle(), "Ardentec Korvane-Info");

    // This test has named no tool in the environment yet, so the button opens the program's own
    // dialog, which the script records by name.
    about.findChild<QPushButton*>("SysInfoBtn")->click();
    const auto dialogs = script.interactions(Interaction::Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].dialogName, "SysInfoFrm");
    EXPECT_TRUE(AboutFrm::systemInformation().contains("Qt: "));
    EXPECT_TRUE(AboutFrm::systemInformation().contains("Kernel: "));
    EXPECT_TRUE(AboutFrm::systemInformation().contains("libTavlink32.so: not installed"));

    // Once the variable names a tool, the button starts a process instead. The script answers that
    // start with a failure, and the answer has to be queued before the click.
    env.setVariable("KORVANE_SYSINFO_TOOL", "/no/such/tool");
    script.answerProcess(false);
    about.findChild<QPushButton*>("SysInfoBtn")->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, "System-Information are at the momeant not available.");
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::None);
    EXPECT_EQ(script.messages()[0].title, shared().AppName);
}

// The status field shows the window's caption while the mouse is over the
// window, and the button's tag text while it is over "System-Info...".
TEST_F(AboutAndPrintTest, MouseOverAboutShowsCaptionOrButtonTag)
{
    MainFrm& main = mainWindow();
    AboutFrm about;
    about.show();
    QPushButton* sysInfo = about.findChild<QPushButton*>("SysInfoBtn");
    // Sends the move straight to the widget, so no real pointer is involved and the move has been
    // handled by the time sendEvent returns.
    auto moveOver = [](QWidget* widget, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };
    struct Case {
        const char* where;
        QWidget* widget;
        QPoint at;
        QString status;
    };
    const Case cases[] = {
        {"button", sysInfo, sysInfo->rect().center(), "Show System Info if access possible"},
        {"window", &about, QPoint(1, 1), "Ardentec Korvane-Info"},
        {"button again", sysInfo, QPoint(2, 2), "Show System Info if access possible"},
    };
    for (const Case& c : cases) {
        moveOver(c.widget, c.at);
        EXPECT_EQ(main.panel("Status")->text(), c.status) << c.where;
    }
}

TEST_F(AboutAndPrintTest, PrintWindowSelectionFollowsTheAxes)
{
    mainWindow();
    // Set before the window is shown, since showing it fits the boxes to the number of axes. With
    // one axis, box 0 alone is visible.
    model().WorkspaceModul.AxesNum = 1;
    PrintFrm& print = PrintFrm::instance();
    print.show();
    EXPECT_TRUE(print.axisCheck(0)->isVisible());
    EXPECT_FALSE(print.axisCheck(1)->isVisible());
    EXPECT_FALSE(print.axisCheck(2)->isVisible());
    EXPECT_EQ(print.PrnAxisFlags[1], 0);
    EXPECT_EQ(print.PrnAxisFlags[2], 0);
    EXPECT_TRUE(print.printCheck(2)->isEnabled());

    print.printCheck(2)->click();   // check mark off: axis boxes disabled
    EXPECT_FALSE(print.axisCheck(0)->isEnabled());
    print.printCheck(2)->click();
    EXPECT_TRUE(print.axisCheck(0)->isEnabled());
    // Takes the mark off the first page, so "0" is what has to be stored on closing. The boxes
    // count from 0 and the settings from 1: printCheck(0) is PrnFrm1, axisCheck(1) is PrnAxis2.
    print.printCheck(0)->click();
    print.findChild<QPushButton*>("AbortBtn")->click();
    EXPECT_EQ(GetSetting("Startup", "PrnFrm1", "x"), "0");
    EXPECT_EQ(GetSetting("Startup", "PrnAxis2", "x"), "1");   // the hidden box keeps its mark

    // Changed while the window is closed, so the next show must pick it up. Without axes the box
    // that governs the axis boxes is disabled, while the first box is still unmarked as it was
    // left.
    model().WorkspaceModul.AxesNum = 0;
    print.show();
    EXPECT_FALSE(print.printCheck(2)->isEnabled());
    EXPECT_FALSE(print.printCheck(0)->isChecked());
    print.close();
}

TEST_F(AboutAndPrintTest, PrintAllPrintsTheHeaderPageToPdf)
{
    mainWindow();
    model().PrnTitle = "Line 7 commissioning";
    model().FileDescription = "first\r\nsecond";
    const QString pdf = QString::fromStdString((env.root() / "header.pdf").string());
    script.setPrintFile(pdf);
    // A marker to compare with at the end: printing has to leave the clipboard's content as it
    // was.
    QGuiApplication::clipboard()->setText("user's clipboard");
    PrintFrm& print = PrintFrm::instance();
    print.show();
    print.printCheck(0)->click();
    print.findChild<QPushButton*>("PrintAllBtn")->click();
    EXPECT_FALSE(print.isVisible());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 1000);
    EXPECT_EQ(script.interactions(Interaction::Kind::Print).size(), 1u);
    EXPECT_EQ(GetSetting("Startup", "PrnFrm1", "x"), "1");   // "Print all" selected every page
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "user's clipboard");
}

// "Printer..." chooses the printer that "Print" prints to; a page that cannot
// be printed is reported.
TEST_F(AboutAndPrintTest, PrintGoesToThePrinterChosenAndReportsFailure)
{
    mainWindow();
    const QString chosen = QString::fromStdString((env.root() / "chosen.pdf").string());
    const QString systemDefault = QString::fromStdString((env.root() / "default.pdf").string());
    PrintFrm& print = PrintFrm::instance();
    // Shows the window before each click because printing closes it; the same instance is used
    // throughout.
    auto click = [&print](const char* button) {
        print.show();
        print.findChild<QPushButton*>(button)->click();
    };

    script.setPrintFile(chosen);
    script.answerPrintDialog(true);   // "Print to File (PDF)"
    click("PrinterBtn");
    // The script's file is switched between choosing and printing. Output in chosen.pdf therefore
    // proves that the printer was kept from the dialog and not looked up again when printing.
    script.setPrintFile(systemDefault);
    click("PrintBtn");
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_FALSE(QFileInfo::exists(systemDefault));
    EXPECT_TRUE(script.messages().empty());

    // A cancelled dialog keeps the printer.
    QFile::remove(chosen);
    // The first file was removed just above, so its return proves a second print to it. No answer
    // is queued for this dialog, which counts as cancelling it.
    click("PrinterBtn");
    click("PrintBtn");
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_FALSE(QFileInfo::exists(systemDefault));

    const QString unwritable = QString::fromStdString((env.root() / "no" / "folder" / "x.pdf").string());
    script.setPrintFile(unwritable);
    script.answerPrintDialog(true);
    click("PrinterBtn");
    click("PrintBtn");
    EXPECT_FALSE(print.isVisible());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Print");
    EXPECT_EQ(script.messages()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(script.messages()[0].text.contains(unwritable)) << script.messages()[0].text;
}

TEST_F(AboutAndPrintTest, FileHeaderDialogEditsTheFourTexts)
{
    model().PrnTitle = "T";
    model().FileDescription = "a\r\nb";
    {
        FileHeaderFrm dialog;
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.PrnText(0))->text(), "T");
        // The model keeps line breaks as CR LF and the edit field gives them as LF, so the text is
        // converted on the way in and again on the way back.
        EXPECT_EQ(static_cast<QPlainTextEdit*>(dialog.PrnText(3))->toPlainText(), "a\nb");
        static_cast<QLineEdit*>(dialog.PrnText(1))->setText("changed");
        // Index 1 abandons the edit and index 0 stores it, so the model's producer must still be
        // empty after this first dialog.
        dialog.OkAbortBtn_Click(1);
    }
    EXPECT_EQ(model().PrnProducer, "");
    FileHeaderFrm dialog;
    static_cast<QLineEdit*>(dialog.PrnText(1))->setText("Producer");
    static_cast<QPlainTextEdit*>(dialog.PrnText(3))->setPlainText("x\ny");
    dialog.OkAbortBtn_Click(0);
    EXPECT_EQ(model().PrnProducer, "Producer");
    EXPECT_EQ(model().FileDescription, "x\r\ny");
    EXPECT_FALSE(shared().WorkspaceChanged);
}
