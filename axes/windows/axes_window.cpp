/*
 * Builds the five tabs of the axis window and keeps them in step with three sources: the workspace
 * axis being edited, the device's axis and the values the poll delivers. Refresh_Form writes
 * stored values into the fields through the same change handlers that typing uses, so showing a
 * value also limits it. RefreshStatus and ClearStatus follow the poll, and a running auto-phasing
 * measurement advances only from there. SelectedAxis ties the parts together: the field, status
 * and auto-phasing routines read it, and listedAxis_ records which axis was last handled. The
 * constructor must build every page before it collects the named controls that PaintCompareColors
 * looks up.
 */
#include "axes/windows/axes_window.h"

#include "axes/axis_errors.h"
#include "axes/axis_selection.h"
#include "axes/windows/profile_page.h"
#include "databases/windows/type_window.h"
#include "monitor/compare_marks.h"
#include "monitor/status_texts.h"
#include "shell/core/text_tables.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/color_code.h"
#include "shell/ui/named_button.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/status_icon.h"
#include "shell/ui/text_width.h"
#include "shell/ui/ui_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace korvane::axes {

namespace {

// Gives names such as "ParamTxt(5)". PaintCompareColors builds its lookup keys with the same
// function, so a change of the format here stays consistent, while a name spelled by hand would
// have to match it exactly.
QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// The field carries no validator: any text can be typed, and the limits apply when the change
// handler stores it. The object name is required, because only named controls can receive a
// compare colour.
QLineEdit* numberField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    // Wide enough for a signed 32-bit number.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-2147483647")) + 12);
    return field;
}

QLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for any actual value: a signed 32-bit value in tenths is the widest.
    shell::holdWidthFor(*label, shell::kWidestTenths32);
    return label;
}

// One row of a parameter page: the caption, one or more fields side by side and the unit.
void addRow(QGridLayout* grid, int row, const QString& caption, std::initializer_list<QWidget*> fields,
            const QString& unit = {})
{
    // Set again for each row with the same value, so that a caller can hand over a fresh grid
    // without preparing it.
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(caption), row, 0);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(4);
    for (QWidget* field : fields)
        boxes->addWidget(field);
    // Keeps the fields together at the left when the column is wider than they are.
    boxes->addStretch(1);
    grid->addLayout(boxes, row, 1);
    // Without a unit, column 2 stays free. The ramp rows depend on this, as they put their own
    // changeable label there.
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit), row, 2);
    // Room to spare goes behind the units.
    grid->setColumnStretch(3, 1);
}

// The page's picture is kept in its tab data by key, so that it is replaced only when it changes.
constexpr int ActualValuesTab = NerxAxesFrm::ActualValuesPage;

} // namespace

// autoPhasing_ is built from the references passed in and keeps working on the same status, model
// and flags as the window. Nothing is filled here: the fields stay empty until Refresh_Form runs
// on activation, and the lists until loading().
NerxAxesFrm::NerxAxesFrm(monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared)
    : actual_(actual), model_(model), shared_(shared), autoPhasing_(actual.AutoPhaseStatus, model, shared)
{
    setObjectName(QStringLiteral("NerxAxesFrm"));
    setWindowTitle(QStringLiteral("VOK-Axes"));

    // The window's own surface under the controls: the no-axes hint speaks there.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("AxesBody"));
    (new QVBoxLayout(this))->addWidget(body);
    layout()->setContentsMargins(0, 0, 0, 0);

    axisList_ = new QComboBox(body);
    axisList_->setObjectName(QStringLiteral("AxisCbo"));
    axisList_->setToolTip(QStringLiteral("Choose Axis"));
    axisList_->setMinimumContentsLength(30);
    tabs_ = new QTabWidget(body);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // The tabs must be added in the order of the Page enum, because its values serve directly as
    // tab indexes when pages are selected, enabled or given a picture.
    tabs_->addTab(buildParameterPage(), QStringLiteral("&Parameter"));
    tabs_->addTab(buildMotionControlPage(), QStringLiteral("&Motion Control"));
    tabs_->addTab(buildProfilePage(), QStringLiteral("M&otion Profiles"));
    tabs_->addTab(buildActualValuesPage(), QStringLiteral("Actual &Values"));
    tabs_->addTab(buildAutoPhasingPage(), QStringLiteral("A&uto Phasing"));

    // The axis list beside the tabs, so that the pages get the height.
    tabs_->setCornerWidget(axisList_, Qt::TopRightCorner);
    // From here on the local variable hides QWidget::layout(), which the margins above still
    // needed for the window's outer layout.
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(tabs_, 1);
    // With no axes both the list and the tabs are disabled, which leaves this surface to explain
    // why. The text comes from a function, since the number of axes can change while the window
    // exists.
    setHint(body, [this] {
        return moduleHasAxes() ? QString()
                               : QStringLiteral("Change the Axes Number in VOK-Modul dialog for preparing axes");
    });

    // QComboBox::activated comes only from a choice by the user. Code that sets the index
    // therefore has to run the handler itself, as Refresh_Form does.
    connect(axisList_, &QComboBox::activated, this, &NerxAxesFrm::AxisCbo_Click);
    autoPhasing_.offsetTaken = [this](int axis) { offsetTaken(axis); };
    // Runs after addTab has made the pages children of the tab control, as the search goes through
    // the whole child tree. The map is filled only once, so a control created later would never be
    // painted. With two equal names, emplace keeps the first one found.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            namedControls_.emplace(child->objectName(), child);
    shell::ArrowKeyNavigator::install(this);
}

