#pragma once
// DOFrm: the window "Digital Outputs", the configuration words of outputs 0
// to 3 (objects 0x2007 subs 1 to 4) as a matrix of boxes, with an Invert
// and a Force box per output and the outputs' states on the row LEDs.

#include "monitor/device_actual.h"
#include "parameters/windows/digital_io_window.h"

#include <array>

namespace korvane::parameters {

class DOFrm : public DigitalIoWindow {
    Q_OBJECT
public:
    // Shows and writes the configuration words in `actual`.
    DOFrm(monitor::ActualData& actual, const shell::ModelData& model, const shell::SharedState& shared,
          monitor::ConfigurationWordReads& reads);

    // The box of bit `row` in the column of `output`.
    QCheckBox* DOChk(int output, int row) const { return bits_.at(static_cast<std::size_t>(output)).at(static_cast<std::size_t>(row)); }
    QCheckBox* DOinvChk(int output) const { return invert_.at(static_cast<std::size_t>(output)); }
    QCheckBox* DOoutChk(int output) const { return force_.at(static_cast<std::size_t>(output)); }
    QWidget* InvShp(int row) const { return circles_.at(static_cast<std::size_t>(row)); }

public slots:
    // DO0Chk_Click to DO3Chk_Click: the column's array index is the bit.
    void DOChk_Click(int output, int index);
    void DOinvChk_Click(int index);
    void DOoutChk_Click(int index);

protected:
    void fill() override;

private:
    monitor::ActualData& actual_;
    std::array<std::array<QCheckBox*, IoRows>, OutputWords> bits_{};
    std::array<QCheckBox*, OutputWords> invert_{};
    std::array<QCheckBox*, OutputWords> force_{};
    std::array<QWidget*, 3> circles_{};
};

} // namespace korvane::parameters
