/*
 * Runs a recording as a state machine: RecordMessages repeats step until nothing is left to do or
 * the frame bound is reached, then writes the samples gathered in the pass. startRun copies the
 * setup and creates the file; each take goes through arming, trigger search, recording and its
 * header, and finishAndReset returns to idle. RecordRunning is the start and stop request, checked
 * at each step. File failures after the start travel as RecordingFileError to RecordMessages,
 * where abortRun ends the run.
 */
#include "recorder/capture.h"

#include "comm/can_messages.h"
#include "recorder/recorder_state.h"
#include "recorder/recording_files.h"
#include "shell/core/file_paths.h"
#include "shell/ui/ui_service.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace korvane::recorder {

namespace {

// The database engine's version in the summary: the program keeps no such
// engine for the recorder, and no reader uses the field.
constexpr std::int32_t kEngineVersion = 0;

// The date goes into word 3 and the time of day into Time, both from one clock reading so that
// they agree across midnight. Take headers and the summary share this layout.
RecFileRecord stampedRecord(std::int32_t word0, std::int32_t word1, std::int32_t word2, std::int32_t word4)
{
    const QDateTime now = QDateTime::currentDateTime();
    return {{word0, word1, word2, dayNumber(now.date()), word4}, timeOfDayUnits(now.time())};
}

void showRecordError(const QString& text)
{
    shell::showMessage(text, QStringLiteral("Record error"), shell::MsgIcon::Critical);
}

} // namespace

void Capture::RecordMessages()
{
    int framesTaken = 0;
    try {
        while (step(framesTaken) && framesTaken < kMaxFramesPerPass) {
        }
        flushSamples();
        if (framesTaken > 0 && busy())
            checkOverflow();
    } catch (const RecordingFileError& e) {
        abortRun(QString::fromStdString(e.what()));
    }
}

bool Capture::step(int& framesTaken)
{
    if (RecordState > StateIdle && !RecordRunning)
        RecordState = StateFinish;
    switch (RecordState) {
    case StateFinish:
        finishAndReset();
        return true;
    case StateIdle:
        return RecordRunning && startRun();
    case StateArm: {
        // Clearing the FIFO also clears its overflow mark: look at it first.
        if (Data.TakeCount > 0)
            checkOverflow();
        // On failure the state still moves on, but the next step sees the cleared flag and
        // finishes the run.
        if (!comm::ClearCanFifo(comm::ObjRecorder))
            RecordRunning = false;
        RecordState = StateWaitTrigger;
        // The start value lies beyond the level, so the first frame after arming cannot trigger.
        // With a rising level of 10, a first value of 12 is no crossing; the variable must first
        // be seen below 10.
        if (Data.TriggerEdge == TriggerRise)
            previousValue_ = 1.7e308;
        else if (Data.TriggerEdge == TriggerFall)
            previousValue_ = -1.7e308;
        return true;
    }
    case StateWaitTrigger: {
        RecFileRecord entry;
        std::uint32_t stamp = 0;
        if (!takeFrame(entry, stamp, framesTaken))
            return false;
        if (!triggers(entry))
            return true;
        ++Data.TriggerCount;
        // TriggerCount starts at -1, so the first trigger counts as 0 and starts a take. With
        // Cycle 3 the counts 0, 3 and 6 start takes. The count runs on from take to take, and
        // triggers during a take are not counted. Cycle must not be 0.
        if (Data.TriggerCount % Data.Cycle == 0) {
            triggerTime_ = stamp;
            nextRecord_ = Data.NextSample;
            entry.Time = 0;
            writeSample(entry);
            RecordState = StateRecordTake;
        }
        return true;
    }
    case StateRecordTake: {
        RecFileRecord entry;
        std::uint32_t stamp = 0;
        if (!takeFrame(entry, stamp, framesTaken))
            return false;
        // Unsigned difference: a take across the stamp's wrap keeps its times.
        const double ms = std::nearbyint(static_cast<double>(stamp - triggerTime_) / 10.0);
        // Ten stamp units make a millisecond: a difference of 1234 gives 123. The frame at or past
        // RecordTime ends the take and is dropped, so 500 keeps times 0 to 499. Without further
        // frames the take stays open until the run is stopped.
        if (ms >= Data.RecordTime) {
            RecordState = StateTakeDone;
            return true;
        }
        entry.Time = static_cast<std::int32_t>(ms);
        writeSample(entry);
        return true;
    }
    case StateTakeDone: {
        // Samples are written first, so the header describes records already in the file. With
        // NextSample 2000 and nextRecord_ 2500 it names 2000 to 2499, and the next take begins at
        // 2500.
        flushSamples();
        ++Data.TakeCount;
        writeRecordAt(Data.NextHeader, stampedRecord(Data.TakeCount, Data.NextSample, nextRecord_ - 1, 0));
        Data.NextSample = nextRecord_;
        ++Data.NextHeader;
        if (Data.TakeCount < Data.Records) {
            RecordState = StateArm;
            return true;
        }
        closeWithSummary(Data.Records);
        RecordRunning = false;
        RecordState = StateFinish;
        return true;
    }
    default:
        RecordState = StateFinish;
        return true;
    }
}

