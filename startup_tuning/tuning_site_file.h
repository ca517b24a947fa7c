#pragma once
// A tuning site file (*.tun): the settings of one tuning window, an INI
// section ("Tuning_Site" by default) of decimal 32-bit integers, so that one
// file can hold several sites. The selected mode, the motor switch and the
// process-data switch are not part of it.

#include "startup_tuning/tuning_settings.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace korvane::startup_tuning {

inline constexpr const char* DefaultTuningSection = "Tuning_Site";

// Every key of a site but "cyclerows", in the order a save writes them, with
// the setting it stands for.
void forEachSiteKey(TuningSettings& settings, const std::function<void(const QString& key, std::int32_t& value)>& visit);

class TuningSiteFile {
public:
    // An empty section is the default one.
    TuningSiteFile(QString file, QString section);

    // Reads the site into `settings`: a missing key or a text that does not
    // begin with a number gives 0, a fraction is rounded (halves to even). A
    // file that cannot be read, has no section of the site's name or none
    // with at least one of the site's keys, or holds a value beyond the
    // 32-bit range refuses the whole site: `settings` stays as it was and the
    // result says why, quoting at most the start of a value.
    // Empty when the site was taken.
    QString load(TuningSettings& settings) const;
    // Writes the site's keys, keeping everything else in the file; empty on
    // success, else why it failed.
    QString save(const TuningSettings& settings) const;

private:
    QString file_;
    QString section_;
};

} // namespace korvane::startup_tuning
