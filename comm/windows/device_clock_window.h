#pragma once
// ChangeRTCFrm: the modal dialog "Change RTC Time and Date" that shows the
// module's clock beside the PC clock and sets the module's clock. It shows
// the clock value it is handed, which the device poll keeps current.

#include "comm/device_clock.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korvane::comm {

class ChangeRTCFrm : public QDialog {
    Q_OBJECT
public:
    explicit ChangeRTCFrm(const std::int32_t& deviceClock, QWidget* parent = nullptr);
    ~ChangeRTCFrm() override;

    QLineEdit* TimeTxt(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
    QCalendarWidget* MonthView1() const { return calendar_; }
    QTimer* RTCFrmTimer() const { return timer_; }

public slots:
    void RTCFrmTimer_Timer();
    void NowBtn_Click();
    void OkBtn_Click();
    void AbortBtn_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The leaving rule of field i; false when the value is out of range.
    bool leaveField(int i);

    const std::int32_t& deviceClock_;
    DeviceClockDialog logic_;
    std::array<QLineEdit*, DeviceClockDialog::FieldCount> fields_{};
    QCalendarWidget* calendar_ = nullptr;
    // The calendar's day grid, and the bar that holds its year box.
    QWidget* days_ = nullptr;
    QWidget* yearBar_ = nullptr;
    QLabel* thisLbl_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QTimer* timer_ = nullptr;
    bool refocusing_ = false;
};

} // namespace korvane::comm
