/*
 * Edits the workspace's module data in form fields and shows what the device reported beside them.
 * Typing runs a change handler that stores the value in the workspace, and leaving a text field
 * writes the stored value back into it and sets WorkspaceChanged. Code that shows a value goes
 * through setValueAndRun, which runs the same change handler, so field and workspace stay in step.
 * Refresh_Form rewrites all fields, while RefreshStatus touches the lists and the clock only when
 * their data differ from what was last listed. AONumber outlives closing the window, and loading()
 * puts it back into the choice box.
 */
#include "parameters/windows/module_window.h"

#include "comm/windows/device_clock_window.h"
#include "comm/sdo_error_list.h"
#include "monitor/compare_marks.h"
#include "monitor/status_texts.h"
#include "parameters/module_fields.h"
#include "shell/core/text_tables.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/color_code.h"
#include "shell/ui/fixed_pitch_list.h"
#include "shell/ui/named_button.h"
#include "shell/ui/set_and_run.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::parameters {

namespace {

// Captions and tags are read with the same index as frames_, so both tables must keep six entries
// in the same order.
const char* const FrameCaptions[] = {"Set Parameters", "Analog Outputs", "Beeing Parameters",
                                     "Errors", "Warnings", "Digital In/Outputs"};
const char* const FrameTags[] = {"Set parameters of Nerx-Modul", "Analog Outputs",
                                 "Unchangable Paramters of Nerx-Modul", "Errorlist of Nerx-Modul",
                                 "Warninglist of Nerx-Modul", "Digital Outputs"};
// The order carries meaning: an entry's position plus one is stored as ModulType, so the first
// text is type 1 and the third type 3.
const char* const ModuleTypes[] = {"Nerm 3kHz DSP-Sampling", "Ners 3kHz DSP-Sampling", "Ners 9kHz DSP-Sampling"};
const char* const AnalogToolTips[] = {"Value", "Adress (Hex)", "Gain"};
const char* const AnalogLabels[] = {"Value", "Address", "Gain"};
// SetParamLbl(0) to (3).
const char* const ReportedLabels[] = {"Series #", "DSP version number", "Customer", "Startup Date"};

// Makes object names such as "AnalogOutputTxt(1)". PaintCompareColors finds controls by names of
// this form, so the two must agree.
QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QLineEdit* textBox(QWidget* parent, const QString& name, const char* toolTip)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setToolTip(QLatin1String(toolTip));
    return box;
}

// A framed label for values the user cannot change but can mark with the mouse and copy.
QLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The module's texts are 16 characters long.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 17);
    return label;
}

} // namespace

