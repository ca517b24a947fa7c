#include "recorder/windows/recorder_install.h"

#include "recorder/capture.h"
#include "recorder/recorder_file_section.h"
#include "recorder/recording_files.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/core/neighbour_services.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/window_services.h"

#include <optional>

namespace korvane::recorder {

namespace {

class RecorderServices final : public shell::RecorderServices {
public:
    explicit RecorderServices(RecorderState& state) : state_(state) {}
    void RecordMessages() override { state_.capture.RecordMessages(); }
    void LoadRecording(const QString& path) override { recorder::LoadRecording(state_, path); }
    QString CurrentRecording() const override { return state_.RecordDir + state_.RecordFileName; }
    void FinishRecording() override { state_.capture.finishRun(); }

private:
    RecorderState& state_;
};

void showOverflow(std::int32_t overflows)
{
    shell::SetStatusText(QStringLiteral("Recorder: frames lost, the receive buffer overflowed (%1 times)")
                             .arg(overflows));
}

} // namespace

void installRecorder(RecorderState& state)
{
    static std::optional<RecorderServices> services;
    static std::optional<RecorderFileSection> section;
    static RecGraphicMemory windowMemory;
    services.emplace(state);
    windowMemory = {};
    section.emplace(state);
    shell::installRecorderServices(&*services);
    shell::installFileSection(&*section);
    shell::setRecorderBusyQuery([&state] { return state.capture.busy(); });
    state.capture.onOverflow = showOverflow;
    shell::installFormFactory(shell::FormId::RecGraphicFrm,
                              [&state] { return std::make_unique<RecGraphicFrm>(state, windowMemory); });
}

} // namespace korvane::recorder
