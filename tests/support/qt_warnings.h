#pragma once
// The warnings Qt prints while an instance lives, kept for the test to look
// at instead of printed; other messages go on as before.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvane::test {

class QtWarnings {
public:
    QtWarnings() : previous_(qInstallMessageHandler(&take)) { current() = this; }
    ~QtWarnings()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& texts() const { return texts_; }

private:
    static QtWarnings*& current()
    {
        static QtWarnings* instance = nullptr;
        return instance;
    }
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QtWarnings* self = current();
        if (self && type == QtWarningMsg)
            self->texts_ << text;
        else if (self && self->previous_)
            self->previous_(type, context, text);
    }

    QtMessageHandler previous_;
    QStringList texts_;
};

} // namespace korvane::test