void Capture::finishAndReset()
{
    // The file is still open only if the run was stopped before its last take was done. The
    // summary then counts the finished takes; samples of a take in progress stay in the file
    // without a header.
    if (file_)
        closeWithSummary(Data.TakeCount);
    Data.FilePath.clear();
    Data.TriggerCount = -1;
    Data.TakeCount = 0;
    Data.NextHeader = 1;
    Data.NextSample = kFirstSampleRecord;
    comm::SetCanObjectId(-comm::ObjRecorder, kUnarmedId);
    RecordState = StateIdle;
}

bool Capture::startRun()
{
    RecorderState& r = state_;
    // Clearing the flag keeps the machine idle, so the next pass does not try again and repeat the
    // message.
    auto refuse = [&](const QString& why) {
        RecordRunning = false;
        showRecordError(why);
        return false;
    };
    const RecMsgDef* definition = currentDefinition(r.definitions);
    if (!definition)
        return refuse(QStringLiteral("No message definition is selected for recording."));
    if (definition->ID > kMaxRecordableId)
        return refuse(QStringLiteral("The identifier 0x%1 of the message \"%2\" cannot be recorded:\r"
                                     "the recorder receives standard identifiers (0 to 0x7FF) only.")
                          .arg(QString::number(definition->ID, 16).toUpper(), definition->Name));
    clampRecordSetup(r.Setup);
    const RecMsgValue* trigger = valueAt(definition, r.Setup.TriggerSel);
    if (!trigger)
        return refuse(QStringLiteral("The trigger variable %1 does not exist in the message \"%2\".")
                          .arg(r.Setup.TriggerSel + 1)
                          .arg(definition->Name));

    r.RecordFileName.clear();
    Data.RecordTime = r.Setup.RecordTime;
    Data.Records = r.Setup.Records;
    Data.Cycle = r.Setup.Cycle;
    Data.TriggerSel = r.Setup.TriggerSel;
    Data.TriggerLevel = trigger->TriggerLevel;
    Data.TriggerEdge = trigger->TriggerEdge;
    Data.Definition = *definition;
    Data.Overflows = 0;
    if (r.RecordDir.isEmpty())
        r.RecordDir = defaultRecordFolder();
    // No separator is added, so RecordDir must end with one. The name is the same for each run, so
    // a new run in the same folder replaces the earlier file.
    Data.FilePath = r.RecordDir + runFileName();

    try {
        SaveRecording(r, Data.FilePath);
        auto file = std::make_unique<QFile>(Data.FilePath);
        QByteArray headers;
        for (std::int32_t n = 1; n <= kSummaryRecord; ++n)
            headers += encodeRecord(kEmptyRecord);
        if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate) || file->write(headers) != headers.size()
            || !file->flush())
            throw RecordingFileError(QStringLiteral("Could not create the record data file %1: %2")
                                         .arg(Data.FilePath, file->errorString())
                                         .toStdString());
        // Only a fully prepared file becomes file_; after a failure it stays null and the state
        // stays idle.
        file_ = std::move(file);
    } catch (const RecordingFileError& e) {
        Data.FilePath.clear();
        return refuse(QStringLiteral("The recording could not be started.\r") + QString::fromStdString(e.what()));
    }
    r.RecordDir = shell::DirectoryOfPath(Data.FilePath);
    r.RecordFileName = shell::FileNameOfPath(Data.FilePath);
    nextRecord_ = Data.NextSample;
    comm::SetCanObjectId(comm::ObjRecorder, static_cast<std::uint32_t>(definition->ID));
    RecordState = StateArm;
    return true;
}

