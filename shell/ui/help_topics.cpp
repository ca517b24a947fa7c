/*
 * Keeps the topic number as a dynamic property on the control itself and finds it by climbing the
 * parents.
 */
#include "shell/ui/help_topics.h"

#include <QVariant>
#include <QWidget>

namespace korvane::shell {

namespace {
const char* const kHelpTopic = "HelpContextID";
}

void setHelpTopic(QWidget* control, int topic, const QString& text)
{
    control->setProperty(kHelpTopic, topic);
    control->setWhatsThis(text);
}

int helpTopicOf(const QWidget* control)
{
    // A topic set to 0 is a valid property too and ends the climb.
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (const QVariant topic = w->property(kHelpTopic); topic.isValid())
            return topic.toInt();
    return 0;
}

} // namespace korvane::shell
