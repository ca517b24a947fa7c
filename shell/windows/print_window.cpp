/*
 * Shows the print window, keeps its ticks in the settings and prints the workspace header as a job
 * of its own. Form_Load() turns stored values into ticks and flags, the click handlers carry later
 * changes into the flags, and closing the visible window writes the choices back. Printing fetches
 * the printer through printer(), which swaps out one stuck in a failed job, and then draws through
 * a PainterCanvas between begin() and end(). Closing only hides the window, so the printer setup
 * carries over to the next opening.
 */
#include "shell/windows/print_window.h"

#include "shell/core/program_state.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/header_page.h"
#include "shell/windows/printer_canvas.h"
#include "shell/core/user_settings.h"
#include "shell/ui/named_button.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QShowEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::shell {

namespace {

PrintFrm* theInstance = nullptr;

QString logoFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/icons/main.png");
}

} // namespace

PrintFrm& PrintFrm::instance(QWidget* parent)
{
    if (!theInstance)
        theInstance = new PrintFrm(parent);
    return *theInstance;
}

void PrintFrm::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

PrintFrm::PrintFrm(QWidget* parent)
    : QDialog(parent), printer_(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("PrintFrm"));
    setWindowTitle(QStringLiteral("Print"));
    setModal(false);

    const char* pages[] = {"Communication data (1 Side)", "Nerx-Modul data (1 Side)", "Axis data (3 Sides)"};
    const char* axes[] = {"Axis 1 (1 Side)", "Axis 2 (1 Side)", "Axis 3 (1 Side)"};
    auto* checks = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* page = new QCheckBox(QString::fromLatin1(pages[i]), this);
        page->setObjectName(QStringLiteral("PrintChk(%1)").arg(i));
        // clicked() is not emitted by setChecked(), so code that ticks a box must call the handler
        // itself, as Form_Load() does.
        connect(page, &QCheckBox::clicked, this, [this, i] { PrintChk_Click(i); });
        printChecks_[static_cast<size_t>(i)] = page;
        checks->addWidget(page);
    }
    for (int i = 0; i < 3; ++i) {
        auto* axis = new QCheckBox(QString::fromLatin1(axes[i]), this);
        axis->setObjectName(QStringLiteral("AxisChk(%1)").arg(i));
        connect(axis, &QCheckBox::clicked, this, [this, i] { AxisChk_Click(i); });
        axisChecks_[static_cast<size_t>(i)] = axis;
        checks->addWidget(axis);
    }

    const std::pair<const char*, const char*> buttons[] = {
        {"PrinterBtn", "Printer..."}, {"PrintBtn", "Print"}, {"PrintAllBtn", "Print all"}, {"AbortBtn", "Abort"}};
    auto* column = new QVBoxLayout;
    for (const auto& [name, caption] : buttons) {
        column->addWidget(namedButton(this, QString::fromLatin1(name), QString::fromLatin1(caption)));
    }
    column->addStretch(1);
    connect(findChild<QPushButton*>("PrinterBtn"), &QPushButton::clicked, this, &PrintFrm::PrinterBtn_Click);
    connect(findChild<QPushButton*>("PrintBtn"), &QPushButton::clicked, this, &PrintFrm::PrintBtn_Click);
    connect(findChild<QPushButton*>("PrintAllBtn"), &QPushButton::clicked, this, &PrintFrm::PrintAllBtn_Click);
    connect(findChild<QPushButton*>("AbortBtn"), &QPushButton::clicked, this, &PrintFrm::AbortBtn_Click);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(checks, 1);
    layout->addLayout(column);
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
PrintFrm::~PrintFrm() = default;

QPrinter& PrintFrm::printer()
{
    // A painter whose begin failed leaves the printer's job active with no
    // way to end it, and an active printer takes no new settings: the
    // printer is replaced by a fresh one that keeps the user's choices.
    QPrinter& old = *printer_;
    // A job that is really running has an active paint engine as well and must keep its printer;
    // Active without an active engine marks the failed start.
    if (old.printerState() != QPrinter::Active || old.paintEngine()->isActive())
        return old;
    auto fresh = std::make_unique<QPrinter>();
    if (old.outputFormat() == QPrinter::NativeFormat)
        fresh->setPrinterName(old.printerName());
    fresh->setOutputFormat(old.outputFormat());
    fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setCopyCount(old.copyCount());
    fresh->setColorMode(old.colorMode());
    fresh->setFullPage(old.fullPage());
    // This deletes the old printer, so a reference kept from an earlier printer() call is no
    // longer valid.
    printer_ = std::move(fresh);
    return *printer_;
}

