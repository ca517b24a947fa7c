/*
 * Runs the modal dialog for the record parameters: four text boxes, a trigger list and a trigger
 * option list, with rules_ deciding which values are accepted. Typing only marks a box as edited;
 * its text goes to rules_ when the box loses focus, on Enter or on Close, and the answer is
 * written back into the box. Choosing a trigger also renews the level, the option and the unit,
 * which depend on that variable. Each time the window is shown, the boxes and the trigger list are
 * filled again from rules_.
 */
#include "recorder/windows/rec_param_frm.h"

#include "recorder/record_parameters.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/window_services.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace korvane::recorder {

namespace {

// Shared by all instances of the window for the program run, so a newly created one does not count
// as a first showing until resetFirstShowing is called.
bool firstShowing = true;

struct BoxText {
    const char* label;
    const char* hint;
    const char* toolTip;
};
// Boxes are numbered from 1 and this table from 0, so box 4, the trigger level, uses entry 3.
const BoxText boxTexts[] = {
    {"Number of Records", "[1..99]", "Number of records"},
    {"Cycle Interval (each = 1)", "[1..xx]", "Cycle interval"},
    {"Maximum record time", "[ms]", "Maximum time for record"},
    {"Trigger level", "", "Trigger level"},
};

} // namespace

RecParamFrm::RecParamFrm(RecorderState& state, QWidget* parent)
    : QDialog(parent)
    , rules_(state.Setup, state.definitions)
{
    setObjectName(QStringLiteral("RecParamFrm"));
    setWindowTitle(QStringLiteral("Record Parameter"));
    setModal(true);
    auto* layout = new QGridLayout(this);

    auto addBox = [&](int index, int row) {
        const BoxText& t = boxTexts[index - 1];
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("SetValueTxb(%1)").arg(index));
        box->setToolTip(QString::fromLatin1(t.toolTip));
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
        // textEdited reports typing by the user but not setText, so filling a box from code does
        // not mark it as edited.
        connect(box, &QLineEdit::textEdited, this, [this, index] { SetValueTxb_Change(index); });
        layout->addWidget(new QLabel(QString::fromLatin1(t.label), this), row, 0);
        layout->addWidget(box, row, 1);
        boxes_[static_cast<std::size_t>(index)] = box;
        return box;
    };
    auto addList = [&](int index, int row, const char* label, const char* toolTip) {
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("Cbo(%1)").arg(index));
        list->setToolTip(QString::fromLatin1(toolTip));
        // activated fires only on a choice by the user. Code that selects an entry itself has to
        // call Cbo_Click afterwards, as Form_Activate does.
        connect(list, &QComboBox::activated, this, [this, index] { Cbo_Click(index); });
        layout->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        layout->addWidget(list, row, 1);
        lists_[static_cast<std::size_t>(index)] = list;
    };

    addBox(1, 0);
    layout->addWidget(new QLabel(QString::fromLatin1(boxTexts[0].hint), this), 0, 2);
    addBox(2, 1);
    layout->addWidget(new QLabel(QString::fromLatin1(boxTexts[1].hint), this), 1, 2);
    addBox(3, 2);
    layout->addWidget(new QLabel(QString::fromLatin1(boxTexts[2].hint), this), 2, 2);
    addList(0, 3, "Trigger", "Select variable for trigger");
    addList(1, 4, "Trigger option", "Select trigger mode");
    const char* edges[] = {"equal", "rise", "fall", "off"};
    // The edge number is kept as item data, from 0 for "equal" to 3 for "off". chooseEdge receives
    // this number and the lookup in Cbo_Click searches for it.
    for (int edge = 0; edge < 4; ++edge)
        lists_[1]->addItem(QString::fromLatin1(edges[edge]), edge);
    // A combo box selects its first entry when it is filled, which would show "equal" before any
    // trigger is known.
    lists_[1]->setCurrentIndex(-1);
    addBox(4, 5);
    unitLabel_ = new QLabel(QStringLiteral("[xx]"), this);
    unitLabel_->setObjectName(QStringLiteral("TrigUnitLbl"));
    layout->addWidget(unitLabel_, 5, 2);

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseCom"));
    connect(close, &QPushButton::clicked, this, &RecParamFrm::CloseCom_Click);
    layout->addWidget(close, 6, 1);
    shell::ArrowKeyNavigator::install(this);

    Form_Load();
}

void RecParamFrm::resetFirstShowing() { firstShowing = true; }

