#pragma once
// ErrorFrm, "Runtime and Communication Errors": the SDO error list as a grid
// (rows kept by monitor/sdo_error_grid), its Clear, the direct-error-message
// option and the layout kept in the settings.

#include "monitor/error_window_reopening.h"
#include "monitor/sdo_error_grid.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace korvane::monitor {

class ErrorFrm : public shell::ChildWindow, public shell::ErrorListForm {
    Q_OBJECT
public:
    // Shows `errors`; its layout and its option are kept in `settings`.
    ErrorFrm(const comm::SdoErrorRing& errors, shell::Settings& settings, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // The whole list again while the window is loaded.
    void Refresh_Form() override;
    // The rows of the entries recorded since the grid was last brought up to date.
    void AddErrorToErrGrd() override;
    // Not for a failure the list held when the user closed the window.
    bool OpensForNewestError() override;

    QTableWidget* ErrGrd() const { return grid_; }
    QCheckBox* ErrOnChk() const { return errOnChk_; }
    QPushButton* ClearBtn() const { return clearBtn_; }
    QPushButton* DefaultVisualisation() const { return defaultBtn_; }
    QLabel* ErrorNum() const { return errorNum_; }
    const SdoErrorGrid& rows() const { return rows_; }

    void setVisible(bool visible) override;

public slots:
    void ClearBtn_Click();
    void DefaultVisualisation_Click();
    void ErrOnChk_Click(bool checked);
    void OkBtn_Click();
    void WhatsThisHelpBtn_Click();
    void Form_Activate();
    void Form_Deactivate();

protected:
    void loading() override { Form_Load(); }
    void activated() override { Form_Activate(); }
    void deactivated() override { Form_Deactivate(); }
    void unloading() override { Form_QueryUnload(); }

private:
    void Form_Load();
    void Form_QueryUnload();
    void FillErrorGrid();
    void appendRows(const QVector<QStringList>& rows);
    // Selects the last row, scrolls it to the top and shows the count.
    void showNewest();
    // Stores the column widths, and the size unless it is invalid.
    void storeSizeAndColumns(const QSize& windowSize);
    void resizeToDefault();

    QTableWidget* grid_ = nullptr;
    QCheckBox* errOnChk_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QPushButton* defaultBtn_ = nullptr;
    QPushButton* helpBtn_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QLabel* errorNum_ = nullptr;
    SdoErrorGrid rows_;
    ErrorWindowReopening reopening_;
    const comm::SdoErrorRing& errors_;
    shell::Settings& settings_;
};

} // namespace korvane::monitor
