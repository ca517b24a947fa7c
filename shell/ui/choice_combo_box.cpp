/*
 * Tells a choice made in the dropped-down list from other activations by remembering the drop and
 * the last key pressed since.
 */
#include "shell/ui/choice_combo_box.h"

#include <QKeyEvent>

namespace korvane::shell {

ChoiceComboBox::ChoiceComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &ChoiceComboBox::onActivated);
}

void ChoiceComboBox::showPopup()
{
    dropped_ = true;
    // Forgets the key that opened the list; 0 at activation then means a mouse click.
    lastKey_ = 0;
    QComboBox::showPopup();
}

void ChoiceComboBox::keyPressEvent(QKeyEvent* event)
{
    lastKey_ = event->key();
    QComboBox::keyPressEvent(event);
}

void ChoiceComboBox::onActivated(int index)
{
    const bool enter = lastKey_ == Qt::Key_Return || lastKey_ == Qt::Key_Enter;
    if (!dropped_ || (lastKey_ != 0 && !enter))
        return;
    dropped_ = false;
    lastKey_ = 0;
    emit choiceTaken(index);
}

} // namespace korvane::shell