QWidget* NerxAxesFrm::buildProfilePage()
{
    // The qualified name is needed: inside this class, plain ProfilePage means the enumerator of
    // Page and hides the class.
    profilePage_ = new axes::ProfilePage(*this, model_, shared_);
    axes::ProfilePage* page = profilePage_;
    for (QLineEdit* field : {page->EndPosTxt(), page->KsTxt(), page->NmTxt()})
        setLeaveRule(field, [page, field] { page->HeaderTxt_LostFocus(field); });
    // Leaving the name field marks the workspace as changed whether or not the text was edited.
    // The cursor goes to the start so that a long name shows its beginning.
    setLeaveRule(page->ProfTxt(), [this, page] {
        page->ProfTxt()->setCursorPosition(0);
        shared_.WorkspaceChanged = true;
    });
    setHint(page->ProfilesGrid(), [] { return QStringLiteral("[Ctrl+C/V] to copy/paste selection to/from clipboard"); });
    return page;
}

// Creates the fields in index order first and lays them out afterwards. The index is what
// setFieldText, storeSetField and the handlers share, so a field may move to another row freely,
// but its number must stay. On screen the numbers are out of order: 26 stands beside 11, and 21
// comes before 14.
QWidget* NerxAxesFrm::buildParameterPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ParameterPage"));
    for (int i = 0; i < SetFieldCount; ++i) {
        QLineEdit* field = numberField(page, indexed("ParamTxt", i));
        setFields_[i] = field;
        // textEdited is sent for typing only, not for setText. Filling a field therefore has no
        // effect on the workspace unless the change is run explicitly, which showSetField does.
        connect(field, &QLineEdit::textEdited, this, [this, i] { ParamTxt_Change(i); });
        setLeaveRule(field, [this, i] { ParamTxt_LostFocus(i); });
        setHint(field, [this, i] {
            return moduleHasAxes() ? setFieldHint(i, deviceAxis(), workspaceAxis()) : QString();
        });
    }
    // The three names are texts; the type names and the pole counts only show their values.
    for (int i : {0, 1, 2}) {
        ParamTxt(i)->setAlignment(Qt::AlignLeft);
        ParamTxt(i)->setMaxLength(255);
        ParamTxt(i)->setMinimumWidth(ParamTxt(i)->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
        ParamTxt(i)->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    for (int i : {1, 2, 15, 16})
        ParamTxt(i)->setEnabled(false);

    const char* const typeCaptions[] = {"Drive type ...", "Motor type ..."};
    const char* const sendTips[] = {"If checked the Drive-File will be built new and send",
                                    "If checked the Motor-File will be built new and send"};
    // Index 0 is the drive and 1 the motor in the captions, the tips, the buttons, the boxes and
    // the send flags. The matching type name is in ParamTxt(i + 1), since ParamTxt(0) holds the
    // axis description.
    for (int i = 0; i < 2; ++i) {
        typeButtons_[i] = shell::namedButton(page, indexed("ParamBtn", i), QLatin1String(typeCaptions[i]));
        connect(typeButtons_[i], &QPushButton::clicked, this, [this, i] { ParamBtn_Click(i); });
        sendBoxes_[i] = new QCheckBox(QStringLiteral("Send again"), page);
        sendBoxes_[i]->setObjectName(indexed("SendChk", i));
        sendBoxes_[i]->setToolTip(QLatin1String(sendTips[i]));
        connect(sendBoxes_[i], &QCheckBox::clicked, this, [this, i] { SendChk_Click(i); });
    }
    for (int field : {5, 6}) {
        // The labels are stored from 0 but addressed by their field: 5 goes to slot 0 and 6 to
        // slot 1. The text for 0 is only a start value, and ParamTxt_Change replaces it as soon as
        // a ramp is shown.
        rampUnits_[field - 5] = new QLabel(rampUnitText(0), page);
        rampUnits_[field - 5]->setObjectName(indexed("RampUnitLbl", field));
    }

    auto* left = new QGridLayout;
    int row = 0;
    left->addWidget(new QLabel(QStringLiteral("Axis description")), row, 0);
    left->addWidget(ParamTxt(0), row++, 1, 1, 2);
    for (int i = 0; i < 2; ++i) {
        auto* type = new QHBoxLayout;
        type->addWidget(ParamBtn(i));
        type->addWidget(SendChk(i));
        left->addLayout(type, row, 0);
        left->addWidget(ParamTxt(i + 1), row++, 1, 1, 2);
    }
    addRow(left, row++, QStringLiteral("Max. Motor velocity"), {ParamTxt(3)}, QStringLiteral("[rpm]"));
    addRow(left, row++, QStringLiteral("Error Motor velocity"), {ParamTxt(4)}, QStringLiteral("[rpm]"));
    // The row is not advanced here because the next statement puts the unit label into column 2 of
    // the same row and advances it then.
    addRow(left, row, QStringLiteral("DSP command ramp up"), {ParamTxt(5)});
    left->addWidget(RampUnitLbl(5), row++, 2);
    addRow(left, row, QStringLiteral("DSP command r. down"), {ParamTxt(6)});
    left->addWidget(RampUnitLbl(6), row++, 2);
    addRow(left, row++, QStringLiteral("Motor torque limit"), {ParamTxt(7)}, QStringLiteral("[%]"));
    addRow(left, row++, QStringLiteral("Drive current peak limit"), {ParamTxt(8)}, QStringLiteral("[%]"));
    addRow(left, row++, QStringLiteral("Velocity filter KF1, KF2"), {ParamTxt(9), ParamTxt(10)});
    addRow(left, row++, QStringLiteral("Velocity control P-Gain/off, I-Gain/off"),
           {ParamTxt(11), ParamTxt(26), ParamTxt(12), ParamTxt(27)});
    addRow(left, row++, QStringLiteral("Current control Gain"), {ParamTxt(13)});
    // After the last addRow, row is the number of the first unused row. Stretching that one takes
    // up spare height, so the filled rows stay together at the top.
    left->setRowStretch(row, 1);
    // The four gains share one row.
    for (int i : {9, 10, 11, 26, 12, 27})
        ParamTxt(i)->setFixedWidth(ParamTxt(i)->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);

    auto* right = new QGridLayout;
    row = 0;
    addRow(right, row++, QStringLiteral("Drive load level scale factor"), {ParamTxt(21)}, QStringLiteral("[%]"));
    addRow(right, row++, QStringLiteral("Motor load level scale factor"), {ParamTxt(22)}, QStringLiteral("[%]"));
    addRow(right, row++, QStringLiteral("Resolver angle offset"), {ParamTxt(14)});
    addRow(right, row++, QStringLiteral("Resolver Poles, Motor Poles"), {ParamTxt(15), ParamTxt(16)});
    addRow(right, row++, QStringLiteral("Max. Resolver to Digital resolution"), {ParamTxt(17)});
    addRow(right, row++, QStringLiteral("Simulated Encoder output"), {ParamTxt(18)}, QStringLiteral("[counts/U]"));
    addRow(right, row++, QStringLiteral("Motor turn direction"), {ParamTxt(19)});
    addRow(right, row++, QStringLiteral("Velocity, Torque Mode"), {ParamTxt(20)});
    // An empty row of 12 pixels that sets the brake times apart from the fields above.
    right->setRowMinimumHeight(row++, 12);
    addRow(right, row++, QStringLiteral("Brake activation time nom., max."), {ParamTxt(24), ParamTxt(25)},
           QStringLiteral("[ms]"));
    addRow(right, row++, QStringLiteral("Brake release open time"), {ParamTxt(23)}, QStringLiteral("[ms]"));
    right->setRowStretch(row, 1);
    for (int i : {15, 16, 24, 25})
        ParamTxt(i)->setFixedWidth(ParamTxt(i)->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    return page;
}

// Works like the parameter page: fields by index first, then the rows in display order, so 13 and
// 14 stand among the lower numbers. The captions live here only, while the meaning of each index
// is fixed by motionFieldText and storeMotionField.
QWidget* NerxAxesFrm::buildMotionControlPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("MotionControlPage"));
    for (int i = 0; i < MotionFieldCount; ++i) {
        QLineEdit* field = numberField(page, indexed("MControlTxt", i));
        motionFields_[i] = field;
        connect(field, &QLineEdit::textEdited, this, [this, i] { MControlTxt_Change(i); });
        setLeaveRule(field, [this, i] { MControlTxt_LostFocus(i); });
        setHint(field, [this, i] {
            return moduleHasAxes() ? motionFieldHint(i, deviceAxis(), workspaceAxis()) : QString();
        });
    }
    shape_ = new QComboBox(page);
    shape_->setObjectName(QStringLiteral("ShapeCbo"));
    // The position in this list is stored as the axis's Shape by ShapeCbo_Click, so reordering the
    // entries would change the meaning of values already stored.
    shape_->addItems(shapeEntries());
    connect(shape_, &QComboBox::activated, this, &NerxAxesFrm::ShapeCbo_Click);

    auto* left = new QGridLayout;
    int row = 0;
    addRow(left, row++, QStringLiteral("Motion Control Mode"), {MControlTxt(0)});
    addRow(left, row++, QStringLiteral("Set value input filter (shift factor)"), {MControlTxt(13)},
           QStringLiteral("[2* ms]"));
    addRow(left, row++, QStringLiteral("Position"), {MControlTxt(1)}, QStringLiteral("[counts]"));
    addRow(left, row++, QStringLiteral("Position tolerance window"), {MControlTxt(2)}, QStringLiteral("[counts]"));
    addRow(left, row++, QStringLiteral("Velocity, Torque com."), {MControlTxt(3)}, QStringLiteral("[rpm, 15BitDAC]"));
    addRow(left, row++, QStringLiteral("Torque limit"), {MControlTxt(4)}, QStringLiteral("[7 BitDAC]"));
    addRow(left, row++, QStringLiteral("Acceleration"), {MControlTxt(5)}, QStringLiteral("[rpm/ms]"));
    addRow(left, row++, QStringLiteral("Deceleration"), {MControlTxt(6)}, QStringLiteral("[rpm/ms]"));
    addRow(left, row++, QStringLiteral("Position gain"), {MControlTxt(7)}, QStringLiteral("[1/s]"));
    addRow(left, row++, QStringLiteral("Switch time"), {MControlTxt(14)}, QStringLiteral("[ms]"));
    addRow(left, row++, QStringLiteral("Shape"), {ShapeCbo()});
    left->setRowStretch(row, 1);

    auto* right = new QGridLayout;
    row = 0;
    addRow(right, row++, QStringLiteral("Variable profile set position"), {MControlTxt(8)});
    addRow(right, row++, QStringLiteral("Profile number"), {MControlTxt(9)});
    addRow(right, row++, QStringLiteral("Profile velocity scale"), {MControlTxt(10)}, QStringLiteral("[%]"));
    addRow(right, row++, QStringLiteral("Profile min velocity outside profile"), {MControlTxt(11)},
           QStringLiteral("[rpm]"));
    addRow(right, row++, QStringLiteral("Profile dynamic compensation time"), {MControlTxt(12)},
           QStringLiteral("[us]"));
    right->setRowStretch(row, 1);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right);
    return page;
}

