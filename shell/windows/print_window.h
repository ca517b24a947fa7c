#pragma once
// PrintFrm: the modeless print window (page selection, printer, print) and
// the printing of the workspace header page.

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QPrinter;

namespace korvane::shell {

class PrintFrm : public QDialog {
    Q_OBJECT
public:
    // The one print window, created on first use.
    static PrintFrm& instance(QWidget* parent = nullptr);
    static void destroyInstance();
    ~PrintFrm() override;

    std::array<int, 3> PrnFrmFlags{};
    std::array<int, 3> PrnAxisFlags{};

    QCheckBox* printCheck(int i) const { return printChecks_[static_cast<size_t>(i)]; }
    QCheckBox* axisCheck(int i) const { return axisChecks_[static_cast<size_t>(i)]; }

    void Form_Load();
    void PrintBtn_Click();
    void PrintAllBtn_Click();
    void PrinterBtn_Click();
    void AbortBtn_Click();

    // Prints the header page of the current workspace as one print job.
    static bool printHeaderPage(QPrinter& printer);
    // The printer "Printer..." set up and "Print" prints to, shared by every
    // printout. A job that could not start is ended first, so that a failed
    // print never blocks the next one.
    QPrinter& printer();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    explicit PrintFrm(QWidget* parent);
    void PrintChk_Click(int i);
    void AxisChk_Click(int i);
    void Form_Unload();

    std::array<QCheckBox*, 3> printChecks_{};
    std::array<QCheckBox*, 3> axisChecks_{};
    std::unique_ptr<QPrinter> printer_;
};

} // namespace korvane::shell