bool Capture::takeFrame(RecFileRecord& entry, std::uint32_t& stamp, int& framesTaken)
{
    tCANmsg frame{};
    if (comm::GetCanMessageTm(comm::ObjRecorder, &frame, sizeof frame) < 1)
        return false;
    ++framesTaken;
    entry = RecFileRecord{dataWords(frame.data), 0};
    stamp = frame.timeStamp;
    return true;
}

bool Capture::triggers(const RecFileRecord& entry)
{
    const RecMsgValue* variable = valueAt(&Data.Definition, Data.TriggerSel);
    // Without a usable variable or edge mode, each frame triggers.
    if (!variable || Data.TriggerEdge < TriggerEqual || Data.TriggerEdge > TriggerFall)
        return true;
    const double value = DecodeRecVariable(*variable, entry.Data);
    const double level = Data.TriggerLevel;
    if (Data.TriggerEdge == TriggerEqual)
        return value == level;
    // An edge needs the previous value strictly on the other side: for a rising level of 10, 8
    // then 10 triggers, 10 then 12 does not.
    const bool hit = Data.TriggerEdge == TriggerRise ? previousValue_ < level && value >= level
                                                     : previousValue_ > level && value <= level;
    // Arming starts every take's search with a fresh previous value, so the
    // frame that starts a take never counts as the previous one of the next.
    previousValue_ = value;
    return hit;
}

void Capture::writeSample(const RecFileRecord& entry)
{
    if (pending_.isEmpty())
        pendingStart_ = nextRecord_;
    pending_ += encodeRecord(entry);
    ++nextRecord_;
}

void Capture::flushSamples()
{
    if (pending_.isEmpty() || !file_)
        return;
    // Records count from 1, so record 3 starts at byte 2 * kRecordBytes. Widening before the
    // multiplication avoids a 32-bit overflow.
    if (!file_->seek(static_cast<qint64>(pendingStart_ - 1) * kRecordBytes) || file_->write(pending_) != pending_.size()
        || !file_->flush())
        throw RecordingFileError(("Could not write " + Data.FilePath + ": " + file_->errorString()).toStdString());
    pending_.clear();
}

void Capture::writeRecordAt(std::int32_t number, const RecFileRecord& record)
{
    const QByteArray bytes = encodeRecord(record);
    if (!file_ || !file_->seek(static_cast<qint64>(number - 1) * kRecordBytes) || file_->write(bytes) != bytes.size()
        || !file_->flush())
        throw RecordingFileError(
            ("Could not write " + Data.FilePath + ": " + (file_ ? file_->errorString() : QString())).toStdString());
}

void Capture::closeWithSummary(std::int32_t takes)
{
    flushSamples();
    // Checked before the summary is written, so that losses found here enter its count.
    checkOverflow();
    writeRecordAt(kSummaryRecord, stampedRecord(takes, Data.Cycle, kEngineVersion, Data.Overflows));
    file_->close();
    file_.reset();
}

void Capture::checkOverflow()
{
    if (!comm::CanObjectLostFrames(comm::ObjRecorder))
        return;
    ++Data.Overflows;
    if (onOverflow)
        onOverflow(Data.Overflows);
}

void Capture::finishRun()
{
    RecordRunning = false;
    // One pass is enough: step turns the stopped run to StateFinish, and finishAndReset closes the
    // file.
    if (RecordState > StateIdle || file_)
        RecordMessages();
}

void Capture::abortRun(const QString& why)
{
    // What could be written stays; the file is not touched again.
    pending_.clear();
    // With file_ empty, finishAndReset in the next pass writes no summary but still resets the
    // counters and the receive object.
    file_.reset();
    RecordRunning = false;
    RecordState = StateFinish;
    showRecordError(QStringLiteral("The recording was stopped.\r") + why);
}

} // namespace korvane::recorder