// The rows follow the order of the texts from monitor::ActualValueTexts, so captions, units and
// that array must be changed together. Rows 2, 3 and 4 are also copied to the auto-phasing page.
QWidget* NerxAxesFrm::buildActualValuesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ActualValuesPage"));
    const char* const captions[] = {"Position", "Velocity", "Torque", "Motor load level",
                                    "Drive load level", "PWM Water valve output", "Torque resolution"};
    const char* const units[] = {"[counts]", "[rpm]", "[Nm]", "[%]", "[%]", "[%]", "[Nm /max lrms]"};
    auto* values = new QGridLayout;
    for (int i = 0; i < ActualValueCount; ++i) {
        actualValues_[i] = valueLabel(page, indexed("ActualValueLbl", i));
        addRow(values, i, QLatin1String(captions[i]), {actualValues_[i]}, QLatin1String(units[i]));
    }
    values->setRowStretch(ActualValueCount, 1);

    errors_ = new QListWidget(page);
    errors_->setObjectName(QStringLiteral("ErrorList"));
    errors_->setToolTip(QStringLiteral("Errors from the axis"));
    warnings_ = new QListWidget(page);
    warnings_->setObjectName(QStringLiteral("WarningList"));
    warnings_->setToolTip(QStringLiteral("Warnings from the axis"));
    // The lists take the height the value column leaves them.
    for (QListWidget* list : {errors_, warnings_}) {
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        list->setMinimumHeight(list->fontMetrics().height() * 3);
    }
    clearErrors_ = shell::namedButton(page, QStringLiteral("ErrorClearBtn"), QStringLiteral("&Clear Errors"));
    connect(clearErrors_, &QPushButton::clicked, this, &NerxAxesFrm::ErrorClearBtn_Click);

    auto* lists = new QVBoxLayout;
    lists->addWidget(new QLabel(QStringLiteral("Errors")));
    lists->addWidget(errors_, 1);
    lists->addWidget(clearErrors_, 0, Qt::AlignRight);
    lists->addWidget(new QLabel(QStringLiteral("Warnings")));
    lists->addWidget(warnings_, 1);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(values);
    columns->addSpacing(16);
    columns->addLayout(lists, 1);
    return page;
}

