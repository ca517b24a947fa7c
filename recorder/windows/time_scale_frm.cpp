/*
 * Shows the time axis, coupling and line width settings as a dialog, with edit_ holding the values
 * behind the widgets. Typing reaches edit_ at once, and leaving a box or pressing Enter lets edit_
 * settle the value, after which the box shows the text edit_ now has. List choices go to edit_
 * directly. Ok closes the dialog only if edit_ accepts the values; Cancel tells edit_ first and
 * then rejects.
 */
#include "recorder/windows/time_scale_frm.h"

#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/ui_service.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace korvane::recorder {

TimeScaleFrm::TimeScaleFrm(const TimeScaleValues& values, const RecMsgDef* definition,
                           const std::array<std::int32_t, 4>& variables, QWidget* parent)
    : QDialog(parent)
    , edit_(values, definition, variables)
{
    setObjectName(QStringLiteral("TimeScaleFrm"));
    setWindowTitle(QStringLiteral("Time-Scale"));
    auto* form = new QFormLayout(this);

    // The order follows the box numbers, because box - 1 indexes this list as well as boxes_.
    const char* const tips[] = {"Minimum value for Time-Axis", "Maximum value for Time-Axis",
                                "Subdivisions for Time-Axis", "Couple level", "Delay Time"};
    for (int box = BoxMinimum; box <= BoxDelay; ++box) {
        auto* field = new QLineEdit(edit_.text(box), this);
        field->setObjectName(QStringLiteral("SetValueTxb%1").arg(box));
        field->setToolTip(QString::fromLatin1(tips[box - 1]));
        field->setAlignment(Qt::AlignRight);
        // textEdited reports typing only, so the setText calls in leaveBox and OkCom_Click don't
        // come back as edits.
        connect(field, &QLineEdit::textEdited, this, [this, box](const QString& text) { edit_.edit(box, text); });
        connect(field, &QLineEdit::editingFinished, this, [this, box] { leaveBox(box); });
        field->installEventFilter(this);
        boxes_[static_cast<std::size_t>(box - 1)] = field;
    }

    coupleList_ = new QComboBox(this);
    coupleList_->setToolTip(QStringLiteral("Select Parameter to couple records"));
    for (const CoupleChoice& c : edit_.coupleChoices())
        coupleList_->addItem(c.name, c.trace);
    // The stored entry is selected before the signal is connected, so filling the list doesn't
    // count as a choice. The other two lists keep the same order.
    coupleList_->setCurrentIndex(edit_.coupleEntry());
    // Without a variable to couple on, the list is empty and can't be opened.
    coupleList_->setEnabled(coupleList_->count() > 0);
    unitLabel_ = new QLabel(edit_.levelUnit(), this);
    connect(coupleList_, &QComboBox::currentIndexChanged, this, [this](int entry) {
        // The choice has to reach edit_ first, because levelUnit then gives the unit of the newly
        // chosen variable.
        edit_.chooseCouple(entry);
        unitLabel_->setText(edit_.levelUnit());
    });

    edgeList_ = new QComboBox(this);
    edgeList_->setToolTip(QStringLiteral("Select couple type"));
    edgeList_->addItems(TimeScaleEdit::edgeTexts());
    edgeList_->setCurrentIndex(edit_.edgeEntry());
    connect(edgeList_, &QComboBox::currentIndexChanged, this, [this](int entry) { edit_.chooseEdge(entry); });

    widthList_ = new QComboBox(this);
    widthList_->setToolTip(QStringLiteral("Width of the drawl ines"));
    widthList_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    widthList_->setCurrentIndex(edit_.lineWidthEntry());
    connect(widthList_, &QComboBox::currentIndexChanged, this, [this](int entry) { edit_.chooseLineWidth(entry); });

    auto withUnit = [this](QWidget* field, QWidget* unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(unit);
        return row;
    };
    form->addRow(QStringLiteral("Min. Value"), withUnit(SetValueTxb(BoxMinimum), new QLabel(QStringLiteral("[ms]"), this)));
    form->addRow(QStringLiteral("Max. Value"), withUnit(SetValueTxb(BoxMaximum), new QLabel(QStringLiteral("[ms]"), this)));
    form->addRow(QStringLiteral("Subdivision"), SetValueTxb(BoxSubdivisions));
    form->addRow(QStringLiteral("Couple variable"), coupleList_);
    form->addRow(QStringLiteral("Couple type"), edgeList_);
    form->addRow(QStringLiteral("Couple delay time"),
                 withUnit(SetValueTxb(BoxDelay), new QLabel(QStringLiteral("[ms]"), this)));
    // The level stands below the delay on the form although its box number comes first; the box
    // constants, not the rows, tie a field to its value.
    form->addRow(QStringLiteral("Couple level"), withUnit(SetValueTxb(BoxLevel), unitLabel_));
    form->addRow(QStringLiteral("Draw line width"), widthList_);

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("OkCom"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancleCom"));
    connect(ok, &QPushButton::clicked, this, &TimeScaleFrm::OkCom_Click);
    connect(cancel, &QPushButton::clicked, this, &TimeScaleFrm::CancleCom_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    shell::ArrowKeyNavigator::install(this);
    SetValueTxb(BoxMinimum)->setFocus();
}

TimeScaleFrm::~TimeScaleFrm()
{
    // QDialog's destructor, which runs after edit_ is gone, hides the dialog:
    // a box holding an edit then loses the focus and reports it.
    for (QLineEdit* box : boxes_)
        disconnect(box, nullptr, this, nullptr);
}

// Settles the box's value in edit_ and shows the resulting text, which may differ from what was
// typed.
void TimeScaleFrm::leaveBox(int box)
{
    edit_.leave(box);
    SetValueTxb(box)->setText(edit_.text(box));
}

bool TimeScaleFrm::eventFilter(QObject* watched, QEvent* event)
{
    for (int box = BoxMinimum; box <= BoxDelay; ++box) {
        QLineEdit* field = SetValueTxb(box);
        if (watched != field)
            continue;
        if (event->type() == QEvent::FocusIn) {
            // Selecting is put off until the current event is done, since a mouse click that
            // brings the focus would then set the caret and drop the selection. With field as
            // context, the call lapses if the box is deleted first.
            QTimer::singleShot(0, field, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::KeyPress) {
            // Enter validates the box; the dialog stays open.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                leaveBox(box);
                field->selectAll();
                // Consuming the key keeps it from the line edit and from QDialog, which would
                // otherwise press the default button.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TimeScaleFrm::OkCom_Click()
{
    // The first accept checks the values in edit_, the second is QDialog's and closes the window.
    // On refusal the dialog stays open and the boxes are refilled from edit_, so they show what it
    // holds.
    if (edit_.accept()) {
        accept();
        return;
    }
    for (int box = BoxMinimum; box <= BoxDelay; ++box)
        SetValueTxb(box)->setText(edit_.text(box));
    shell::showMessage(QStringLiteral("Min. Value must be below Max. Value!"), QStringLiteral("Time-Scale"),
                       shell::MsgIcon::Exclamation);
    SetValueTxb(BoxMinimum)->setFocus();
    SetValueTxb(BoxMinimum)->selectAll();
}

void TimeScaleFrm::CancleCom_Click()
{
    edit_.cancel();
    reject();
}

} // namespace korvane::recorder