// The frames come first because the other controls take them as parents through ModulFrames(i),
// which gives nullptr until its entry is set. Connections, leave rules and hints follow once the
// fields they refer to exist.
NerxModuleFrm::NerxModuleFrm(const monitor::ActualData& actual, shell::ModelData& model, shell::SharedState& shared)
    : actual_(actual), model_(model), shared_(shared)
{
    setObjectName(QStringLiteral("NerxModuleFrm"));
    setWindowTitle(QStringLiteral("VOK-Module"));

    for (int i = 0; i < static_cast<int>(frames_.size()); ++i) {
        auto* frame = new QGroupBox(QLatin1String(FrameCaptions[i]), this);
        frame->setObjectName(indexed("ModulFrames", i));
        setHint(frame, [i] { return QLatin1String(FrameTags[i]); });
        frames_[i] = frame;
    }

    description_ = textBox(ModulFrames(0), QStringLiteral("ModulDescTxt"), "Model description");
    moduleType_ = new QComboBox(ModulFrames(0));
    moduleType_->setObjectName(QStringLiteral("ModulTypeCbo"));
    for (const char* type : ModuleTypes)
        moduleType_->addItem(QLatin1String(type));
    axes_ = textBox(ModulFrames(0), QStringLiteral("SetParamAxesTxt"), "Number of axes");
    auto* setFields = new QFormLayout(ModulFrames(0));
    setFields->addRow(QStringLiteral("VOK-Module description"), description_);
    setFields->addRow(QStringLiteral("VOK-Module type"), moduleType_);
    setFields->addRow(QStringLiteral("Axes Number"), axes_);

    analogChoice_ = new QComboBox(ModulFrames(1));
    analogChoice_->setObjectName(QStringLiteral("AONumberCbo"));
    analogChoice_->setToolTip(QStringLiteral("Number of analog output"));
    // With "none" as entry 0, an entry's index is also the output's number: entry 3 is "Number 3",
    // held in AnalogOut[2].
    analogChoice_->addItem(QStringLiteral("none"));
    for (int n = 1; n < AnalogOutputChoices; ++n)
        analogChoice_->addItem(QStringLiteral("Number %1").arg(n));
    auto* analogFields = new QGridLayout(ModulFrames(1));
    analogFields->addWidget(new QLabel(QStringLiteral("Choose the number of the analog output"), ModulFrames(1)), 0, 0, 1, 3);
    analogFields->addWidget(analogChoice_, 1, 0, 1, 3);
    for (int i = 0; i < AnalogFieldCount; ++i) {
        analog_[i] = textBox(ModulFrames(1), indexed("AnalogOutputTxt", i), AnalogToolTips[i]);
        analogFields->addWidget(new QLabel(QLatin1String(AnalogLabels[i]), ModulFrames(1)), 2, i);
        analogFields->addWidget(analog_[i], 3, i);
    }

    auto* reportedFields = new QFormLayout(ModulFrames(2));
    for (int i = 0; i < static_cast<int>(reported_.size()); ++i)
        reported_[i] = valueLabel(ModulFrames(2), indexed("SetParamLbl", i));
    // Shown in the order series number, DSP version, customer, start-up date.
    for (int i = 0; i < static_cast<int>(reported_.size()); ++i)
        reportedFields->addRow(QLatin1String(ReportedLabels[i]), reported_[i]);

    errors_ = shell::fixedPitchList(ModulFrames(3), QStringLiteral("ErrorList"), QString());
    clear_ = shell::namedButton(ModulFrames(3), QStringLiteral("ClearBtn"), QStringLiteral("&Clear Errors"));
    auto* errorBox = new QVBoxLayout(ModulFrames(3));
    errorBox->addWidget(errors_);
    errorBox->addWidget(clear_, 0, Qt::AlignRight);
    warnings_ = shell::fixedPitchList(ModulFrames(4), QStringLiteral("WarningList"), QString());
    (new QVBoxLayout(ModulFrames(4)))->addWidget(warnings_);

    clockFrame_ = new QGroupBox(QStringLiteral("Clock and Date"), this);
    clockFrame_->setObjectName(QStringLiteral("Frame1"));
    const char* const clockToolTips[] = {"Time of RTC Clock", "Date of RTC Clock"};
    const char* const clockLabels[] = {"Time", "Date"};
    auto* clockFields = new QFormLayout;
    for (int i = 0; i < static_cast<int>(clock_.size()); ++i) {
        clock_[i] = valueLabel(clockFrame_, indexed("TimeDateLbl", i));
        clock_[i]->setToolTip(QLatin1String(clockToolTips[i]));
        clockFields->addRow(QLatin1String(clockLabels[i]), clock_[i]);
    }
    setClock_ = shell::namedButton(clockFrame_, QStringLiteral("SetRTCBtn"), QStringLiteral("&Set new"));
    auto* clockBox = new QVBoxLayout(clockFrame_);
    clockBox->addLayout(clockFields);
    clockBox->addWidget(setClock_, 0, Qt::AlignRight);

    digitalIo_[0] = shell::namedButton(ModulFrames(5), indexed("DIOBtn", 0), QStringLiteral("Digital &Outputs..."));
    digitalIo_[1] = shell::namedButton(ModulFrames(5), indexed("DIOBtn", 1), QStringLiteral("Digital &Inputs..."));
    auto* ioButtons = new QHBoxLayout(ModulFrames(5));
    ioButtons->addWidget(digitalIo_[0]);
    ioButtons->addWidget(digitalIo_[1]);

    auto* layout = new QGridLayout(this);
    layout->addWidget(ModulFrames(0), 0, 0);
    layout->addWidget(ModulFrames(2), 0, 1);
    layout->addWidget(ModulFrames(1), 1, 0);
    layout->addWidget(clockFrame_, 1, 1);
    layout->addWidget(ModulFrames(3), 2, 0);
    layout->addWidget(ModulFrames(4), 2, 1);
    layout->addWidget(ModulFrames(5), 3, 0, 1, 2);
    // Extra height goes to the row with the error and warning lists; the other rows keep their
    // natural size.
    layout->setRowStretch(2, 1);

    // textEdited and activated are emitted for the user's actions only, not when code sets a
    // value. A plain setText would therefore leave the workspace as it was, which is why the code
    // uses setValueAndRun.
    connect(description_, &QLineEdit::textEdited, this, &NerxModuleFrm::ModulDescTxt_Change);
    connect(moduleType_, &QComboBox::activated, this, &NerxModuleFrm::ModulTypeCbo_Click);
    connect(axes_, &QLineEdit::textEdited, this, &NerxModuleFrm::SetParamAxesTxt_Change);
    connect(analogChoice_, &QComboBox::activated, this, &NerxModuleFrm::AONumberCbo_Click);
    for (int i = 0; i < AnalogFieldCount; ++i)
        connect(analog_[i], &QLineEdit::textEdited, this, [this, i] { AnalogOutputTxt_Change(i); });
    setLeaveRule(description_, [this] { ModulDescTxt_LostFocus(); }, FieldKeys::Plain);
    setLeaveRule(axes_, [this] { SetParamAxesTxt_LostFocus(); });
    // The hints read DeviceModul while the fields edit WorkspaceModul. As lambdas they look the
    // value up when the hint is asked for, not when the window is built.
    setHint(axes_, [this] { return axesNumberHint(model_.DeviceModul.AxesNum); });
    for (int i = 0; i < AnalogFieldCount; ++i) {
        setLeaveRule(analog_[i], [this, i] { AnalogOutputTxt_LostFocus(i); });
        setHint(analog_[i], [this, i] {
            // AONumber is a public member, so its range is checked before at() would throw. 0
            // gives an empty hint, and 1 reads AnalogOut[0].
            if (AONumber <= 0 || AONumber >= AnalogOutputChoices)
                return QString();
            return analogFieldHint(model_.DeviceModul.AnalogOut.at(static_cast<std::size_t>(AONumber - 1)),
                                   static_cast<AnalogField>(i));
        });
    }
    connect(clear_, &QPushButton::clicked, this, &NerxModuleFrm::ClearBtn_Click);
    connect(setClock_, &QPushButton::clicked, this, &NerxModuleFrm::SetRTCBtn_Click);
    for (int i = 0; i < static_cast<int>(digitalIo_.size()); ++i)
        connect(digitalIo_[i], &QPushButton::clicked, this, [this, i] { DIOBtn_Click(i); });
    shell::ArrowKeyNavigator::install(this);
}