// The nine labels have three sources. Refresh_Form fills 0, 1 and 6 from the device's axis,
// RefreshStatus copies 2, 3 and 4 from the actual values, and showAutoPhasing writes 5, 7 and 8
// from the state of the measurement.
QWidget* NerxAxesFrm::buildAutoPhasingPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AutoPhasingPage"));
    for (int i = 0; i < AutoPhaseLabelCount; ++i)
        autoPhaseLabels_[i] = valueLabel(page, indexed("AutoPhaseLbl", i));
    // The step and error texts are sentences.
    for (int i : {5, 8}) {
        AutoPhaseLbl(i)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        AutoPhaseLbl(i)->setMinimumWidth(
            AutoPhaseLbl(i)->fontMetrics().horizontalAdvance(QStringLiteral("Set auto phasing parameters, enable axis"))
            + 12);
    }

    auto* resolver = new QGroupBox(QStringLiteral("Resolver"), page);
    resolver->setObjectName(QStringLiteral("ResolverFrame"));
    auto* resolverRows = new QGridLayout(resolver);
    addRow(resolverRows, 0, QStringLiteral("Motor Poles"), {AutoPhaseLbl(0)});
    addRow(resolverRows, 1, QStringLiteral("Resolver Poles"), {AutoPhaseLbl(1)});
    addRow(resolverRows, 2, QStringLiteral("Last resolver angle offset"), {AutoPhaseLbl(6)});
    addRow(resolverRows, 3, QStringLiteral("Measured resolver angle offset"), {AutoPhaseLbl(7)});

    auto* info = new QGroupBox(QStringLiteral("Info"), page);
    info->setObjectName(QStringLiteral("InfoFrame"));
    auto* infoRows = new QGridLayout(info);
    addRow(infoRows, 0, QStringLiteral("Torque"), {AutoPhaseLbl(2)}, QStringLiteral("[Nm]"));
    addRow(infoRows, 1, QStringLiteral("Motor load level"), {AutoPhaseLbl(3)}, QStringLiteral("[%]"));
    addRow(infoRows, 2, QStringLiteral("Drive load level"), {AutoPhaseLbl(4)}, QStringLiteral("[%]"));
    addRow(infoRows, 3, QStringLiteral("Auto phasing state"), {AutoPhaseLbl(5)});
    addRow(infoRows, 4, QStringLiteral("Auto phasing errors"), {AutoPhaseLbl(8)});

    autoPhaseButtons_[0] = shell::namedButton(page, indexed("AutoPhaseBtn", 0), QStringLiteral("&Start"),
                                              QStringLiteral("Start or finish Auto Phasing"));
    autoPhaseButtons_[1] = shell::namedButton(page, indexed("AutoPhaseBtn", 1), QStringLiteral("&Abort"),
                                              QStringLiteral("Abort Auto Phasing"));
    for (int i = 0; i < 2; ++i)
        connect(autoPhaseButtons_[i], &QPushButton::clicked, this, [this, i] { AutoPhaseBtn_Click(i); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AutoPhaseBtn(0));
    buttons->addWidget(AutoPhaseBtn(1));
    buttons->addStretch(1);
    auto* frames = new QVBoxLayout;
    frames->addWidget(resolver);
    frames->addWidget(info);
    frames->addStretch(1);
    auto* columns = new QHBoxLayout(page);
    columns->addLayout(frames, 1);
    columns->addLayout(buttons);
    return page;
}

