/*
 * Answers what is asked about a window by its id: its name, its kind and the factory installed for
 * it. Ids index fixed tables unchecked, so they must lie from 0 to kFormIdCount - 1.
 */
#include "shell/forms/subsystem_forms.h"

#include <array>

namespace korvane::shell {

namespace {

std::array<FormFactory, kFormIdCount>& factories()
{
    // Built on first use, so installing works even during static initialization; the entries start
    // empty.
    static std::array<FormFactory, kFormIdCount> installed;
    return installed;
}

} // namespace

QString formName(FormId id)
{
    // Indexed by the id's number, so the order must match FormId: 0 gives "VOKComFrm", 13 gives
    // "TuningFrm".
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
    case FormId::RecGraphicFrm:
    case FormId::VOKStartupFrm:
    case FormId::ComFrm:
    case FormId::OPModeFrm:
        return true;
    // RecMsgDefFrm, ErrorFrm, TuningFrm and CANErrorFrm end up here.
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

const FormFactory& installedFormFactory(FormId id)
{
    return factories()[static_cast<int>(id)];
}

} // namespace korvane::shell