// Both "none" (index 0) and no selection at all (index -1) give nullptr, so callers must check.
// The pointer leads into the workspace's own array, and writing through it changes the workspace
// directly.
shell::AnalogOutPar* NerxModuleFrm::chosenOutput() const
{
    const int k = analogChoice_->currentIndex();
    if (k <= 0)
        return nullptr;
    return &model_.WorkspaceModul.AnalogOut.at(static_cast<std::size_t>(k - 1));
}

// Setting a field here runs its change handler, so a refresh also writes to the workspace:
// normally the same value again, or a clamped one. AONumberCbo_Click calls this method, so it must
// not set the analog choice box itself, or the two would call each other.
void NerxModuleFrm::Refresh_Form()
{
    shell::ModelData& m = model_;
    const shell::ModulData& w = m.WorkspaceModul;
    shell::setValueAndRun(*description_, w.ModelDesc, [this](const QString&) { ModulDescTxt_Change(); });
    // A type without an entry in the list leaves the box as it was and is reported as a runtime
    // error instead.
    if (const std::optional<int> entry = moduleTypeEntry(w.ModulType))
        shell::setValueAndRun(*moduleType_, *entry, [this](int) { ModulTypeCbo_Click(); });
    else
        comm::AddSdoError(0, 0, shell::SdoErrorRuntime, 1, 0);
    showField(axes_, [this] { return QString::number(model_.WorkspaceModul.AxesNum); },
              [this] { SetParamAxesTxt_Change(); });
    const shell::AnalogOutPar* output = chosenOutput();
    for (int i = 0; i < AnalogFieldCount; ++i) {
        const auto field = static_cast<AnalogField>(i);
        // Without a chosen output the fields show "-" and are disabled. The change handler still
        // runs for the "-", but finds no output and stores nothing.
        if (output)
            showField(analog_[i], [output, field] { return analogFieldText(*output, field); },
                      [this, i] { AnalogOutputTxt_Change(i); });
        else
            shell::setValueAndRun(*analog_[i], QStringLiteral("-"), [this, i](const QString&) { AnalogOutputTxt_Change(i); });
        analog_[i]->setEnabled(output != nullptr);
    }

    const monitor::ActualData& d = actual_;
    // The label numbers do not follow the order of the module's texts: text 0 is the start-up date
    // in label 3, text 1 the customer in label 2 and text 2 the series number in label 0.
    SetParamLbl(1)->setText(dspVersionText(d.DSPVersion));
    SetParamLbl(3)->setText(d.ModulText[0]);
    SetParamLbl(2)->setText(d.ModulText[1]);
    SetParamLbl(0)->setText(d.ModulText[2]);
    const monitor::ClockTexts clock = monitor::DeviceClockTexts(d.DeviceClock);
    TimeDateLbl(0)->setText(clock.time);
    TimeDateLbl(1)->setText(clock.date);
    // This reaches beyond the display: with node ID 0 in the workspace, a refresh takes the shared
    // state offline, and a later PaintCompareColors passes that on to ModuleMarks.
    if (m.WorkspaceComm.NodeID == 0)
        shared_.Online = false;
}

