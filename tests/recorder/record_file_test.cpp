/*
 * Tests how record files are read: bit fields taken from message words, the 24-byte record layout,
 * and take headers checked against the file's real length. Most reader tests build a file with
 * headers in records 1..99, the summary in record 100 and samples from record 101 on, then open it
 * with a RecordFileReader. Record numbers start at 1 and a take includes both its first and last
 * record, so 101..103 is three samples.
 */
#include "recorder_fixture.h"

#include "recorder/record_file.h"

#include <cmath>

namespace korvane::test {
namespace {

using namespace recorder;

std::array<std::int32_t, 5> words(std::int32_t w0, std::int32_t w1 = 0, std::int32_t w2 = 0, std::int32_t w3 = 0)
{
    return {w0, w1, w2, w3, 0};
}

TEST(DecodeRecVariableTest, BitFieldsSignsAndFactors)
{
    struct Case {
        const char* what;
        int first;
        int last;
        bool isSigned;
        double factor;
        std::array<std::int32_t, 5> data;
        double expected;
    };
    // Bits count upwards from the lowest bit of word 0. Bits 12..19 of 0x3000, 0x0005 take 3 from
    // the top of word 0 as the low digit and 5 from the bottom of word 1 as the high one, giving
    // 0x53. Bits 4..11 of 0x0FF0 are 0xFF, which is -1 as a signed byte and -0.5 after the factor.
    const Case cases[] = {
        {"signed byte inside a word", 4, 11, true, 0.5, words(0x0FF0), -0.5},
        {"field across two words", 12, 19, false, 1, words(0x3000, 0x0005), 0x53},
        {"one signed bit set", 7, 7, true, 3, words(0x80), -3},
        {"one unsigned bit set", 7, 7, false, 3, words(0x80), 3},
        {"one bit clear", 7, 7, true, 3, words(0x7F), 0},
        {"positive signed field", 0, 15, true, 1, words(0x7FFF), 32767},
        {"negative signed word (sign-extended data)", 0, 15, true, 1, words(-2), -2},
        {"unsigned word from sign-extended data", 0, 15, false, 1, words(-2), 65534},
        {"signed 32 bits, top bit set", 16, 47, true, 1, words(0, 0x0000, -32768), -2147483648.0},
        {"unsigned 32 bits, top bit set", 0, 31, false, 1, words(-1, -1), 4294967295.0},
        {"last bit of the message", 63, 63, false, 1, words(0, 0, 0, -32768), 1},
        {"field given backwards", 9, 2, true, 1, words(-1, -1), 0},
        {"fractional factor", 0, 15, false, 0.1, words(1234), 123.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecMsgValue v = variable(QStringLiteral("v"), c.first, c.last, c.isSigned, c.factor);
        // Compared with a small tolerance, because a factor like 0.1 has no exact binary form.
        EXPECT_DOUBLE_EQ(DecodeRecVariable(v, c.data), c.expected);
    }
}

TEST(RecordFileFormatTest, RecordsDataWordsAndDates)
{
    const RecFileRecord r{{1, -2, 0x7FFFFFFF, -2147483647 - 1, 0}, 123456};
    const QByteArray bytes = encodeRecord(r);
    // Five data values and the time take four bytes each, lowest byte first: 123456 is 0x1E240 and
    // ends the record as 40 e2 01 00.
    ASSERT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes.toHex(), QByteArray("01000000feffffffffffff7f0000008000000000" "40e20100"));
    EXPECT_EQ(decodeRecord(bytes.constData()), r);

    const std::uint8_t data[8] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00};
    // Each byte pair is read low byte first and sign-extended, so 00 80 becomes -32768.
    EXPECT_EQ(dataWords(data), (std::array<std::int32_t, 5>{0x1234, -1, -32768, 1, 0}));

    EXPECT_EQ(dayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dayNumber(QDate(2000, 1, 1)), 36526);
    EXPECT_EQ(dateOfDayNumber(36526), QDate(2000, 1, 1));
    // A day has 100000 units, so noon is 50000 and one second is 100000 / 86400 of a unit.
    EXPECT_EQ(timeOfDayUnits(QTime(12, 0)), 50000);
    EXPECT_EQ(timeOfDayUnits(QTime(0, 0, 1)), 1);   // 1.157 rounds to 1
    EXPECT_EQ(timeOfUnits(50000), QTime(12, 0));
    // A full day would be 24:00, which QTime cannot hold, so the last second of the day is
    // returned.
    EXPECT_EQ(timeOfUnits(100000), QTime(23, 59, 59));
}

class RecordFileReaderTest : public IsolatedTest, public RecorderFixture {
protected:
    RecordFileReaderTest() : RecorderFixture(env) {}

