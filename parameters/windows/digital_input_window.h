#pragma once
// DIFrm: the window "Digital Inputs", the configuration words of inputs 0 to
// 5 (objects 0x2008 subs 1 to 6) and of the software input (0x2009 sub 1) as
// a matrix of boxes, with an Invert box per word, the inputs' word LEDs
// (bit 31) and their states on the row LEDs.

#include "monitor/device_actual.h"
#include "parameters/windows/digital_io_window.h"

#include <array>

namespace korvane::parameters {

class DIFrm : public DigitalIoWindow {
    Q_OBJECT
public:
    // Shows and writes the configuration words in `actual`.
    DIFrm(monitor::ActualData& actual, const shell::ModelData& model, const shell::SharedState& shared,
          monitor::ConfigurationWordReads& reads);

    // The box of bit `row` in `column` (inputs 0 to 5, 6 the software input).
    QCheckBox* DOChk(int column, int row) const { return bits_.at(static_cast<std::size_t>(column)).at(static_cast<std::size_t>(row)); }
    QCheckBox* DOinvChk(int column) const { return invert_.at(static_cast<std::size_t>(column)); }
    QCheckBox* SWIPChk() const { return softwareInput_; }

public slots:
    // DO0Chk_Click to DO6Chk_Click: the column's array index is the bit.
    void DOChk_Click(int column, int index);
    void DOinvChk_Click(int index);
    void SWIPChk_Click();

protected:
    void fill() override;

private:
    monitor::ActualData& actual_;
    std::array<std::array<QCheckBox*, IoRows>, InputColumns> bits_{};
    std::array<QCheckBox*, InputColumns> invert_{};
    QCheckBox* softwareInput_ = nullptr;
};

} // namespace korvane::parameters
