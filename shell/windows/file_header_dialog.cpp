/*
 * Edits copies of the header texts: the constructor calls Form_Load to fill the fields from the
 * shared model, and only OkAbortBtn_Click(0) writes them back. The model holds the description
 * with CR LF line ends while the text box works with LF, so both directions convert. One event
 * filter on the four fields handles Enter and the loss of focus.
 */
#include "shell/windows/file_header_dialog.h"

#include "shell/core/program_state.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/named_button.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::shell {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

FileHeaderFrm::FileHeaderFrm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FileHeaderFrm"));
    setWindowTitle(QStringLiteral("File header"));
    setModal(true);

    const char* toolTips[] = {"Title of the document", "Name of the producer", "Your firm", "Description of data"};
    auto* form = new QFormLayout;
    const char* labels[] = {"Title:", "Producer:", "Firm:", "Description:"};
    // The loop covers the three one-line fields; the fourth label and tool tip go to the
    // description box.
    for (int i = 0; i < 3; ++i) {
        lines_[i] = new QLineEdit(this);
        lines_[i]->setObjectName(QStringLiteral("PrnText(%1)").arg(i));
        lines_[i]->setToolTip(QString::fromLatin1(toolTips[i]));
        lines_[i]->installEventFilter(this);
        form->addRow(QString::fromLatin1(labels[i]), lines_[i]);
    }
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("PrnText(3)"));
    description_->setToolTip(QString::fromLatin1(toolTips[3]));
    description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab then moves on to the next field, as in the line edits, and types no tab character.
    description_->setTabChangesFocus(true);
    description_->installEventFilter(this);
    form->addRow(QString::fromLatin1(labels[3]), description_);

    auto* ok = namedButton(this, QStringLiteral("OkAbortBtn(0)"), QStringLiteral("&Ok"),
                           QStringLiteral("Accept and close window"), ButtonKind::Default);
    auto* abort = namedButton(this, QStringLiteral("OkAbortBtn(1)"), QStringLiteral("&Abort"),
                              QStringLiteral("Abort and close window"));
    connect(ok, &QPushButton::clicked, this, [this] { OkAbortBtn_Click(0); });
    connect(abort, &QPushButton::clicked, this, [this] { OkAbortBtn_Click(1); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(abort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Must come after all four fields are created, because Form_Load writes to each of them.
    Form_Load();
    ArrowKeyNavigator::install(this);
}

QWidget* FileHeaderFrm::PrnText(int i) const
{
    // Every index from 3 up gives the description box. The cast gives the two pointer types a
    // common base, which the conditional operator needs.
    return i < 3 ? static_cast<QWidget*>(lines_[i]) : description_;
}

void FileHeaderFrm::Form_Load()
{
    const ModelData& m = model();
    lines_[0]->setText(m.PrnTitle);
    lines_[1]->setText(m.PrnProducer);
    lines_[2]->setText(m.PrnFirm);
    // QString::replace works in place, so it is applied to a copy and the model keeps its CR LF.
    description_->setPlainText(QString(m.FileDescription).replace(kCrLf, QStringLiteral("\n")));
}

void FileHeaderFrm::OkAbortBtn_Click(int index)
{
    if (index == 0) {
        ModelData& m = model();
        m.PrnTitle = lines_[0]->text();
        m.PrnProducer = lines_[1]->text();
        m.PrnFirm = lines_[2]->text();
        // Reverses the conversion of Form_Load: "a\r\nb" is edited as "a\nb" and stored as
        // "a\r\nb" again.
        m.FileDescription = description_->toPlainText().replace(QLatin1Char('\n'), kCrLf);
        accept();
    } else {
        reject();
    }
}

// Moves the cursor to the start, so that a text longer than its field shows its beginning once
// editing ends.
void FileHeaderFrm::PrnText_LostFocus(int i)
{
    if (i < 3) {
        lines_[i]->setCursorPosition(0);
    } else {
        QTextCursor cursor = description_->textCursor();
        cursor.movePosition(QTextCursor::Start);
        description_->setTextCursor(cursor);
    }
}

bool FileHeaderFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter still breaks a line of the description.
        if (enter && !(watched == description_ && (key->modifiers() & Qt::ControlModifier))) {
            for (int i = 0; i < 4; ++i)
                if (watched == PrnText(i))
                    PrnText_LostFocus(i);
            // Stops Enter before the field sees it, so it neither breaks a line in the description
            // nor goes on to the default button, which would accept the dialog. The field only
            // returns to its start.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Unlike Enter, a focus change is not held back, since the field must still handle it
        // itself.
        for (int i = 0; i < 4; ++i)
            if (watched == PrnText(i))
                PrnText_LostFocus(i);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane::shell
