#include "comm/windows/device_clock_window.h"

#include "shell/core/neighbour_services.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/named_button.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::comm {

namespace {

struct FieldText {
    const char* unit;
    const char* toolTip;
};
constexpr std::array<FieldText, DeviceClockDialog::FieldCount> kFields{{
    {"hours", "Change hours"},
    {"min", "Change minutes"},
    {"sec", "Change seconds"},
}};

} // namespace

ChangeRTCFrm::ChangeRTCFrm(const std::int32_t& deviceClock, QWidget* parent)
    : QDialog(parent), deviceClock_(deviceClock)
{
    setObjectName(QStringLiteral("ChangeRTCFrm"));
    setWindowTitle(QStringLiteral("Change RTC Time and Date"));
    setModal(true);

    auto* timeFrame = new QGroupBox(QStringLiteral("Time"), this);
    timeFrame->setToolTip(QStringLiteral("Change time"));
    auto* timeLayout = new QGridLayout(timeFrame);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new QLineEdit(QStringLiteral("00"), timeFrame);
        field->setObjectName(QStringLiteral("TimeTxt(%1)").arg(i));
        field->setToolTip(QString::fromLatin1(kFields[i].toolTip));
        field->installEventFilter(this);
        timeLayout->addWidget(field, static_cast<int>(i), 0);
        timeLayout->addWidget(new QLabel(QString::fromLatin1(kFields[i].unit), timeFrame), static_cast<int>(i), 1);
        fields_[i] = field;
    }
    auto* dateFrame = new QGroupBox(QStringLiteral("Date"), this);
    dateFrame->setToolTip(QStringLiteral("Change date"));
    calendar_ = new QCalendarWidget(dateFrame);
    calendar_->setObjectName(QStringLiteral("MonthView1"));
    // A typed date would land after a pause, in the month the calendar's
    // typing starts from, and an Enter before that presses Ok with the old
    // day: the date is picked on the page only.
    calendar_->setDateEditEnabled(false);
    // Turning the page (month menu, arrows, a new year in the year box)
    // takes the picked day along, so that Ok writes a day the page shows.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        calendar_->setSelectedDate(DeviceClockDialog::dayOnPage(calendar_->selectedDate(), year, month));
    });
    if (auto* yearBox = calendar_->findChild<QSpinBox*>()) {
        // The box hides when it closes, which would hand the focus on to "&Now".
        connect(yearBox, &QSpinBox::editingFinished, calendar_, [this] { calendar_->setFocus(); });
        // Its Enter, once it has taken the year, goes on to its parents.
        yearBar_ = yearBox->parentWidget();
        yearBar_->installEventFilter(this);
    }
    // The day grid takes Enter for itself; here it presses the default button.
    days_ = calendar_->findChild<QTableView*>();
    if (days_ != nullptr)
        days_->installEventFilter(this);
    (new QVBoxLayout(dateFrame))->addWidget(calendar_);

    auto* nowBtn = shell::namedButton(this, QStringLiteral("NowBtn"), QStringLiteral("&Now"),
                                      QStringLiteral("Fill fields with actual time and date"),
                                      shell::ButtonKind::AutoDefault);
    okBtn_ = shell::namedButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"),
                                QStringLiteral("Change and close window"), shell::ButtonKind::Default);
    auto* abortBtn = shell::namedButton(this, QStringLiteral("AbortBtn"), QStringLiteral("&Abort"),
                                        QStringLiteral("Abort changes"), shell::ButtonKind::AutoDefault);
    connect(nowBtn, &QPushButton::clicked, this, &ChangeRTCFrm::NowBtn_Click);
    connect(okBtn_, &QPushButton::clicked, this, &ChangeRTCFrm::OkBtn_Click);
    connect(abortBtn, &QPushButton::clicked, this, &ChangeRTCFrm::AbortBtn_Click);

    auto* label1 = new QLabel(QStringLiteral("This Computer time:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    thisLbl_ = new QLabel(this);
    thisLbl_->setObjectName(QStringLiteral("ThisLbl"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(timeFrame, 0, 0);
    layout->addWidget(dateFrame, 0, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(nowBtn);
    buttons->addWidget(okBtn_);
    buttons->addWidget(abortBtn);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2);
    auto* pcTime = new QHBoxLayout;
    pcTime->addWidget(label1);
    pcTime->addWidget(thisLbl_);
    layout->addLayout(pcTime, 1, 0, 1, 3);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("RTCFrmTimer"));
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &ChangeRTCFrm::RTCFrmTimer_Timer);
    shell::ArrowKeyNavigator::install(this);

    RTCFrmTimer_Timer();
    timer_->start();
}

ChangeRTCFrm::~ChangeRTCFrm()
{
    timer_->stop();
}

void ChangeRTCFrm::RTCFrmTimer_Timer()
{
    // The modal dialog holds up the main loop, so it keeps the poll going.
    shell::monitorServices().PollDevice(false);
    const DeviceClockDialog::TickResult shown = logic_.tick(deviceClock_);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (shown.fieldTexts[i])
            fields_[i]->setText(*shown.fieldTexts[i]);
    if (shown.calendar)
        calendar_->setSelectedDate(*shown.calendar);
    const QDateTime pc = QDateTime::currentDateTime();
    thisLbl_->setText(QLocale().toString(pc.date(), QStringLiteral("dd. MMM., yyyy")) + QStringLiteral(" / ")
                      + pc.time().toString(QStringLiteral("hh:mm:ss")));
}

bool ChangeRTCFrm::leaveField(int i)
{
    QLineEdit* field = fields_.at(static_cast<std::size_t>(i));
    const DeviceClockDialog::LeaveResult r = logic_.leaveField(i, field->text());
    field->setText(r.text);
    return r.inRange;
}

void ChangeRTCFrm::NowBtn_Click()
{
    const QDateTime now = QDateTime::currentDateTime();
    const std::array<int, 3> values{now.time().hour(), now.time().minute(), now.time().second()};
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(QString::number(values[i]));
    calendar_->setSelectedDate(now.date());
    for (int i = 0; i < DeviceClockDialog::FieldCount; ++i)
        leaveField(i);
    okBtn_->setFocus();
}

void ChangeRTCFrm::OkBtn_Click()
{
    const std::optional<std::int32_t> seconds = DeviceClockDialog::okValue(
        {fields_[0]->text(), fields_[1]->text(), fields_[2]->text()}, calendar_->selectedDate());
    if (!seconds) {
        // The module's clock cannot hold it; wrapping would set a wrong date.
        shell::showMessage(QStringLiteral("The date and time lie outside the range of the module clock!"),
                           windowTitle(), shell::MsgIcon::Exclamation);
        return;
    }
    DeviceClockDialog::write(*seconds);
    timer_->stop();
    accept();
}

void ChangeRTCFrm::AbortBtn_Click()
{
    timer_->stop();
    reject();
}

bool ChangeRTCFrm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == days_ || watched == yearBar_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // On the days: Ok. From the year box, which has taken the year: no button.
            if (watched == days_)
                QDialog::keyPressEvent(key);
            event->accept();
            return true;
        }
    }
    for (int i = 0; i < DeviceClockDialog::FieldCount; ++i) {
        QLineEdit* field = fields_[static_cast<std::size_t>(i)];
        if (watched != field)
            continue;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!refocusing_) {
                logic_.enterField(i);
                QTimer::singleShot(0, field, &QLineEdit::selectAll);
            }
            break;
        case QEvent::FocusOut:
            if (!refocusing_ && !leaveField(i)) {
                // Out of range: the focus goes back and the text stays.
                refocusing_ = true;
                field->setFocus();
                refocusing_ = false;
                logic_.enterField(i);
            }
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                leaveField(i);
                field->selectAll();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::comm
