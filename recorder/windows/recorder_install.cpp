#include "recorder/windows/recorder_install.h"

#include "recorder/capture.h"
#include "recorder/recording_files.h"
#include "shell/core/neighbour_services.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/window_services.h"

namespace korvane::recorder {

namespace {

class RecorderServices final : public shell::RecorderServices {
public:
    void RecordMessages() override { Capture::instance().RecordMessages(); }
    void LoadRecording(const QString& path) override { recorder::LoadRecording(path); }
    void FinishRecording() override { Capture::instance().finishRun(); }
};

void showOverflow(std::int32_t overflows)
{
    shell::SetStatusText(QStringLiteral("Recorder: frames lost, the receive buffer overflowed (%1 times)")
                             .arg(overflows));
}

} // namespace

void installRecorder()
{
    static RecorderServices services;
    shell::installRecorderServices(&services);
    shell::setRecorderBusyQuery([] { return Capture::instance().busy(); });
    Capture::instance().onOverflow = showOverflow;
}

} // namespace korvane::recorder
