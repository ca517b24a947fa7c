#pragma once
// The date and time stamp of a take or a run as the recorder window and its
// printout label it: "Tue, 15.Dec.2026, 05:03:28" in the user's language.

#include <QLocale>
#include <QString>

#include <cstdint>

namespace korvane::recorder {

// date: days since 30 December 1899; time: the fraction of the day × 100000.
QString recordStampText(std::int32_t date, std::int32_t time, const QLocale& locale = QLocale());

} // namespace korvane::recorder