// Returns a reference into the model, so writing to the result edits the workspace; the method can
// be const because model_ is a reference member. shownAxis picks the index from SelectedAxis and
// the module's data, and at() throws if that index lies outside the array.
shell::AxisData& NerxAxesFrm::workspaceAxis() const
{
    return model_.WorkspaceAxes.at(static_cast<std::size_t>(shownAxis(SelectedAxis, model_.WorkspaceModul)));
}

// The index is taken from the workspace module here too, not from the device's, so that hints and
// compare colours always set the same axis side by side.
shell::AxisData& NerxAxesFrm::deviceAxis() const
{
    return model_.DeviceAxes.at(static_cast<std::size_t>(shownAxis(SelectedAxis, model_.WorkspaceModul)));
}

bool NerxAxesFrm::moduleHasAxes() const
{
    return model_.WorkspaceModul.AxesNum != 0;
}

// ---------------------------------------------------------------- filling

void NerxAxesFrm::Refresh_Form()
{
    // Rebuilds the axis list, settles which axis is shown and then fills each page from it. That
    // order matters, because the fill routines below read workspaceAxis(), which depends on
    // SelectedAxis.
    const shell::ModelData& m = model_;
    {
        // Clearing and refilling moves the current index, and nobody should be told of these
        // passing states. The real selection is set again below.
        const QSignalBlocker quiet(axisList_);
        axisList_->clear();
        axisList_->addItems(axisListEntries(m));
    }
    const bool axes = moduleHasAxes();
    axisList_->setEnabled(axes);
    tabs_->setEnabled(axes);
    if (axes) {
        // If this yields another axis than the last one handled, AxisCbo_Click calls Refresh_Form
        // a second time from inside this call. With listedAxis_ at 2 and the shown axis now 0, the
        // inner call finds both at 0 and fills everything, and then the outer call fills it once
        // more. It does not go deeper.
        SelectedAxis = shownAxis(SelectedAxis, m.WorkspaceModul);
        shell::setValueAndRun(*axisList_, SelectedAxis, [this](int) { AxisCbo_Click(); });
    } else {
        // The handler is not run here, so SelectedAxis keeps its value while the module has no
        // axes.
        const QSignalBlocker quiet(axisList_);
        axisList_->setCurrentIndex(0);
    }

    // Disabled fields are included: they also show their value and run their change. Without axes
    // the change handler returns at once, so texts are shown but nothing is stored.
    for (int i = 0; i < SetFieldCount; ++i)
        showSetField(i);
    for (int i = 0; i < MotionFieldCount; ++i)
        showMotionField(i);
    // A Shape that has no entry in the list skips the handler, so the stored value is not
    // overwritten by whatever the box happens to show.
    if (const std::optional<int> entry = shapeEntry(workspaceAxis().Shape))
        shell::setValueAndRun(*shape_, *entry, [this](int) { ShapeCbo_Click(); });
    profilePage_->SetProfileCbo();

    // Labels 5, 7 and 8 are emptied in both cases. If a measurement is running, the next
    // RefreshStatus writes them again through AutoPhaseCheck.
    if (shared_.DeviceProfile != 0) {
        const AutoPhaseAxisTexts texts = autoPhaseAxisTexts(deviceAxis());
        AutoPhaseLbl(0)->setText(texts.motorPoles);
        AutoPhaseLbl(1)->setText(texts.resolverPoles);
        AutoPhaseLbl(6)->setText(texts.angleOffset);
        for (int i : {5, 7, 8})
            AutoPhaseLbl(i)->clear();
    } else {
        for (int i : {0, 1, 5, 6, 7, 8})
            AutoPhaseLbl(i)->clear();
    }
    enableAutoPhasingPage();
    profilePage_->showHeaderAndButtons();
}