    // Records 1..100 as given (the rest empty), then the samples.
    QString recordFile(const std::vector<RecFileRecord>& headers, const RecFileRecord& summary,
                       int samples, int cutBytes = 0)
    {
        QByteArray bytes;
        for (int n = 1; n < kSummaryRecord; ++n)
            bytes += encodeRecord(n <= static_cast<int>(headers.size()) ? headers[n - 1] : kEmptyRecord);
        bytes += encodeRecord(summary);
        // Sample i lands in record 101 + i with i as its time, so the time tells which record a
        // sample was read from.
        for (int i = 0; i < samples; ++i)
            bytes += encodeRecord({{i, 0, 0, 0, 0}, i});
        bytes.chop(cutBytes);
        const QString file = path(QStringLiteral("r.rec"));
        writeBytes(file, bytes);
        return file;
    }
};

TEST_F(RecordFileReaderTest, HeadersAreCheckedAgainstTheFile)
{
    struct Case {
        const char* what;
        std::vector<RecFileRecord> headers;
        int samples;
        int cutBytes;
        std::size_t takes;
        bool damaged;
    };
    // An empty header is no damage. With 3 bytes cut, record 105 is incomplete, so the take
    // 101..105 runs past the 104 whole records. A good take ahead of a bad one is still returned.
    const Case cases[] = {
        {"two takes", {{{1, 101, 103, 0, 0}, 0}, {{2, 104, 105, 0, 0}, 0}}, 5, 0, 2, false},
        {"running: no header yet", {}, 3, 0, 0, false},
        {"take beyond the end of the file", {{{1, 101, 103, 0, 0}, 0}, {{2, 104, 2000000000, 0, 0}, 0}}, 5, 0, 1, true},
        {"take starting inside the headers", {{{1, 5, 103, 0, 0}, 0}}, 5, 0, 0, true},
        {"last before first", {{{1, 103, 101, 0, 0}, 0}}, 5, 0, 0, true},
        {"last sample cut short", {{{1, 101, 105, 0, 0}, 0}}, 5, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordFileReader reader(recordFile(c.headers, {{2, 1, 0, 0, 0}, 0}, c.samples, c.cutBytes));
        ASSERT_TRUE(reader.isOpen());
        const std::vector<TakeHeader> takes = reader.takes();
        EXPECT_EQ(takes.size(), c.takes);
        EXPECT_EQ(reader.damaged(), c.damaged);
        for (const TakeHeader& take : takes) {
            const auto samples = reader.samples(take);
            ASSERT_TRUE(samples);
            EXPECT_EQ(static_cast<int>(samples->size()), take.lastRecord - take.firstRecord + 1);
            EXPECT_EQ(samples->front().Time, take.firstRecord - kFirstSampleRecord);
        }
    }
}

TEST_F(RecordFileReaderTest, ShortFileHasNoSummary)
{
    const QString file = path(QStringLiteral("short.rec"));
    writeBytes(file, encodeRecord({{1, 101, 101, 0, 0}, 0}));
    RecordFileReader reader(file);
    EXPECT_EQ(reader.recordCount(), 1);
    EXPECT_EQ(reader.summary().takes, -1);
    EXPECT_TRUE(reader.takes().empty());
    EXPECT_TRUE(reader.damaged());
    // This header is made by hand, so samples() has to check the range itself and cannot rely on
    // takes() having done so.
    EXPECT_FALSE(reader.samples({1, 101, 2000000000, 0, 0}));
}

TEST_F(RecordFileReaderTest, HeadersReadOneAtATimeAreCheckedAgainstTheFile)
{
    // Five samples: records 101..105.
    const std::vector<RecFileRecord> headers = {
        {{1, 101, 102, 0, 0}, 0},
        {{2, 103, 2000000000, 0, 0}, 0},   // beyond the end of the file
        {{3, 104, 105, 0, 0}, 0},
        {{4, 5, 103, 0, 0}, 0},            // starts inside the headers
        {{5, 105, 104, 0, 0}, 0},          // last before first
        {{6, 105, 106, 0, 0}, 0},          // one past the last sample
    };
    struct Case {
        std::int32_t number;
        bool read;
        bool damaged;
    };
    // Number 3 is read although number 2 is bad, since each header is judged alone. Number 7 is an
    // empty record, and 0 and 100 lie outside the headers: nothing is read, but that is not
    // damage.
    const Case cases[] = {{1, true, false}, {3, true, false}, {2, false, true}, {4, false, true},
                          {5, false, true}, {6, false, true},  {7, false, false}, {0, false, false},
                          {100, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // A new reader for each number keeps damage found in one header out of the next case.
        RecordFileReader reader(recordFile(headers, {{-1, 0, 0, 0, 0}, 0}, 5));
        const std::optional<TakeHeader> h = reader.takeHeader(c.number);
        EXPECT_EQ(h.has_value(), c.read);
        EXPECT_EQ(reader.damaged(), c.damaged);
        if (h) {
            EXPECT_EQ(h->take, c.number);
            ASSERT_TRUE(reader.records(h->firstRecord, h->lastRecord - h->firstRecord + 1));
        }
    }
    RecordFileReader reader(recordFile(headers, {{-1, 0, 0, 0, 0}, 0}, 5));
    // The arguments are first record and count: 105 is the last record, so a count of 2 runs past
    // the end, and 0 lies before the first record.
    EXPECT_TRUE(reader.records(105, 1));
    EXPECT_FALSE(reader.records(105, 2));
    EXPECT_FALSE(reader.records(0, 1));
}

} // namespace
} // namespace korvane::test
