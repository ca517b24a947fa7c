#pragma once
// The record data file (*.rec): fixed 24-byte records, no file header.
// Records 1..99 are take headers, record 100 the run's summary, samples
// follow from record 101 in take order. A header or summary whose first
// word is negative is empty: its take is not complete, or the run still open.

#include "recorder/message_definitions.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::recorder {

struct RecFileRecord {
    std::array<std::int32_t, 5> Data{};
    std::int32_t Time = 0;

    bool operator==(const RecFileRecord&) const = default;
};
inline constexpr qint64 kRecordBytes = 24;
inline constexpr std::int32_t kMaxTakes = 99;
inline constexpr std::int32_t kSummaryRecord = 100;
inline constexpr std::int32_t kFirstSampleRecord = 101;
inline constexpr RecFileRecord kEmptyRecord{{-1, 0, 0, 0, 0}, 0};

QByteArray encodeRecord(const RecFileRecord& record);
RecFileRecord decodeRecord(const char* bytes);

// The variable's value from the recorded data words: the bit field
// FirstBit..LastBit (bit n is bit n mod 16 of word n / 16), sign-extended
// when Signed, times Factor.
double DecodeRecVariable(const RecMsgValue& value, const std::array<std::int32_t, 5>& words);

// The data words of a frame: word n is data bytes 2n (low) and 2n + 1 (high),
// sign-extended.
std::array<std::int32_t, 5> dataWords(const std::uint8_t (&data)[8]);

// Dates as day numbers since 30 December 1899, times of day as the fraction
// of the day times 100000.
std::int32_t dayNumber(const QDate& date);
std::int32_t timeOfDayUnits(const QTime& time);
QDate dateOfDayNumber(std::int32_t day);
QTime timeOfUnits(std::int32_t units);

struct TakeHeader {
    std::int32_t take = 0;
    std::int32_t firstRecord = 0;
    std::int32_t lastRecord = 0;
    std::int32_t date = 0;
    std::int32_t time = 0;
};

struct RecordSummary {
    std::int32_t takes = -1;   // negative: the run is open or was never closed
    std::int32_t cycle = 0;
    std::int32_t engineVersion = 0;
    std::int32_t date = 0;
    std::int32_t overflows = 0;   // times the receive FIFO overflowed during the run
    std::int32_t time = 0;
};

// Reads a record data file that may be hostile or still being written:
// every record number is checked against the file's size.
class RecordFileReader {
public:
    explicit RecordFileReader(const QString& path);
    bool isOpen() const { return file_.isOpen(); }
    // Records the file holds whole.
    std::int64_t recordCount() const;
    std::optional<RecFileRecord> record(std::int64_t number);
    RecordSummary summary();
    // Header `number` (1..99) when its take is complete. A header whose sample
    // range lies outside the samples of the file is refused like an empty one
    // and marks the file damaged.
    std::optional<TakeHeader> takeHeader(std::int32_t number);
    // The headers from record 1 up to the first one refused (at most 99).
    std::vector<TakeHeader> takes();
    // The file has no header of its own: its take headers and summary are all
    // that tells a recording from other bytes. False, and the file damaged,
    // when one holds what no run writes: takes out of order or outside the
    // samples, a take after an empty header, a summary that counts other takes
    // or a cycle below 1, a day outside the calendar or a time outside the day.
    bool checkHeaders();
    bool damaged() const { return damaged_; }
    // The samples of a take; empty when they cannot be read.
    std::optional<std::vector<RecFileRecord>> samples(const TakeHeader& take);
    // Records first .. first + count - 1; empty when they are not all in the file.
    std::optional<std::vector<RecFileRecord>> records(std::int64_t first, std::int64_t count);

private:
    QFile file_;
    bool damaged_ = false;
};

} // namespace korvane::recorder
