/*
 * Builds the about window and gathers version facts about the program, some installed files and
 * the machine. The constructor lays out the labels and buttons and sets one event filter on both
 * the dialog and the System-Info button, so that mouse moves change the main window's status text.
 * The System-Info button leads to StartSysInfo, which starts an external tool named by the
 * environment or shows the text of systemInformation in a nested dialog. Both the tool and the
 * nested dialog go through the UI service.
 */
#include "shell/windows/about_dialog.h"

#include "platform/user/file_version.h"
#include "platform/user/system_directory.h"
#include "shell/core/program_state.h"
#include "shell/program_info.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/main_window.h"
#include "shell/ui/named_button.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cstdlib>

namespace korvane::shell {

namespace {

const QString kSysInfoTag = QStringLiteral("Show System Info if access possible");

// Draws the picture in code, so no image file is needed. The disc keeps a margin of 4 pixels on
// each side: 4 + 56 + 4 = 64.
QPixmap aboutPicture()
{
    QPixmap picture(64, 64);
    // A new QPixmap has undefined content; without the fill, the corners around the disc could
    // show stray pixels.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 80, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 56, 56);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(30);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("K"));
    return picture;
}

// Looks up the main window at each call and does nothing without one, so the dialog also works on
// its own.
void setStatus(const QString& text)
{
    if (MainFrm* main = MainFrm::existing())
        main->SetStatusText(text);
}

} // namespace

AboutFrm::AboutFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("Ardentec Korvane-Info"));
    setModal(true);
    // Without tracking, Qt reports moves only while a mouse button is held, and merely pointing at
    // something would not change the status text.
    setMouseTracking(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("xImg"));
    picture->setPixmap(aboutPicture());
    auto* product = new QLabel(productLabel(), this);
    product->setObjectName(QStringLiteral("ProductNameLbl"));
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    product->setFont(big);
    auto* legal = new QLabel(legalNotice(), this);
    legal->setObjectName(QStringLiteral("LegalNoticeLbl"));
    auto* company = new QLabel(companyName(), this);
    company->setObjectName(QStringLiteral("CompanyNameLbl"));

    auto* ok = namedButton(this, QStringLiteral("OkBtn"), QStringLiteral("&OK"), QStringLiteral("Close Window"),
                           ButtonKind::Default);
    auto* sysInfo = namedButton(this, QStringLiteral("SysInfoBtn"), QStringLiteral("&System-Info..."),
                                QStringLiteral("Show System Information"));
    // Tracking is a setting of each widget, so the button needs its own in addition to the
    // dialog's.
    sysInfo->setMouseTracking(true);
    sysInfo->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, &AboutFrm::StartSysInfo);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(legal);
    texts->addWidget(company);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(sysInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog filters its own events as well, which is how moves outside the button arrive with
    // watched equal to this.
    installEventFilter(this);
    ArrowKeyNavigator::install(this);
}

QString AboutFrm::productLabel()
{
    const ProgramVersion version = programVersion();
    // The revision is padded with zeros to two digits: 4 becomes "04", 10 stays "10" and 123 stays
    // "123".
    return shared().AppName + QLatin1Char('.') + QStringLiteral("%1").arg(version.revision, 2, 10, QLatin1Char('0'));
}

QString AboutFrm::systemInformation()
{
    QStringList lines;
    const ProgramVersion v = programVersion();
    lines << QStringLiteral("Program: %1 %2.%3.%4").arg(productName()).arg(v.major).arg(v.minor).arg(v.revision);
    const auto system = platform::systemDirectory();
    // Each of the three files gets a line; when readFileVersion returns nothing, the line says
    // "not installed" in place of a version.
    for (const auto& file : {system / "libTavlink32.so", system / "drivers" / "TAVDR32.SYS", system / "TAVDR32.VXD"}) {
        const auto version = platform::readFileVersion(file);
        lines << QStringLiteral("%1: %2").arg(QString::fromStdString(file.string()),
                                              version ? QString::fromStdString(version->text())
                                                      : QStringLiteral("not installed"));
    }
    // qVersion reports the Qt library loaded at run time, which can differ from the one the
    // program was built with.
    lines << QStringLiteral("Qt: %1").arg(QString::fromLatin1(qVersion()));
    lines << QStringLiteral("Operating system: %1").arg(QSysInfo::prettyProductName());
    lines << QStringLiteral("Kernel: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    lines << QStringLiteral("Machine: %1 (%2)").arg(QSysInfo::machineHostName(), QSysInfo::currentCpuArchitecture());
    return lines.join(QLatin1Char('\n'));
}

// An unset or empty variable selects the built-in window. A tool that fails to start brings up a
// message, and the built-in window is not shown in its place.
void AboutFrm::StartSysInfo()
{
    const QString tool = QString::fromLocal8Bit(qgetenv("KORVANE_SYSINFO_TOOL"));
    if (!tool.isEmpty()) {
        // The last member, wait, is false: the program does not wait for the tool, so success only
        // means that it started.
        if (!ui().startProcess({tool, {}, false}))
            showMessage(QStringLiteral("System-Information are at the momeant not available."),
                        shared().AppName, MsgIcon::None);
        return;
    }
    // The dialog lives on the stack and owns its children. It must therefore be shown through a
    // call that returns only after it closes.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SysInfoFrm"));
    dialog.setWindowTitle(QStringLiteral("System Information"));
    auto* text = new QPlainTextEdit(systemInformation(), &dialog);
    text->setObjectName(QStringLiteral("SysInfoTxt"));
    text->setReadOnly(true);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so the button box emits rejected and not accepted.
    connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(close);
    dialog.resize(520, 260);
    ui().execDialog(dialog);
}

bool AboutFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // The button is found by the object name given in the constructor; the two strings must
        // stay the same.
        auto* sysInfo = findChild<QWidget*>(QStringLiteral("SysInfoBtn"));
        // A move over the button that the button leaves unhandled comes on to
        // the window too; there the button's text stays.
        const auto* move = static_cast<QMouseEvent*>(event);
        if (watched == sysInfo)
            setStatus(kSysInfoTag);
        else if (watched == this && childAt(move->position().toPoint()) != sysInfo)
            setStatus(windowTitle());
    }
    // Setting the status text does not consume the move; the event still takes its normal way.
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::shell
