#include "shell/forms/stand_in_forms.h"

namespace korvane::shell {

std::unique_ptr<SubsystemForm> createForm(FormId id)
{
    if (const FormFactory& factory = installedFormFactory(id))
        return factory();
    return createStandInForm(id);
}

std::unique_ptr<SubsystemForm> createStandInForm(FormId id)
{
    // Ids with an interface of their own need the matching class, or a cast to AxesForm, say,
    // would fail; plain SubsystemForm is enough for DIFrm.
    switch (id) {
    case FormId::NerxAxesFrm: return std::make_unique<StandInAxesForm>();
    case FormId::TuningFrm: return std::make_unique<StandInTuningForm>();
    case FormId::VOKComFrm: return std::make_unique<StandInComForm>();
    case FormId::NerxModuleFrm: return std::make_unique<StandInModuleForm>();
    case FormId::UserValueFrm: return std::make_unique<StandInUserValueForm>();
    case FormId::TransferFrm: return std::make_unique<StandInTransferForm>();
    case FormId::ComFrm: return std::make_unique<StandInComSetupForm>();
    // isModalForm() is true for this id, hence the QDialog base.
    case FormId::RecMsgDefFrm: return std::make_unique<StandInModalForm>(id);
    case FormId::CANErrorFrm: return std::make_unique<StandInEmergencyDecoderForm>();
    case FormId::ErrorFrm: return std::make_unique<StandInErrorListForm>();
    default: return std::make_unique<StandInForm>(id);
    }
}

} // namespace korvane::shell