void NerxModuleFrm::PaintCompareColors()
{
    const shell::ModelData& m = model_;
    for (const monitor::ControlMark& mark :
         monitor::ModuleMarks(m.WorkspaceModul, m.DeviceModul, shared_.Online, analogChoice_->currentIndex())) {
        // A negative index means a control that is not part of an array, so its name is used as it
        // stands. Otherwise the index is appended, as in "AnalogOutputTxt" with 1 giving
        // "AnalogOutputTxt(1)". A name that no child bears is skipped.
        const QString name = mark.index < 0 ? mark.control : QStringLiteral("%1(%2)").arg(mark.control).arg(mark.index);
        if (auto* control = findChild<QWidget*>(name))
            shell::PaintBackground(*control, mark.color);
    }
}

// Rebuilding a list loses its selection and scroll position, so both lists are filled anew only
// when one of the two status words has changed.
void NerxModuleFrm::RefreshStatus()
{
    const monitor::ActualData& d = actual_;
    const std::array<std::int32_t, 2> words{d.ModulStatus1, d.ModulStatus2};
    // An empty listedStatus_ is unequal to every pair of words, so the first call after loading()
    // fills the lists even when both words are 0.
    if (listedStatus_ != words) {
        const shell::ErrorTextTables& texts = shell::errorTexts();
        errors_->clear();
        errors_->addItems(monitor::StatusLines(d.ModulStatus1, texts.ModulStatus1Texts));
        warnings_->clear();
        warnings_->addItems(monitor::StatusLines(d.ModulStatus2, texts.ModulStatus2Texts));
        listedStatus_ = words;
    }
    // shownClock_ starts at 0, so a device clock of 0 writes nothing here at first; Refresh_Form
    // sets the labels without this check.
    if (d.DeviceClock != shownClock_) {
        const monitor::ClockTexts clock = monitor::DeviceClockTexts(d.DeviceClock);
        TimeDateLbl(0)->setText(clock.time);
        TimeDateLbl(1)->setText(clock.date);
        shownClock_ = d.DeviceClock;
    }
}

// Unlike loading(), which empties listedStatus_, this records two zero words as already listed.
// The lists therefore stay blank for as long as both words are 0.
void NerxModuleFrm::ClearStatus()
{
    errors_->clear();
    warnings_->clear();
    // The next module of a known type lists every word that is not 0.
    listedStatus_ = std::array<std::int32_t, 2>{0, 0};
}

// storedText is called twice on purpose, because the change in between may alter the stored value.
// Say the workspace holds 20 and the change stores 6: the field first gets "20", the second call
// returns "6", and the field is set again. The correction is made once and not repeated in a loop.
void NerxModuleFrm::showField(QLineEdit* field, const std::function<QString()>& storedText,
                              const std::function<void()>& change)
{
    shell::setValueAndRun(*field, storedText(), [&](const QString&) { change(); });
    // A value outside the field's limits was clamped by the change: show what is stored.
    if (const QString stored = storedText(); stored != field->text())
        shell::setValueAndRun(*field, stored, [&](const QString&) { change(); });
}

void NerxModuleFrm::ModulDescTxt_Change()
{
    model_.WorkspaceModul.ModelDesc = description_->text();
}

