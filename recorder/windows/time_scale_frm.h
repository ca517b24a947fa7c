#pragma once
// TimeScaleFrm: the modal dialog "Time-Scale" for the recorder graph's time
// axis, the traces' line width and the coupling of takes. Thin over
// TimeScaleEdit: each box is validated when it is left, and "&Ok" hands back
// the numbers entered; "&Cancel" or closing hands back nothing.

#include "recorder/time_scale_values.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace korvane::recorder {

class TimeScaleFrm : public QDialog {
    Q_OBJECT
public:
    // variables: the value index of the definition chosen for each trace, -1 none.
    TimeScaleFrm(const TimeScaleValues& values, const RecMsgDef* definition,
                 const std::array<std::int32_t, 4>& variables, QWidget* parent = nullptr);
    ~TimeScaleFrm() override;

    // What the dialog hands back: Changed after "&Ok" only.
    const TimeScaleValues& values() const { return edit_.values(); }

    QLineEdit* SetValueTxb(int box) const { return boxes_.at(static_cast<std::size_t>(box - 1)); }
    QComboBox* CPosCbo() const { return coupleList_; }
    QComboBox* StateCbo() const { return edgeList_; }
    QComboBox* Cbo() const { return widthList_; }
    QLabel* UnitLbl() const { return unitLabel_; }

public slots:
    void OkCom_Click();
    void CancleCom_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leaveBox(int box);

    TimeScaleEdit edit_;
    std::array<QLineEdit*, 5> boxes_{};
    QComboBox* coupleList_ = nullptr;
    QComboBox* edgeList_ = nullptr;
    QComboBox* widthList_ = nullptr;
    QLabel* unitLabel_ = nullptr;
};

} // namespace korvane::recorder
