/*
 * Moves one tuning window's settings to and from a section of an INI file. Both directions walk
 * the same key list through forEachSiteKey, so a key added there is loaded and saved alike. A load
 * works on a copy of the settings and hands it over only when every value has passed, while a save
 * reads the file first and changes just its own keys in it. Both report failure as a text, with an
 * empty one meaning success.
 */
#include "startup_tuning/tuning_site_file.h"

#include "platform/user/ini_file.h"
#include "shell/core/ini_values.h"
#include "shell/core/quoted_text.h"
#include "shell/core/shared_procedures.h"

#include <cmath>
#include <limits>

namespace korvane::startup_tuning {

namespace {

constexpr int SavedRows = 10;

std::filesystem::path pathOf(const QString& file) { return file.toStdString(); }

} // namespace

void forEachSiteKey(TuningSettings& s, const std::function<void(const QString& key, std::int32_t& value)>& visit)
{
    // Visits a table row by row, appending the row number counted from 1 to each stem:
    // mode0cgridvel1, mode0cgridvelt1, mode0cgridtrq1, mode0cgridtrqt1, then mode0cgridvel2. The
    // spare eleventh element is not visited, so it is neither saved nor changed by a load.
    auto rows = [&](auto& grid, std::initializer_list<std::pair<const char*, std::int32_t std::remove_reference_t<decltype(grid[0])>::*>> keys) {
        for (int row = 0; row < SavedRows; ++row)
            for (const auto& [stem, member] : keys)
                visit(QString::fromLatin1(stem) + QString::number(row + 1), grid[static_cast<std::size_t>(row)].*member);
    };
    visit("allmodeKF1", s.allmodeKF1);
    visit("allmodeKF2", s.allmodeKF2);
    visit("allmodePgain", s.allmodePgain);
    visit("allmodeIgain", s.allmodeIgain);
    visit("allmodePgainOff", s.allmodePgainOff);
    visit("allmodeIgainOff", s.allmodeIgainOff);
    visit("allmodegainfactor", s.allmodegainfactor);
    visit("mode0veltrqmode", s.mode0veltrqmode);
    visit("mode0vel", s.mode0vel);
    visit("mode0trq", s.mode0trq);
    visit("mode0TrqLim", s.mode0TrqLim);
    visit("mode0filenb", s.mode0filenb);
    visit("mode0filtm", s.mode0filtm);
    visit("mode0refpos", s.mode0refpos);
    visit("mode0ref", s.mode0ref);
    rows(s.Mode0Grid, {{"mode0cgridvel", &Mode0GridRow::Vel},
                       {"mode0cgridvelt", &Mode0GridRow::VelT},
                       {"mode0cgridtrq", &Mode0GridRow::Trq},
                       {"mode0cgridtrqt", &Mode0GridRow::TrqT}});
    visit("mode1shape", s.mode1shape);
    visit("mode1pos", s.mode1pos);
    visit("mode1vel", s.mode1vel);
    visit("mode1Acc", s.mode1Acc);
    visit("mode1dec", s.mode1dec);
    visit("mode1SwitchTime", s.mode1SwitchTime);
    visit("mode1Pgain", s.mode1Pgain);
    visit("mode1TrqLim", s.mode1TrqLim);
    visit("mode1filenb", s.mode1filenb);
    visit("mode1filtm", s.mode1filtm);
    visit("mode1postol", s.mode1postol);
    visit("mode1ref", s.mode1ref);
    rows(s.Mode1Grid, {{"mode1cgridpos", &Mode1GridRow::Pos}, {"mode1cgridvel", &Mode1GridRow::Vel},
                       {"mode1cgridt", &Mode1GridRow::T}});
    visit("mode2pos", s.mode2pos);
    visit("mode2posvalid", s.mode2posvalid);
    visit("mode2velscale", s.mode2velscale);
    visit("mode2vel", s.mode2vel);
    visit("mode2Prof", s.mode2Prof);
    visit("mode2TrqLim", s.mode2TrqLim);
    visit("mode2postol", s.mode2postol);
    visit("mode2dyntm", s.mode2dyntm);
    rows(s.Mode2Grid, {{"mode2cgridprofnum", &Mode2GridRow::GridProfNum},
                       {"mode2cgridprofscl", &Mode2GridRow::ProfScl},
                       {"mode2cgridt", &Mode2GridRow::T}});
}

TuningSiteFile::TuningSiteFile(QString file, QString section)
    : file_(std::move(file))
    , section_(section.isEmpty() ? QString::fromLatin1(DefaultTuningSection) : std::move(section))
{
}

QString TuningSiteFile::load(TuningSettings& settings) const
{
    platform::IniDocument document;
    // The status converts to true on success, so the negated test catches a file that could not be
    // read before `settings` is touched.
    if (const platform::IniStatus status = document.load(pathOf(file_)); !status)
        return QString::fromStdString(status.error);
    const std::string section = shell::toIniBytes(section_);
    // Without its section a file is no tuning site (another program's INI, any
    // other file): read as one, it would be all zeros, which a download would
    // write to the drive.
    if (!document.hasSection(section))
        return QStringLiteral("The file \"%1\" holds no section [%2]: it is no tuning site.").arg(file_, section_);
    // Nor is a section that holds none of the site's keys: a heading alone,
    // followed by noise or by another program's keys.
    TuningSettings loaded = settings;
    bool anySiteKey = false;
    // The visitor is used here only for its key names. "cyclerows" is not among them, so a section
    // holding that key alone is still refused.
    forEachSiteKey(loaded, [&](const QString& key, std::int32_t&) {
        anySiteKey = anySiteKey || document.hasKey(section, shell::toIniBytes(key));
    });
    if (!anySiteKey)
        return QStringLiteral("The section [%2] of the file \"%1\" holds no key of a tuning site: it is no tuning site.")
            .arg(file_, section_);
    QString refused;
    // Each visited setting is overwritten, a missing key giving 0, so no value of the old site
    // survives in the new one. What the visitor does not reach, such as the selected mode and the
    // switch state, comes from the copy and stays.
    forEachSiteKey(loaded, [&](const QString& key, std::int32_t& value) {
        // The walk cannot be broken off, so after the first refused value the remaining visits do
        // nothing and the message names that first key.
        if (!refused.isEmpty())
            return;
        const std::string text = document.value(section, shell::toIniBytes(key), "");
        const double number = text.empty() ? 0.0 : std::nearbyint(shell::LeadingNumber(shell::fromIniBytes(text)));
        // The check comes before the cast because converting a double outside the target's range
        // is undefined in C++. It sees the rounded number: 2147483647.4 becomes 2147483647 and
        // passes, 2147483647.5 becomes 2147483648 and is refused.
        if (!std::isfinite(number) || number < std::numeric_limits<std::int32_t>::min()
            || number > std::numeric_limits<std::int32_t>::max()) {
            refused = QStringLiteral("The value of %1 is no 32-bit integer: %2")
                          .arg(key, shell::QuotedText(shell::fromIniBytes(text)));
            return;
        }
        value = static_cast<std::int32_t>(number);
    });
    // This is the one place where the caller's settings change, so a refusal at the last key
    // leaves them as whole as one at the first.
    if (refused.isEmpty())
        settings = loaded;
    return refused;
}

QString TuningSiteFile::save(const TuningSettings& settings) const
{
    platform::IniDocument document;
    // Loading first is what keeps the file's other sections and keys; a failed load ends the save
    // before anything is written.
    if (const platform::IniStatus status = document.load(pathOf(file_)); !status)
        return QString::fromStdString(status.error);
    const std::string section = shell::toIniBytes(section_);
    document.setValue(section, "cyclerows", std::to_string(SavedRows));
    // The visitor needs settings it may change, so the constant ones are walked through a copy.
    TuningSettings values = settings;
    forEachSiteKey(values, [&](const QString& key, std::int32_t& value) {
        document.setValue(section, shell::toIniBytes(key), std::to_string(value));
    });
    const platform::IniStatus status = document.save(pathOf(file_));
    return status ? QString() : QString::fromStdString(status.error);
}

} // namespace korvane::startup_tuning
