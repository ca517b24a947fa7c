/*
 * Connects the recorder's state with the shell. The shell's calls reach the capture and the loaded
 * recording through RecorderServices, while the busy query, the overflow message and the
 * definition editor are hooked up as functions. All of them work on the one RecorderState given to
 * installRecorder, which must therefore outlive their use.
 */
#include "recorder/windows/recorder_install.h"

#include "recorder/capture.h"
#include "recorder/recorder_file_section.h"
#include "recorder/recording_files.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "recorder/windows/rec_msg_def_frm.h"
#include "shell/core/neighbour_services.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/window_services.h"

#include <optional>

namespace korvane::recorder {

namespace {

class RecorderServices final : public shell::RecorderServices {
public:
    explicit RecorderServices(RecorderState& state) : state_(state) {}
    void RecordMessages() override { state_.capture.RecordMessages(); }
    // An open recorder window shows the recording a loaded workspace names.
    void LoadRecording(const QString& path) override
    {
        // The qualifier is needed: inside the class the plain name finds this one-argument method
        // and hides the namespace's function.
        if (!recorder::LoadRecording(state_, path))
            return;
        // The cast gives null both for a missing form and for one of another type. The recording
        // stays loaded even if no window is there to show it.
        auto* window = dynamic_cast<RecGraphicFrm*>(shell::installedForm(shell::FormId::RecGraphicFrm));
        if (window && window->Active())
            window->RecordingLoaded();
    }
    // Right after a workspace read while a run is open, the recording the
    // workspace named: loading it then meets the run's refusal, which names it.
    QString CurrentRecording() const override
    {
        if (state_.capture.busy() && !state_.RecordingNotLoaded.isEmpty())
            return state_.RecordingNotLoaded;
        return state_.RecordDir + state_.RecordFileName;
    }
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
    // Static storage keeps both objects alive after this function returns, since the shell is
    // handed plain pointers to them. Another call would rebuild them in place.
    static std::optional<RecorderServices> services;
    static std::optional<RecorderFileSection> section;
    services.emplace(state);
    section.emplace(state);
    shell::installRecorderServices(&*services);
    shell::installFileSection(&*section);
    shell::setRecorderBusyQuery([&state] { return state.capture.busy(); });
    state.capture.onOverflow = showOverflow;
    shell::installFormFactory(shell::FormId::RecMsgDefFrm, [&state] { return std::make_unique<RecMsgDefFrm>(state); });
}

} // namespace korvane::recorder