// Sizes the dialog first, since centring needs its final width and height. Over a main window at
// left 100 and 1000 wide, a dialog 400 wide goes to 100 + 300 = 400. Without window services the
// position is left alone.
void RecParamFrm::Form_Load()
{
    adjustSize();
    if (const shell::WindowServices* services = shell::windowServices()) {
        const QRect area = services->mdiArea()->window()->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    for (int box = 1; box <= 4; ++box)
        SetValueTxb_LostFocus(-box);
}

void RecParamFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

// Puts the focus on the first box at the first showing only, then refills the boxes and rebuilds
// the trigger list, as the available variables may have changed since the last time.
void RecParamFrm::Form_Activate()
{
    if (firstShowing) {
        firstShowing = false;
        boxes_[1]->setFocus();
    }
    for (int box = 1; box <= 4; ++box)
        SetValueTxb_LostFocus(-box);
    QComboBox* triggers = lists_[0];
    triggers->clear();
    const QStringList names = rules_.triggerNames();
    for (int i = 0; i < names.size(); ++i)
        triggers->addItem(names[i], i);
    triggers->setCurrentIndex(shell::FindItemData(*triggers, rules_.triggerSelection()));
    // With no trigger selected, Cbo_Click(0) below returns at once, so the option list and unit
    // text have to be reset here.
    if (triggers->currentIndex() < 0) {
        lists_[1]->setCurrentIndex(-1);
        unitLabel_->setText(rules_.triggerUnitText());
    }
    Cbo_Click(0);
}

// Index 0 is the trigger list and 1 the option list. A new trigger must be set in rules_ first,
// because the level, edge and unit read afterwards belong to it. Without a trigger variable the
// option list is cleared and the nested call does nothing.
void RecParamFrm::Cbo_Click(int index)
{
    QComboBox* list = lists_.at(static_cast<std::size_t>(index));
    if (list->currentIndex() < 0)
        return;
    if (index == 1) {
        rules_.chooseEdge(list->currentData().toInt());
        return;
    }
    rules_.chooseTrigger(list->currentData().toInt());
    SetValueTxb_LostFocus(-RecordParameters::TriggerLevelBox);
    const RecMsgValue* trigger = rules_.triggerVariable();
    lists_[1]->setCurrentIndex(trigger ? shell::FindItemData(*lists_[1], trigger->TriggerEdge) : -1);
    Cbo_Click(1);
    unitLabel_->setText(rules_.triggerUnitText());
}

void RecParamFrm::SetValueTxb_Change(int index)
{
    if (!filling_)
        edited_.at(static_cast<std::size_t>(index)) = true;
}

// The sign of the index picks the direction. With -3, box 3 is overwritten with the value from
// rules_ and typed text is lost; with 3, its text is validated, but only if the user edited it.
// Numbers outside 1 to 4 are ignored.
void RecParamFrm::SetValueTxb_LostFocus(int index)
{
    const bool refresh = index < 0;
    const int box = refresh ? -index : index;
    if (box < 1 || box > 4 || (!refresh && !edited_[static_cast<std::size_t>(box)]))
        return;
    QLineEdit* field = boxes_[static_cast<std::size_t>(box)];
    filling_ = true;
    field->setText(refresh ? rules_.refresh(box) : rules_.validate(box, field->text()));
    // Without a trigger variable there is no level to edit.
    if (box == RecordParameters::TriggerLevelBox)
        field->setEnabled(rules_.triggerVariable() != nullptr);
    filling_ = false;
    edited_[static_cast<std::size_t>(box)] = false;
}

// Takes over text still marked as edited before closing; boxes already handled when they lost
// focus are skipped.
void RecParamFrm::CloseCom_Click()
{
    for (int box = 1; box <= 4; ++box)
        SetValueTxb_LostFocus(box);
    accept();
}

bool RecParamFrm::eventFilter(QObject* watched, QEvent* event)
{
    for (int box = 1; box <= 4; ++box) {
        QLineEdit* field = boxes_[static_cast<std::size_t>(box)];
        if (watched != field)
            continue;
        if (event->type() == QEvent::FocusIn) {
            // Delayed until the box has finished handling the focus event, as this filter runs
            // before it and a selection made now could be undone.
            QTimer::singleShot(0, field, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            SetValueTxb_LostFocus(box);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter takes over the value and stays in the box. Returning true keeps the key
                // from the dialog, where it would press the Close button.
                SetValueTxb_LostFocus(box);
                field->selectAll();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::recorder