void NerxAxesFrm::ActualizeProfileGrid()
{
    profilePage_->ActualizeProfileGrid();
}

// The stored value is read twice because running the change can alter it. Suppose a limit is 100
// and 150 is stored: the field gets 150, the change stores 100, the second reading gives "100",
// and as this differs from the field it is shown as well. A value within its limits needs the
// first pass only.
void NerxAxesFrm::showSetField(int index)
{
    QLineEdit* field = ParamTxt(index);
    const auto change = [this, index](const QString&) { ParamTxt_Change(index); };
    shell::setValueAndRun(*field, setFieldText(index, workspaceAxis()), change);
    // A value the change limited is shown as stored.
    if (const QString stored = setFieldText(index, workspaceAxis()); stored != field->text())
        shell::setValueAndRun(*field, stored, change);
    field->setCursorPosition(0);
}

// The counterpart of showSetField for the motion fields, with the same two readings. It writes to
// the workspace as well as to the screen, so it is not a pure display routine.
void NerxAxesFrm::showMotionField(int index)
{
    QLineEdit* field = MControlTxt(index);
    const auto change = [this, index](const QString&) { MControlTxt_Change(index); };
    shell::setValueAndRun(*field, motionFieldText(index, workspaceAxis()), change);
    if (const QString stored = motionFieldText(index, workspaceAxis()); stored != field->text())
        shell::setValueAndRun(*field, stored, change);
    field->setCursorPosition(0);
}

void NerxAxesFrm::ShowFirstPage()
{
    tabs_->setCurrentIndex(ParameterPage);
}

void NerxAxesFrm::ShowActualValuesPage()
{
    tabs_->setCurrentIndex(ActualValuesPage);
}

// ---------------------------------------------------------------- display refresh

void NerxAxesFrm::PaintCompareColors()
{
    // A mark names its control by text and number. Index -1 uses the plain name, such as
    // "ShapeCbo", while index 5 on "ParamTxt" becomes "ParamTxt(5)". Names that are not in the map
    // are passed over silently, so a renamed control loses its colour without any error.
    for (const monitor::ControlMark& mark :
         monitor::AxisMarks(workspaceAxis(), deviceAxis(), shared_.Online, SelectedProf)) {
        const QString name = mark.index < 0 ? mark.control : indexed(qPrintable(mark.control), mark.index);
        if (const auto control = namedControls_.find(name); control != namedControls_.end())
            shell::PaintBackground(*control->second, mark.color);
    }
    const shell::SharedState& s = shared_;
    // The flags in the shared state decide, and the boxes only follow them. Setting the boxes on
    // each repaint shows a flag that was changed outside this window.
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker quiet(sendBoxes_[i]);
        sendBoxes_[i]->setChecked((i == 0 ? s.SendDriveFile : s.SendMotorFile) != 0);
    }
}

void NerxAxesFrm::RefreshStatus()
{
    const monitor::AxisActual& actual = actual_.Axis.at(static_cast<std::size_t>(SelectedAxis));
    const std::array<std::int32_t, 2> words{actual.ErrorRegister, actual.WarningRegister};
    // An empty listedWords_ differs from every pair, so the first pass builds the lists even when
    // both words are 0. Afterwards they are rebuilt only when a word changes, which keeps the
    // user's selection and scroll position between polls.
    if (listedWords_ != words)
        listStatusWords();
    const std::array<QString, ActualValueCount> texts = monitor::ActualValueTexts(actual);
    for (int i = 0; i < ActualValueCount; ++i)
        ActualValueLbl(i)->setText(texts[static_cast<std::size_t>(i)]);
    // These three rows have the same numbers on both pages: torque, motor load and drive load. The
    // copy has to follow the loop above, or it would lag one refresh behind.
    for (int i : {2, 3, 4})
        AutoPhaseLbl(i)->setText(ActualValueLbl(i)->text());
    if (autoPhasing_.running())
        AutoPhaseCheck();
}

// Takes the place of RefreshStatus when there is no device to report on. The value labels keep
// their last texts; only the lists and the page picture are emptied.
void NerxAxesFrm::ClearStatus()
{
    // A device that stays silent can no longer report the end of a running
    // measurement. It is ended before the message: the display refresh goes on
    // while that is open.
    if (autoPhasing_.deviceLost(actual_.DeviceAnsweredAt, actual_.PassesWithoutDevice)) {
        showAutoPhasing();
        AutoPhasing::tellDeviceLost();
    }
    // Emptied lists have to go together with remembered words of 0. If the words were {4, 0}
    // before the loss and are {4, 0} again afterwards, the comparison with {0, 0} rebuilds the
    // lists; with the old pair kept, they would stay empty.
    errors_->clear();
    warnings_->clear();
    setActualValuesPicture(QString());
    // The next module of a known type lists every word that is not 0.
    listedWords_ = std::array<std::int32_t, 2>{0, 0};
}

