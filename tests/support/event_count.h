#pragma once
// Counts the events of one type an object receives: the style or palette
// changes that show a control was written again, for instance.

#include <QEvent>
#include <QObject>

namespace korvane::test {

class EventCount : public QObject {
public:
    EventCount(QObject* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++count;
        return false;
    }

private:
    const QEvent::Type type_;
};

} // namespace korvane::test
