#include "shell/forms/subsystem_forms.h"

#include "shell/forms/stand_in_forms.h"

#include <array>

namespace korvane::shell {

namespace {

std::array<FormFactory, kFormIdCount>& factories()
{
    static std::array<FormFactory, kFormIdCount> installed;
    return installed;
}

} // namespace

QString formName(FormId id)
{
    static const char* const names[kFormIdCount] = {
        "VOKComFrm", "NerxModuleFrm", "NerxAxesFrm", "UserValueFrm", "TransferFrm",
        "DIFrm", "DOFrm", "RecGraphicFrm", "RecMsgDefFrm", "VOKStartupFrm",
        "ErrorFrm", "ComFrm", "OPModeFrm", "TuningFrm", "CANErrorFrm",
    };
    return QString::fromLatin1(names[static_cast<int>(id)]);
}

bool isChildForm(FormId id)
{
    switch (id) {
    case FormId::VOKComFrm:
    case FormId::NerxModuleFrm:
    case FormId::NerxAxesFrm:
    case FormId::UserValueFrm:
    case FormId::TransferFrm:
    case FormId::DIFrm:
    case FormId::DOFrm:
    case FormId::ComFrm:
    case FormId::OPModeFrm:
        return true;
    default:
        return false;
    }
}

bool isModalForm(FormId id)
{
    return id == FormId::RecMsgDefFrm;
}

void installFormFactory(FormId id, FormFactory factory)
{
    factories()[static_cast<int>(id)] = std::move(factory);
}

std::unique_ptr<SubsystemForm> createForm(FormId id)
{
    if (const FormFactory& factory = factories()[static_cast<int>(id)])
        return factory();
    return createStandInForm(id);
}

std::unique_ptr<SubsystemForm> createStandInForm(FormId id)
{
    switch (id) {
    case FormId::NerxAxesFrm: return std::make_unique<StandInAxesForm>();
    case FormId::TuningFrm: return std::make_unique<StandInTuningForm>();
    case FormId::VOKComFrm: return std::make_unique<StandInComForm>();
    case FormId::NerxModuleFrm: return std::make_unique<StandInModuleForm>();
    case FormId::UserValueFrm: return std::make_unique<StandInUserValueForm>();
    case FormId::TransferFrm: return std::make_unique<StandInTransferForm>();
    case FormId::ComFrm: return std::make_unique<StandInComSetupForm>();
    case FormId::RecMsgDefFrm: return std::make_unique<StandInModalForm>(id);
    case FormId::CANErrorFrm: return std::make_unique<StandInEmergencyDecoderForm>();
    case FormId::ErrorFrm: return std::make_unique<StandInErrorListForm>();
    default: return std::make_unique<StandInForm>(id);
    }
}

} // namespace korvane::shell