// Rebuilds without comparing, so loading() can use it to match the lists to the axis on the
// screen. It records the words it used, which stops RefreshStatus from repeating the work until
// one of them changes.
void NerxAxesFrm::listStatusWords()
{
    const monitor::AxisActual& actual = actual_.Axis.at(static_cast<std::size_t>(std::clamp(SelectedAxis, 0, 3)));
    const shell::ErrorTextTables& texts = shell::errorTexts();
    errors_->clear();
    errors_->addItems(monitor::StatusLines(actual.ErrorRegister, texts.AxisErrorTexts));
    warnings_->clear();
    warnings_->addItems(monitor::StatusLines(actual.WarningRegister, texts.AxisWarningTexts));
    setActualValuesPicture(monitor::StatusPicture(actual.ErrorRegister != 0, actual.WarningRegister != 0));
    listedWords_ = std::array<std::int32_t, 2>{actual.ErrorRegister, actual.WarningRegister};
}

QString NerxAxesFrm::actualValuesPicture() const
{
    return tabs_->tabBar()->tabData(ActualValuesTab).toString();
}

void NerxAxesFrm::setActualValuesPicture(const QString& key)
{
    // A tab that never had a picture returns an empty text, which equals the null QString that
    // ClearStatus passes. Repeated calls with the same key thus leave the icon alone.
    if (actualValuesPicture() == key)
        return;
    tabs_->tabBar()->setTabData(ActualValuesTab, key);
    // No picture: the one of the first page, which has none.
    tabs_->setTabIcon(ActualValuesTab, key.isEmpty() ? tabs_->tabIcon(ParameterPage) : shell::statusIcon(key, *style()));
}

// ---------------------------------------------------------------- auto-phasing

void NerxAxesFrm::AutoPhaseCheck()
{
    // The check comes first because it may end the measurement, and the view read afterwards then
    // already unlocks the other pages.
    autoPhasing_.check();
    showAutoPhasing();
}

// Button 0 both starts and finishes, depending on the state of the process; button 1 aborts. Only
// an abort can report a lost device here, and its message comes after the page has been updated,
// since the display refresh continues while the message is open.
void NerxAxesFrm::AutoPhaseBtn_Click(int index)
{
    bool deviceLost = false;
    if (index == 0)
        autoPhasing_.startOrFinish(SelectedAxis, actual_.PassesWithoutDevice);
    else
        deviceLost = autoPhasing_.abort();
    showAutoPhasing();
    if (deviceLost)
        AutoPhasing::tellDeviceLost();
}

// Copies the process's view to the controls and holds no state of its own, so it may be called at
// any time. enableAutoPhasingPage comes last: it may switch to the parameter page, which the loop
// over the other pages has to have released by then.
void NerxAxesFrm::showAutoPhasing()
{
    const AutoPhaseView& view = autoPhasing_.view();
    AutoPhaseBtn(0)->setText(view.startCaption);
    AutoPhaseBtn(1)->setEnabled(view.abortEnabled);
    for (int page : {ParameterPage, MotionControlPage, ProfilePage, ActualValuesPage})
        tabs_->setTabEnabled(page, view.otherPagesEnabled);
    AutoPhaseLbl(5)->setText(view.stepText);
    AutoPhaseLbl(7)->setText(view.measuredOffset);
    AutoPhaseLbl(8)->setText(view.errorText);
    enableAutoPhasingPage();
}

// Called from Refresh_Form as well as from showAutoPhasing, because the answer depends on the
// device and the shown axis as much as on the measurement. With DeviceProfile at 0 and a
// measurement running, the page stays enabled.
void NerxAxesFrm::enableAutoPhasingPage()
{
    // A running measurement keeps its page, and so its Abort, whatever the device does.
    const bool usable = shared_.DeviceProfile != 0 || autoPhasing_.running();
    // Before the page goes: the tab control would move on to the page beside it.
    if (!usable && tabs_->currentIndex() == AutoPhasingPage)
        tabs_->setCurrentIndex(ParameterPage);
    tabs_->setTabEnabled(AutoPhasingPage, usable);
    // The shown axis and the connected module change without the process.
    AutoPhaseBtn(0)->setEnabled(autoPhasing_.startOffered(SelectedAxis));
}

// Called back by autoPhasing_ when it takes over a measured offset. Both displays read the
// workspace, so the offset has to be stored there before the call. An axis that is not on the
// screen needs nothing, since selecting it later runs Refresh_Form.
void NerxAxesFrm::offsetTaken(int axis)
{
    // The fields show the axis on the screen, which need not be the one phased.
    if (axis != SelectedAxis)
        return;
    showSetField(ResolverAngleOffsetField);
    AutoPhaseLbl(6)->setText(QString::number(workspaceAxis().ResolverAngleOffset));
}

// ---------------------------------------------------------------- handlers

void NerxAxesFrm::AxisCbo_Click()
{
    // An empty list gives index -1, which counts as axis 0.
    SelectedAxis = std::max(0, axisList_->currentIndex());
    if (SelectedAxis == listedAxis_)
        return;
    // Has to be set before Refresh_Form, which runs this handler again. Choosing axis 1 sets both
    // members to 1, and the inner call then returns at the comparison above. Set afterwards, the
    // two would call each other without end.
    listedAxis_ = SelectedAxis;
    Refresh_Form();
    ActualizeProfileGrid();
}

