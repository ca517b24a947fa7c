#pragma once
// The program's stand-in windows and device commands, counting what the main
// window and the start procedure ask of them.

#include "shell/forms/device_commands.h"
#include "shell/forms/stand_in_forms.h"

#include <vector>

namespace korvane::test {

class CountingAxesForm : public shell::StandInAxesForm {
public:
    void Refresh_Form() override { ++refreshCount; }
    void ShowFirstPage() override { ++firstPageCount; }
    void ActualizeProfileGrid() override { ++profileGridCount; }
    int refreshCount = 0;
    int firstPageCount = 0;
    int profileGridCount = 0;
};

class CountingComForm : public shell::StandInComForm {
public:
    void SearchDevice(bool silent) override { searches.push_back(silent); }
    std::vector<bool> searches;
};

class CountingTransferForm : public shell::StandInTransferForm {
public:
    void ProjectFileList_Click() override { ++recountCount; }
    int recountCount = 0;
};

class CountingComSetupForm : public shell::StandInComSetupForm {
public:
    void SetChangeParamEnabled(bool enabled) override { changeParamEnabled = enabled; }
    bool changeParamEnabled = false;
};

class CountingDeviceCommands final : public shell::DeviceCommands {
public:
    void SendWorkspaceToDevice() override { ++sendCount; }
    void ActualizeWorkspace() override { ++actualizeCount; }
    void CloseCan() override { ++closeCount; }
    int sendCount = 0;
    int actualizeCount = 0;
    int closeCount = 0;
};

// The counting windows in place of the stand-ins the main window creates;
// removeCountingStandIns puts the program's own back.
inline void installCountingStandIns()
{
    using shell::FormId;
    shell::installFormFactory(FormId::NerxAxesFrm, [] { return std::make_unique<CountingAxesForm>(); });
    shell::installFormFactory(FormId::VOKComFrm, [] { return std::make_unique<CountingComForm>(); });
    shell::installFormFactory(FormId::TransferFrm, [] { return std::make_unique<CountingTransferForm>(); });
    shell::installFormFactory(FormId::ComFrm, [] { return std::make_unique<CountingComSetupForm>(); });
}

inline void removeCountingStandIns()
{
    using shell::FormId;
    for (FormId id : {FormId::NerxAxesFrm, FormId::VOKComFrm, FormId::TransferFrm, FormId::ComFrm})
        shell::installFormFactory(id, {});
}

} // namespace korvane::test
