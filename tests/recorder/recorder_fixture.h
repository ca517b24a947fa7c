#pragma once
// A fresh recorder per test: a state of its own with the setup's defaults, no
// definitions and its capture at its start, message boxes answered by a
// script, and a folder for the recording's files.

#include "recorder/capture.h"
#include "recorder/message_definitions.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_files.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"
#include "support/test_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace korvane::test {

class RecorderFixture {
protected:
    explicit RecorderFixture(TestEnvironment& env)
        : folder_(QString::fromStdString((env.root() / "rec").string()) + u'/')
    {
        shell::resetProgramState();
        QDir().mkpath(folder_);
    }

    recorder::RecorderState& state() { return state_; }
    QString folder() const { return folder_; }
    QString path(const QString& name) const { return folder_ + name; }

    static QByteArray readBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The titles of the message boxes shown so far, in order.
    QStringList messageTitles() const
    {
        QStringList titles;
        for (const shell::MessageRequest& m : ui.messages())
            titles << m.title;
        return titles;
    }

    shell::ScriptedUi ui;

private:
    recorder::RecorderState state_;
    QString folder_;
};

// A value with the fields that matter for decoding and triggering.
inline recorder::RecMsgValue variable(const QString& name, int first, int last, bool isSigned = false,
                                      double factor = 1.0, const QString& unit = QString())
{
    recorder::RecMsgValue v;
    v.Name = name;
    v.FirstBit = static_cast<std::uint8_t>(first);
    v.LastBit = static_cast<std::uint8_t>(last);
    v.Signed = isSigned ? 1 : 0;
    v.Factor = factor;
    v.Unit = unit;
    v.Scale = 100;
    return v;
}

} // namespace korvane::test
