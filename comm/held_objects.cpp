#include "comm/held_objects.h"

#include "comm/owed_to_modules.h"

#include "shell/ui/ui_service.h"

#include <QStringList>

#include <algorithm>

namespace korvane::comm {

namespace {

class NothingHeld final : public HeldObjects {
public:
    std::vector<HeldObject> heldOf(int) const override { return {}; }
};

// Not owned: the object must outlive its installation.
const HeldObjects* installed = nullptr;

} // namespace

void installHeldObjects(const HeldObjects* objects) { installed = objects; }

const HeldObjects& heldObjects()
{
    static const NothingHeld standIn;
    return installed ? *installed : standIn;
}

std::optional<HeldBy> holderOf(std::int32_t key)
{
    for (int axis = 0; axis < HeldAxes; ++axis)
        for (const HeldObject& held : heldObjects().heldOf(axis))
            if (held.key == key)
                return held.by;
    return std::nullopt;
}

bool protectionHeldOff(int axis)
{
    const std::vector<HeldObject> held = heldObjects().heldOf(axis);
    return std::any_of(held.begin(), held.end(), [](const HeldObject& h) { return h.by == HeldBy::StartupProtection; });
}

std::vector<int> protectionOffAxesStoredBy(std::int32_t signatureKey)
{
    // Only the sub-index, the low byte, is tested: 0x101006 gives 6, which is 5 + 1 and so takes
    // axis 1 alone.
    const std::int32_t sub = signatureKey & 0xFF;
    std::vector<int> axes;
    for (int axis = 0; axis < HeldAxes; ++axis) {
        const bool stored = sub == 1 || sub == 3 || sub == 5 + axis;
        // The order matters: payOwedProtection() runs only for an axis the store takes and no
        // window holds off, and its false result lists the axis.
        if (stored && (protectionHeldOff(axis) || !payOwedProtection(axis)))
            axes.push_back(axis);
    }
    return axes;
}

void refuseStoreWithProtectionOff(const std::vector<int>& axes)
{
    QStringList names;
    for (int axis : axes)
        names << QStringLiteral("Axis %1").arg(axis + 1);
    shell::showMessage(QStringLiteral("The load level protection of %1 is switched off in the Startup window.\r"
                                      "Switch it on first, then store the parameters.")
                           .arg(names.join(QStringLiteral(", "))),
                       QStringLiteral("Store parameters"), shell::MsgIcon::Exclamation);
}

std::int32_t keptCode(HeldBy by)
{
    switch (by) {
    case HeldBy::TuningWindow: return KeptForTuningWindow;
    case HeldBy::StartupMode: return KeptForStartupMode;
    case HeldBy::StartupProtection: return KeptForStartupProtection;
    case HeldBy::StartupCommand: return KeptForStartupCommand;
    case HeldBy::CommandRoute: return KeptCommandRoute;
    case HeldBy::ReplyRoute: return KeptReplyRoute;
    }
    return KeptForTuningWindow;
}

} // namespace korvane::comm
