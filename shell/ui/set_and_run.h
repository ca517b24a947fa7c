#pragma once
// The windows rely on a control's Click or Change handler running each time
// they set its value, changed or not; Qt's signals fire only on a change.
// setValueAndRun sets the value with the control's signals held and then runs
// the handler exactly once with the value the control took.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <utility>

namespace korvane::shell {

namespace control_value {

inline void assign(QComboBox& box, int index) { box.setCurrentIndex(index); }
inline int current(const QComboBox& box) { return box.currentIndex(); }
inline void assign(QLineEdit& field, const QString& text) { field.setText(text); }
inline QString current(const QLineEdit& field) { return field.text(); }
inline void assign(QAbstractButton& button, bool checked) { button.setChecked(checked); }
inline bool current(const QAbstractButton& button) { return button.isChecked(); }
inline void assign(QSpinBox& box, int value) { box.setValue(value); }
inline int current(const QSpinBox& box) { return box.value(); }

} // namespace control_value

// Combo box: the index; line edit: the text; check or option button: checked; spin box: the value.
template <typename Control, typename Value, typename Handler>
void setValueAndRun(Control& control, const Value& value, Handler&& handler)
{
    {
        const QSignalBlocker quiet(control);
        control_value::assign(control, value);
    }
    std::forward<Handler>(handler)(control_value::current(control));
}

} // namespace korvane::shell