void PrintFrm::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; loading then would overwrite unsaved ticks.
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
}

void PrintFrm::Form_Load()
{
    for (int i = 0; i < 3; ++i) {
        PrnFrmFlags[static_cast<size_t>(i)] =
            GetSetting(QStringLiteral("Startup"), QStringLiteral("PrnFrm%1").arg(i + 1), QStringLiteral("1")).toInt();
        axisCheck(i)->setChecked(GetSetting(QStringLiteral("Startup"), QStringLiteral("PrnAxis%1").arg(i + 1), QStringLiteral("1")).toInt() != 0);
        AxisChk_Click(i);
        printCheck(i)->setChecked(PrnFrmFlags[static_cast<size_t>(i)] != 0);
        PrintChk_Click(i);
        axisCheck(i)->setChecked(PrnAxisFlags[static_cast<size_t>(i)] != 0);
        axisCheck(i)->setVisible(true);
    }
    const int axesNum = model().WorkspaceModul.AxesNum;
    // With AxesNum 1 this hides axes 3 and 2 and clears their flags but leaves their ticks alone;
    // with 3 or more nothing is hidden.
    for (int i = 2; i >= axesNum && i >= 0; --i) {
        axisCheck(i)->setVisible(false);
        PrnAxisFlags[static_cast<size_t>(i)] = 0;
    }
    printCheck(2)->setEnabled(axesNum != 0);
    PrintChk_Click(2);
}

void PrintFrm::PrintChk_Click(int i)
{
    PrnFrmFlags[static_cast<size_t>(i)] = printCheck(i)->isChecked() ? 1 : 0;
    // Unticking the axis page greys out the axis boxes but keeps their ticks and flags for when it
    // is ticked again.
    if (i == 2)
        for (QCheckBox* axis : axisChecks_)
            axis->setEnabled(printCheck(2)->isChecked());
}

void PrintFrm::AxisChk_Click(int i)
{
    PrnAxisFlags[static_cast<size_t>(i)] = axisCheck(i)->isChecked() ? 1 : 0;
}

bool PrintFrm::printHeaderPage(QPrinter& printer)
{
    // Must come before begin(), since the printer takes no new settings once it is active.
    ui().preparePrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PainterCanvas canvas(painter, printer);
    PagePrinter pagePrinter(canvas);
    const ModelData& m = model();
    PrintWorkspaceHeader(pagePrinter, {m.PrnTitle, m.PrnProducer, m.PrnFirm, m.FileDescription}, logoFile(),
                         QDate::currentDate().toString(QStringLiteral("dd. MM. yyyy")));
    return painter.end();
}

void PrintFrm::PrintBtn_Click()
{
    PrintPrepare();
    QPrinter& target = printer();
    if (!printHeaderPage(target)) {
        // An output file, if set, is the real target and so is named first; with neither name the
        // message leaves out the "on" part.
        const QString name = target.outputFileName().isEmpty() ? target.printerName() : target.outputFileName();
        showMessage(QStringLiteral("The page could not be printed") + (name.isEmpty() ? QString() : " on " + name)
                        + QStringLiteral(".\rPlease choose a printer with \"Printer...\"."),
                    QStringLiteral("Print"), MsgIcon::Critical);
    }
    close();
}

void PrintFrm::PrintAllBtn_Click()
{
    // The flags change but the boxes don't: Form_Unload() then stores 1 for all three pages, but
    // the axis choices as ticked.
    PrnFrmFlags.fill(1);
    PrnAxisFlags.fill(1);
    PrintBtn_Click();
}

void PrintFrm::PrinterBtn_Click()
{
    ui().printDialog(printer(), this);
}

void PrintFrm::AbortBtn_Click()
{
    close();
}

void PrintFrm::done(int result)
{
    // close() on a visible dialog gets here through reject(), so Abort stores the ticks just as
    // Print does.
    Form_Unload();
    QDialog::done(result);
}

void PrintFrm::Form_Unload()
{
    for (int i = 0; i < 3; ++i) {
        SaveSetting(QStringLiteral("Startup"), QStringLiteral("PrnFrm%1").arg(i + 1), QString::number(PrnFrmFlags[static_cast<size_t>(i)]));
        // Taken from the box because Form_Load() zeroes the flag of a hidden axis: the tick for
        // axis 3 survives a session with a one-axis workspace.
        SaveSetting(QStringLiteral("Startup"), QStringLiteral("PrnAxis%1").arg(i + 1), QString::number(axisCheck(i)->isChecked() ? 1 : 0));
    }
}

} // namespace korvane::shell
