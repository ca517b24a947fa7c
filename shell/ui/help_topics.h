#pragma once
// Help topics of controls: a control carries its topic number and the text
// What's-This shows; a control without one answers with its parent's.

#include <QString>

class QWidget;

namespace korvane::shell {

void setHelpTopic(QWidget* control, int topic, const QString& text);

// The topic of the control or of the nearest parent that has one; 0 for none.
int helpTopicOf(const QWidget* control);

} // namespace korvane::shell
