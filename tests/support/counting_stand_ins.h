/*
 * Replaces windows of the program with subclasses that record calls and do little else. A test
 * installs the factories, lets the main window create its forms through them, and then reads
 * either the shared call list, which keeps the order across windows, or the counters in the single
 * objects. The list outlives the windows and is emptied on installation, while the counters begin
 * at zero with each new object. After the test the factories have to be removed again, or later
 * windows would still be counting ones.
 */
#pragma once
// The program's stand-in windows and device commands, counting what the main
// window and the start procedure ask of them.

#include "shell/forms/device_commands.h"
#include "shell/forms/stand_in_forms.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvane::test {

// What the display refresh asked of the counting windows, in order, as
// "window.member" (the tuning windows as "TuningFrm(axis).member").
inline std::vector<QString>& formCalls()
{
    // A static inside an inline function exists once in the whole program, so test files that
    // include this header share one list.
    static std::vector<QString> calls;
    return calls;
}
inline void noteCall(const QString& window, const char* member)
{
    formCalls().push_back(window + QLatin1Char('.') + QLatin1String(member));
}

class CountingAxesForm : public shell::StandInAxesForm {
public:
    // Both counted and listed: the counter tells how often, the list tells when in relation to
    // other windows.
    void Refresh_Form() override
    {
        ++refreshCount;
        noteCall(objectName(), "Refresh_Form");
    }
    // Counted only, so this call leaves no entry in formCalls.
    void ShowFirstPage() override { ++firstPageCount; }
    void ActualizeProfileGrid() override { ++profileGridCount; }
    void PaintCompareColors() override { noteCall(objectName(), "PaintCompareColors"); }
    void RefreshStatus() override { noteCall(objectName(), "RefreshStatus"); }
    void ClearStatus() override { noteCall(objectName(), "ClearStatus"); }
    void ShowActualValuesPage() override { noteCall(objectName(), "ShowActualValuesPage"); }
    int refreshCount = 0;
    int firstPageCount = 0;
    int profileGridCount = 0;
};

class CountingComForm : public shell::StandInComForm {
public:
    // Keeps the argument of each search in order; the size of the vector is the number of
    // searches.
    void SearchDevice(bool silent) override { searches.push_back(silent); }
    void Refresh_Form() override { noteCall(objectName(), "Refresh_Form"); }
    void PaintCompareColors() override { noteCall(objectName(), "PaintCompareColors"); }
    void RefreshErrorHistories() override { noteCall(objectName(), "RefreshErrorHistories"); }
    std::vector<bool> searches;
};

class CountingModuleForm : public shell::StandInModuleForm {
public:
    void Refresh_Form() override { noteCall(objectName(), "Refresh_Form"); }
    void PaintCompareColors() override { noteCall(objectName(), "PaintCompareColors"); }
    void RefreshStatus() override { noteCall(objectName(), "RefreshStatus"); }
    void ClearStatus() override { noteCall(objectName(), "ClearStatus"); }
};

class CountingUserValueForm : public shell::StandInUserValueForm {
public:
    void Refresh_Form() override { noteCall(objectName(), "Refresh_Form"); }
    void PaintCompareColors() override { noteCall(objectName(), "PaintCompareColors"); }
    // The call is noted before the exception, so a failing refresh can still be seen in the list.
    // A test sets failActualValues to check how the caller copes.
    void ShowActualValues() override
    {
        noteCall(objectName(), "ShowActualValues");
        if (failActualValues)
            throw std::runtime_error("a cell that cannot be written");
    }
    bool failActualValues = false;
};

// The digital output or input window.
class CountingIoForm : public shell::StandInForm {
public:
    explicit CountingIoForm(shell::FormId id) : shell::StandInForm(id) {}
    void Refresh_Form() override { noteCall(objectName(), "Refresh_Form"); }
};

// Answers every key with the key's low 16 bits plus `offset`.
class CountingTuningForm : public shell::StandInTuningForm {
public:
    void GetValue(std::int32_t key, std::int32_t& value) override
    {
        // Key 0x10005 with offset 10 answers 15. Keys that differ only above bit 15 get the same
        // answer, and changing the offset makes all answers move at once.
        value = (key & 0xFFFF) + offset;
        ++valueCount;
    }
    std::int32_t offset = 0;
    int valueCount = 0;
};

class CountingTransferForm : public shell::StandInTransferForm {
public:
    void ProjectFileList_Click() override { ++recountCount; }
    int recountCount = 0;
};

class CountingComSetupForm : public shell::StandInComSetupForm {
public:
    // Remembers the last state asked for, not the number of calls.
    void SetChangeParamEnabled(bool enabled) override { changeParamEnabled = enabled; }
    bool changeParamEnabled = false;
};

class CountingDeviceCommands final : public shell::DeviceCommands {
public:
    void SendWorkspaceToDevice() override { ++sendCount; }
    void ActualizeWorkspace() override { ++actualizeCount; }
    // Does nothing and is not counted.
    void PayOwedAtTheEnd() override {}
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
    // A factory runs when a form is created, so install these before the main window builds its
    // own.
    shell::installFormFactory(FormId::NerxAxesFrm, [] { return std::make_unique<CountingAxesForm>(); });
    shell::installFormFactory(FormId::VOKComFrm, [] { return std::make_unique<CountingComForm>(); });
    shell::installFormFactory(FormId::TransferFrm, [] { return std::make_unique<CountingTransferForm>(); });
    shell::installFormFactory(FormId::ComFrm, [] { return std::make_unique<CountingComSetupForm>(); });
    shell::installFormFactory(FormId::NerxModuleFrm, [] { return std::make_unique<CountingModuleForm>(); });
    shell::installFormFactory(FormId::UserValueFrm, [] { return std::make_unique<CountingUserValueForm>(); });
    shell::installFormFactory(FormId::TuningFrm, [] { return std::make_unique<CountingTuningForm>(); });
    // The id is captured by value because the factory is called after the loop variable is gone.
    for (FormId io : {FormId::DOFrm, FormId::DIFrm})
        shell::installFormFactory(io, [io] { return std::make_unique<CountingIoForm>(io); });
    formCalls().clear();
}

inline void removeCountingStandIns()
{
    using shell::FormId;
    // The list must name the same nine ids as installCountingStandIns; one left out would keep its
    // counting window. An empty factory brings back the program's own.
    for (FormId id : {FormId::NerxAxesFrm, FormId::VOKComFrm, FormId::TransferFrm, FormId::ComFrm,
                      FormId::NerxModuleFrm, FormId::UserValueFrm, FormId::TuningFrm, FormId::DOFrm,
                      FormId::DIFrm})
        shell::installFormFactory(id, {});
}

} // namespace korvane::test
