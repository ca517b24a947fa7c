#pragma once
// The capture: a state machine that the main loop steps on every pass. It
// arms the recorder's receive object (CAN object 1) with the identifier of
// the current message definition, waits for the trigger on one variable,
// records a take of RecordTime ms into the record data file, and repeats
// until the run has its takes or is stopped.
//
// Each pass takes every frame queued in the object, up to a bound, and writes
// the samples of the pass in one go; a receive FIFO that overflowed is
// counted and reported, and the count is kept in the run's summary.

#include "canlib/Tavlink32.h"
#include "recorder/message_definitions.h"
#include "recorder/record_file.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace korvane::recorder {

struct RecorderState;

enum RecordStateCode : std::int16_t {
    StateFinish = 0,
    StateIdle = 1,
    StateArm = 10,
    StateWaitTrigger = 11,
    StateRecordTake = 12,
    StateTakeDone = 13,
};

// The values a run works with, copied at its start so that edits to the
// setup and the definitions do not reach it; kept after the run.
struct CaptureData {
    std::int32_t RecordTime = 0;
    std::int16_t Records = 0;
    std::int16_t Cycle = 0;
    std::int32_t TriggerSel = 0;
    double TriggerLevel = 0.0;
    std::int32_t TriggerEdge = TriggerEqual;
    RecMsgDef Definition;
    QString FilePath;
    std::int16_t TakeCount = 0;
    std::int32_t TriggerCount = -1;
    std::int32_t NextHeader = 1;
    std::int32_t NextSample = kFirstSampleRecord;
    std::int32_t Overflows = 0;   // passes that found frames lost in the receive object
};

inline constexpr std::uint32_t kUnarmedId = 0x7FFF;
// Frames taken in one pass at most: the depth of the receive FIFO.
inline constexpr int kMaxFramesPerPass = 4000;
// The record data file that a run writes in RecordDir.
inline QString runFileName() { return QStringLiteral("RECORD.rec"); }

class Capture {
public:
    // Over the recorder's state that holds it: a run reads its setup and
    // definition from it and writes its recording into its folder.
    explicit Capture(RecorderState& state) : state_(state) {}
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Set by the recorder window to start a run, cleared to stop it.
    bool RecordRunning = false;
    std::int16_t RecordState = StateFinish;
    CaptureData Data;

    // RecordMessages: one pass of the main loop.
    void RecordMessages();
    // The program ends: an open run is closed with its summary.
    void finishRun();
    // A run is armed or recording: the main loop should not wait for events.
    bool busy() const { return RecordState >= StateArm; }

    // Called with the new count whenever lost frames were found.
    std::function<void(std::int32_t overflows)> onOverflow;

private:
    // One step; true when another step may have work at once.
    bool step(int& framesTaken);
    void finishAndReset();
    bool startRun();
    // The oldest queued frame's data words and stamp; counts it.
    bool takeFrame(RecFileRecord& entry, std::uint32_t& stamp, int& framesTaken);
    bool triggers(const RecFileRecord& entry);
    void writeSample(const RecFileRecord& entry);
    void writeRecordAt(std::int32_t number, const RecFileRecord& record);
    void flushSamples();
    void closeWithSummary(std::int32_t takes);
    void checkOverflow();
    void abortRun(const QString& why);

    RecorderState& state_;
    std::unique_ptr<QFile> file_;
    QByteArray pending_;                 // samples not yet written
    std::int32_t pendingStart_ = 0;      // record number of the first pending sample
    std::int32_t nextRecord_ = kFirstSampleRecord;   // where the next sample goes
    std::uint32_t triggerTime_ = 0;
    double previousValue_ = 0.0;   // the trigger variable of the frame before, for edges
};

} // namespace korvane::recorder
