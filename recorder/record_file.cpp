/*
 * Encodes and decodes the 24-byte records of a recording and reads them back by 1-based number.
 * Single reads go through record and block reads through records; both compare the request with
 * the file's size and report failure as an empty optional. Take headers are then checked for
 * plausible sample ranges before their samples are fetched. The damaged flag is set by takeHeader
 * and checkHeaders and stays set for the reader's lifetime.
 */
#include "recorder/record_file.h"

#include <QtEndian>

#include <cmath>

namespace korvane::recorder {

namespace {
const QDate dayZero(1899, 12, 30);

// The calendar of the program's dates: 1 January 100 to 31 December 9999.
bool calendarDay(std::int32_t day)
{
    return day >= dayZero.daysTo(QDate(100, 1, 1)) && day <= dayZero.daysTo(QDate(9999, 12, 31));
}

// 100000 is allowed because timeOfDayUnits rounds: the last few hundred milliseconds of a day give
// exactly that.
bool timeOfDay(std::int32_t units) { return units >= 0 && units <= 100000; }
} // namespace

QByteArray encodeRecord(const RecFileRecord& record)
{
    QByteArray bytes(kRecordBytes, '\0');
    // The byte order is fixed as little-endian, whatever the machine; Time follows the five words
    // at offset 20.
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<std::int32_t>(record.Data[i], bytes.data() + 4 * i);
    qToLittleEndian<std::int32_t>(record.Time, bytes.data() + 20);
    return bytes;
}

RecFileRecord decodeRecord(const char* bytes)
{
    RecFileRecord r;
    for (int i = 0; i < 5; ++i)
        r.Data[i] = qFromLittleEndian<std::int32_t>(bytes + 4 * i);
    r.Time = qFromLittleEndian<std::int32_t>(bytes + 20);
    return r;
}

double DecodeRecVariable(const RecMsgValue& value, const std::array<std::int32_t, 5>& words)
{
    // Bit 20, for example, is bit 4 of word 1. The cast makes the shift work on plain bits even
    // when the word was sign-extended.
    auto bitSet = [&](int n) { return (static_cast<std::uint32_t>(words[n / 16]) >> (n % 16) & 1u) != 0; };
    // Limits the bit numbers for values that did not pass through CheckMsgDefinitions; 63 / 16
    // keeps the word index at 3 or below.
    const int first = std::min<int>(value.FirstBit, 63);
    const int last = std::min<int>(value.LastBit, 63);
    // A field given backwards joins no bit.
    if (last < first)
        return 0.0;
    std::uint32_t field = 0;
    // The field is moved down so that FirstBit becomes bit 0. The shift stops at 31, since
    // shifting a 32-bit value by 32 or more is undefined; in a longer field, the bits from offset
    // 31 upwards share bit 31.
    for (int n = first; n <= last; ++n)
        if (bitSet(n))
            field |= 1u << std::min(n - first, 31);
    double raw = 0.0;
    // With the sign bit set, the bits from the sign position upwards are filled with ones. Bits 0
    // to 7 holding 0xFE give width 7 and mask 0x7F, so 0xFE | 0xFFFFFF80 is -2. A signed field of
    // one set bit gives -1.
    if (value.Signed && bitSet(last)) {
        const int width = last - first;   // bits below the sign
        const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
        raw = static_cast<double>(static_cast<std::int32_t>(field | ~mask));
    } else {
        // An unsigned field keeps its top bit as a value bit.
        raw = static_cast<double>(field);
    }
    return raw * value.Factor;
}

std::array<std::int32_t, 5> dataWords(const std::uint8_t (&data)[8])
{
    std::array<std::int32_t, 5> words{};
    // The cast to 16 bits makes the sign: bytes 0x34, 0xFF form 0xFF34, which is stored as -204.
    // The fifth word stays 0.
    for (int n = 0; n < 4; ++n)
        words[n] = static_cast<std::int16_t>(data[2 * n] | data[2 * n + 1] << 8);
    return words;
}

std::int32_t dayNumber(const QDate& date) { return static_cast<std::int32_t>(dayZero.daysTo(date)); }

std::int32_t timeOfDayUnits(const QTime& time)
{
    // Noon gives 50000. One unit is 0.864 s, so converting back with timeOfUnits restores the time
    // to about a second.
    return static_cast<std::int32_t>(std::nearbyint(time.msecsSinceStartOfDay() / 86400000.0 * 100000.0));
}

QDate dateOfDayNumber(std::int32_t day) { return dayZero.addDays(day); }

QTime timeOfUnits(std::int32_t units)
{
    // 100000 units would be 86400 s, which addSecs wraps to midnight, so the result stops at
    // 23:59:59.
    const double seconds = std::nearbyint(std::clamp(units, 0, 100000) / 100000.0 * 86400.0);
    return QTime(0, 0).addSecs(static_cast<int>(std::min(seconds, 86399.0)));
}

// A failed open raises no error here; recordCount is then 0, and each read is refused.
RecordFileReader::RecordFileReader(const QString& path)
    : file_(path)
{
    (void)file_.open(QIODevice::ReadOnly);
}

// The division drops a last record that is still partly written.
std::int64_t RecordFileReader::recordCount() const { return file_.isOpen() ? file_.size() / kRecordBytes : 0; }

std::optional<RecFileRecord> RecordFileReader::record(std::int64_t number)
{
    if (number < 1 || number > recordCount() || !file_.seek((number - 1) * kRecordBytes))
        return std::nullopt;
    const QByteArray bytes = file_.read(kRecordBytes);
    if (bytes.size() != kRecordBytes)
        return std::nullopt;
    return decodeRecord(bytes.constData());
}

RecordSummary RecordFileReader::summary()
{
    const std::optional<RecFileRecord> r = record(kSummaryRecord);
    // An unreadable summary looks like an open run, because takes defaults to -1.
    if (!r)
        return {};
    return {r->Data[0], r->Data[1], r->Data[2], r->Data[3], r->Data[4], r->Time};
}

std::optional<TakeHeader> RecordFileReader::takeHeader(std::int32_t number)
{
    if (number < 1 || number > kMaxTakes)
        return std::nullopt;
    const std::optional<RecFileRecord> r = record(number);
    // A missing or empty header is normal during a run and does not mark the file damaged, unlike
    // the bad range below.
    if (!r || r->Data[0] < 0)
        return std::nullopt;
    const TakeHeader h{r->Data[0], r->Data[1], r->Data[2], r->Data[3], r->Time};
    if (h.firstRecord < kFirstSampleRecord || h.lastRecord < h.firstRecord || h.lastRecord > recordCount()) {
        damaged_ = true;
        return std::nullopt;
    }
    return h;
}

std::vector<TakeHeader> RecordFileReader::takes()
{
    std::vector<TakeHeader> found;
    for (std::int32_t k = 1; k <= kMaxTakes; ++k) {
        const std::optional<TakeHeader> h = takeHeader(k);
        if (!h)
            break;
        found.push_back(*h);
    }
    return found;
}

bool RecordFileReader::checkHeaders()
{
    const bool sound = [this] {
        // Records 1 to 100 must exist before the loop, which dereferences each result.
        if (recordCount() < kSummaryRecord)
            return false;
        std::int32_t takes = 0;
        std::int64_t nextSample = kFirstSampleRecord;
        for (std::int32_t k = 1; k <= kMaxTakes; ++k) {
            const RecFileRecord h = *record(k);
            if (h.Data[0] < 0) {
                if (h != kEmptyRecord)
                    return false;
                // Goes on after an empty header so that a filled one behind it is found; takes
                // then lags behind k - 1 and the check fails.
                continue;
            }
            // Takes must follow each other without gaps: if take 1 covers records 101 to 150,
            // header 2 has to start at 151.
            if (takes != k - 1 || h.Data[0] != k || h.Data[1] != nextSample || h.Data[2] < h.Data[1]
                || h.Data[2] > recordCount() || !calendarDay(h.Data[3]) || !timeOfDay(h.Time))
                return false;
            takes = k;
            // Widened before adding, as the last record number may be the largest 32-bit value.
            nextSample = std::int64_t{h.Data[2]} + 1;
        }
        const RecFileRecord s = *record(kSummaryRecord);
        if (s.Data[0] < 0)
            return s == kEmptyRecord;   // the run is open, or ended with the program
        return s.Data[0] == takes && s.Data[1] >= 1 && calendarDay(s.Data[3]) && timeOfDay(s.Time);
    }();
    if (!sound)
        damaged_ = true;
    return sound;
}

std::optional<std::vector<RecFileRecord>> RecordFileReader::samples(const TakeHeader& take)
{
    if (take.firstRecord < kFirstSampleRecord || take.lastRecord < take.firstRecord)
        return std::nullopt;
    // Both ends are included, so records 101 to 150 make 50.
    return records(take.firstRecord, std::int64_t{take.lastRecord} - take.firstRecord + 1);
}

std::optional<std::vector<RecFileRecord>> RecordFileReader::records(std::int64_t first, std::int64_t count)
{
    // first - 1 + count is the number of the last record wanted. A count of 0 passes and gives an
    // empty vector, which is distinct from a failure.
    if (first < 1 || count < 0 || first - 1 + count > recordCount() || !file_.seek((first - 1) * kRecordBytes))
        return std::nullopt;
    const QByteArray bytes = file_.read(count * kRecordBytes);
    // A short read rejects the whole block rather than returning part of it.
    if (bytes.size() != count * kRecordBytes)
        return std::nullopt;
    std::vector<RecFileRecord> out;
    out.reserve(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        out.push_back(decodeRecord(bytes.constData() + i * kRecordBytes));
    return out;
}

} // namespace korvane::recorder
