#pragma once
// Record data files for the view's tests, written record by record with the
// record file's own encoding: takes of samples, the headers that name them
// and the summary, complete or still open.

#include "recorder/record_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace korvane::test {

// One sample: its time in ms and its four data words.
struct Sample {
    std::int32_t time = 0;
    std::array<std::int32_t, 4> words{};
};

class RecordingBuilder {
public:
    // A take with its date (day number) and time of day (units).
    RecordingBuilder& take(const std::vector<Sample>& samples, std::int32_t date = 36526, std::int32_t time = 50000)
    {
        takes_.push_back({samples, date, time});
        return *this;
    }
    // The summary: takes, cycle, date and time; without it the run is open.
    RecordingBuilder& summary(std::int32_t takes, std::int32_t cycle, std::int32_t date, std::int32_t time)
    {
        summary_ = {{takes, cycle, 0, date, 0}, time};
        return *this;
    }
    // Replaces the header of take n (1..) as written.
    RecordingBuilder& header(int n, const recorder::RecFileRecord& record)
    {
        overrides_.push_back({n, record});
        return *this;
    }

    QByteArray bytes() const
    {
        using namespace recorder;
        std::vector<RecFileRecord> headers(kMaxTakes, kEmptyRecord);
        QByteArray samples;
        std::int32_t next = kFirstSampleRecord;
        for (std::size_t i = 0; i < takes_.size(); ++i) {
            const Take& t = takes_[i];
            const std::int32_t count = static_cast<std::int32_t>(t.samples.size());
            headers[i] = {{static_cast<std::int32_t>(i + 1), next, next + count - 1, t.date, 0}, t.time};
            for (const Sample& s : t.samples)
                samples += encodeRecord({{s.words[0], s.words[1], s.words[2], s.words[3], 0}, s.time});
            next += count;
        }
        for (const auto& [n, record] : overrides_)
            headers[static_cast<std::size_t>(n - 1)] = record;
        QByteArray out;
        for (const RecFileRecord& h : headers)
            out += encodeRecord(h);
        out += encodeRecord(summary_);
        return out + samples;
    }

    void write(const QString& path) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray b = bytes();
        ASSERT_EQ(f.write(b), b.size());
    }

private:
    struct Take {
        std::vector<Sample> samples;
        std::int32_t date;
        std::int32_t time;
    };
    std::vector<Take> takes_;
    recorder::RecFileRecord summary_ = recorder::kEmptyRecord;
    std::vector<std::pair<int, recorder::RecFileRecord>> overrides_;
};

} // namespace korvane::test