// Stores at each keystroke but does not rewrite the field, so the user can type through a value
// that is still outside the limits. The text and the stored value may differ until the field is
// left.
void NerxAxesFrm::ParamTxt_Change(int index)
{
    if (!moduleHasAxes())
        return;
    shell::AxisData& axis = workspaceAxis();
    storeSetField(index, ParamTxt(index)->text(), axis);
    // The unit is chosen from the stored ramp and not from the typed text, so it fits the value
    // after limiting.
    if (index == 5)
        RampUnitLbl(5)->setText(rampUnitText(axis.DSPComRampUp));
    else if (index == 6)
        RampUnitLbl(6)->setText(rampUnitText(axis.DSPComRampDown));
}

// Shows what was really stored in place of what was typed. Merely leaving the field is enough to
// set WorkspaceChanged, even without an edit.
void NerxAxesFrm::ParamTxt_LostFocus(int index)
{
    showSetField(index);
    shared_.WorkspaceChanged = true;
}

// The send flag is set only when the picker reports a type as taken. Otherwise it keeps its value,
// so an earlier request to send again is not lost.
void NerxAxesFrm::ParamBtn_Click(int index)
{
    if (!moduleHasAxes())
        return;
    shell::AxisData& axis = workspaceAxis();
    shell::SharedState& s = shared_;
    // The picker hands back the name it was given unless a type was taken with Set New.
    if (index == 0) {
        if (databases::PickDriveType(this, axis.PowerSectionDriveType, model_, shared_))
            s.SendDriveFile = 1;
    } else {
        if (databases::PickMotorType(this, axis.MotorType, model_, shared_))
            s.SendMotorFile = 1;
    }
    {
        const QSignalBlocker quiet(SendChk(index));
        SendChk(index)->setChecked((index == 0 ? s.SendDriveFile : s.SendMotorFile) != 0);
    }
    // Needed because the type names stand in disabled fields that only a refresh fills. It runs
    // after a cancelled choice too, where it shows the unchanged values again.
    Refresh_Form();
}

void NerxAxesFrm::SendChk_Click(int index)
{
    std::int16_t& flag = index == 0 ? shared_.SendDriveFile : shared_.SendMotorFile;
    flag = SendChk(index)->isChecked() ? 1 : 0;
}

void NerxAxesFrm::MControlTxt_Change(int index)
{
    if (!moduleHasAxes())
        return;
    storeMotionField(index, MControlTxt(index)->text(), workspaceAxis());
}

// As with the set parameters, leaving the field replaces the typed text by the stored value and
// marks the workspace as changed.
void NerxAxesFrm::MControlTxt_LostFocus(int index)
{
    showMotionField(index);
    shared_.WorkspaceChanged = true;
}

// The list position itself becomes the Shape. The test for 0 or more keeps the -1 of a box without
// a selection out of the workspace.
void NerxAxesFrm::ShapeCbo_Click()
{
    if (shape_->currentIndex() >= 0 && moduleHasAxes())
        workspaceAxis().Shape = shape_->currentIndex();
}

void NerxAxesFrm::ErrorClearBtn_Click()
{
    // A failed write is listed in the SDO error list; the lists follow the word the poll reads.
    ClearAxisErrors(SelectedAxis);
}

// ---------------------------------------------------------------- lifecycle

void NerxAxesFrm::Form_Activate()
{
    // Runs each time the window is activated, so edits made to the model while another window was
    // in front appear on return.
    HasFocus = true;
    Refresh_Form();
}

void NerxAxesFrm::loading()
{
    // SelectedProf is reset before ActualizeProfileGrid because the grid is built from it.
    // SelectedAxis is not reset, so the window opens on the axis it held before.
    shell::PlaceInClientArea(*this, 0, 1800);
    profilePage_->ProfilesCbo()->setCurrentIndex(0);
    SelectedProf = 0;
    // No measurement survives the window: it cannot close while one runs.
    shared_.AutoPhaseAxis = 0;
    ActualizeProfileGrid();
    listStatusWords();
    showAutoPhasing();
}

// The window is brought back from a timer of 0 ms, after the current change of activation has
// finished, and not from inside it. The measurement is tested again then, as it may have ended in
// between. Passing this as the context drops the call if the window is destroyed first, and a
// window outside an MDI area is left alone.
void NerxAxesFrm::deactivated()
{
    HasFocus = false;
    if (!autoPhasing_.running())
        return;
    // While a measurement runs the window keeps the focus.
    QTimer::singleShot(0, this, [this] {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (autoPhasing_.running() && frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
    });
}

// A cell editor is a descendant of the grid, so Escape stays with it and cancels the edit. The
// grid itself, a null control and all other controls are left to the base class.
bool NerxAxesFrm::keepsEscape(const QWidget* control) const
{
    const QTableWidget* grid = profilePage_->ProfilesGrid();
    return (control && control != grid && grid->isAncestorOf(control)) || ChildWindow::keepsEscape(control);
}

// While a measurement runs the answer is false, and the user has to finish or abort it first.
// loading() relies on this when it sets AutoPhaseAxis to 0.
bool NerxAxesFrm::closingQuestion()
{
    // No measurement survives the window.
    return !autoPhasing_.running();
}

} // namespace korvane::axes
