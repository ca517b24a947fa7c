#pragma once
// A user's keys into a field and leaving it, as window tests send them.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace korvane::test {

// Keys as the user types them into the field, after selecting its text.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    for (const QChar ch : text) {
        QKeyEvent key(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &key);
    }
}

// The focus going elsewhere by the Tab key.
inline void leave(QLineEdit* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

} // namespace korvane::test