// The cursor goes back to the start so that a description longer than the box shows its beginning.
void NerxModuleFrm::ModulDescTxt_LostFocus()
{
    shell::setValueAndRun(*description_, model_.WorkspaceModul.ModelDesc,
                          [this](const QString&) { ModulDescTxt_Change(); });
    description_->setCursorPosition(0);
    shared_.WorkspaceChanged = true;
}

// Entries count from 0 and types from 1, so entry 0 is stored as type 1. Refresh_Form goes the
// other way through moduleTypeEntry, and the two must stay inverse to each other.
void NerxModuleFrm::ModulTypeCbo_Click()
{
    model_.WorkspaceModul.ModulType = moduleType_->currentIndex() + 1;
}

// Only the workspace takes the parsed number while the user types. The text is left alone, so a
// half-typed entry is not rewritten under the cursor.
void NerxModuleFrm::SetParamAxesTxt_Change()
{
    model_.WorkspaceModul.AxesNum = axesNumberOf(axes_->text());
}

// Replaces whatever was typed with the number that was really stored, then selects it so that the
// next key overwrites it.
void NerxModuleFrm::SetParamAxesTxt_LostFocus()
{
    shell::setValueAndRun(*axes_, QString::number(model_.WorkspaceModul.AxesNum),
                          [this](const QString&) { SetParamAxesTxt_Change(); });
    axes_->selectAll();
    shared_.WorkspaceChanged = true;
}

// An index of -1, no selection, becomes 0 and so counts as "none". The refresh then loads the
// three analog fields from the newly chosen output.
void NerxModuleFrm::AONumberCbo_Click()
{
    AONumber = static_cast<std::int16_t>(std::max(0, analogChoice_->currentIndex()));
    Refresh_Form();
}

// With "none" chosen there is nowhere to store the text, so it is dropped.
void NerxModuleFrm::AnalogOutputTxt_Change(int index)
{
    if (shell::AnalogOutPar* output = chosenOutput())
        storeAnalogField(*output, static_cast<AnalogField>(index), analog_[index]->text());
}

// Shows the stored value in its standard form. With no output chosen the text stays as it is.
void NerxModuleFrm::AnalogOutputTxt_LostFocus(int index)
{
    if (const shell::AnalogOutPar* output = chosenOutput())
        shell::setValueAndRun(*analog_[index], analogFieldText(*output, static_cast<AnalogField>(index)),
                              [this, index](const QString&) { AnalogOutputTxt_Change(index); });
    analog_[index]->selectAll();
    shared_.WorkspaceChanged = true;
}

// The lists are not emptied here. They follow in RefreshStatus once the module's status words
// change.
void NerxModuleFrm::ClearBtn_Click()
{
    if (!ClearModuleErrors(shared_.Online, shared_.DeviceProfile))
        shell::SetStatusText(QStringLiteral("Errors not cleared: no VOK module connected"));
}

// Index 0 is the outputs button and the other one the inputs button, in the order of digitalIo_.
// Without window services the click does nothing.
void NerxModuleFrm::DIOBtn_Click(int index)
{
    if (shell::WindowServices* services = shell::windowServices())
        services->ShowForm(index == 0 ? shell::FormId::DOFrm : shell::FormId::DIFrm, true);
}

// With DeviceProfile 0 no dialog opens. Otherwise it is handed the device clock as it stands at
// the click, and it is destroyed when this method returns.
void NerxModuleFrm::SetRTCBtn_Click()
{
    if (shared_.DeviceProfile == 0)
        return;
    comm::ChangeRTCFrm dialog(actual_.DeviceClock, this);
    shell::ui().execDialog(dialog);
}

// Runs at each activation, so values changed while another window was in front appear on return.
void NerxModuleFrm::Form_Activate()
{
    HasFocus = true;
    Refresh_Form();
}

void NerxModuleFrm::loading()
{
    shell::PlaceInClientArea(*this, 0, 0);
    // A window opened anew lists the module's words even when they did not change.
    listedStatus_.reset();
    // Restores the analog output chosen before the window was closed. The handler run with it
    // calls Refresh_Form, so this one line also fills all the other fields.
    shell::setValueAndRun(*analogChoice_, static_cast<int>(AONumber), [this](int) { AONumberCbo_Click(); });
}

} // namespace korvane::parameters
