/*
 * Builds the window caption and, from names and presence flags read over the link, the list of
 * profiles held.
 */
#include "startup_tuning/tuning_activation.h"

#include "startup_tuning/tuning_link.h"

namespace korvane::startup_tuning {

namespace {

constexpr int kProfileNameLength = 250;

bool profileInDevice(const TuningLink& link, int profile)
{
    // Starts at 0 so that a read that delivers nothing counts as absent.
    std::int32_t presence = 0;
    link.read(profilePresenceKey(profile), presence);
    return presence >= 1;
}

} // namespace

QString tuningCaption(const QString& axisTitle) { return QStringLiteral("Tuning - ") + axisTitle; }

std::vector<ProfileEntry> readDeviceProfiles(TuningSettings& settings, const TuningLink& link)
{
    for (int p = 0; p < DeviceProfileCount; ++p)
        settings.ProfileName[static_cast<std::size_t>(p)] = link.readText(profileNameKey(p), kProfileNameLength);
    std::vector<ProfileEntry> held;
    // List position and profile number can differ: with 0 and 2 held, entry 1 is profile 2.
    for (int p = 0; p < DeviceProfileCount; ++p)
        if (profileInDevice(link, p))
            held.push_back({p, QString::number(p) + QStringLiteral(": ") + settings.ProfileName[static_cast<std::size_t>(p)]});
    return held;
}

} // namespace korvane::startup_tuning
