/*
 * Changes one bit of a configuration word in the actual values, sends the whole word to the module
 * and takes the change back if that fails. outputWord and inputWord tie a word's storage to its
 * object key; the result points into the ActualData passed in and must not outlive it.
 */
#include "parameters/io_bit_write.h"

#include "comm/single_object.h"
#include "parameters/io_box_states.h"
#include "shell/core/shared_procedures.h"

namespace korvane::parameters {

namespace {

// The low byte of a key is the sub-index, left 0 here and added per word: output 2 gives 0x200703,
// sub-index 3.
constexpr std::int32_t DigitalOutKey = 0x200700;
constexpr std::int32_t DigitalInpKey = 0x200800;
constexpr std::int32_t SoftwareInpKey = 0x200900;

} // namespace

ConfigurationWord outputWord(monitor::ActualData& words, int output)
{
    return {DigitalOutKey + output + 1, &words.DigitalOut.at(static_cast<std::size_t>(output + 1)), nullptr};
}

ConfigurationWord inputWord(monitor::ActualData& words, int column)
{
    // This column is numbered after the inputs, so it must be caught before the general rule,
    // which would turn it into sub-index 7 of the inputs.
    if (column == SoftwareColumn)
        return {SoftwareInpKey + 1, &words.SoftwareInp[1], &words.SoftwareInp[0]};
    return {DigitalInpKey + column + 1, &words.DigitalInp.at(static_cast<std::size_t>(column + 1)), nullptr};
}

BitWriteResult WriteConfigurationBit(const ConfigurationWord& word, int bit, bool set, bool refreshing,
                                     std::int32_t deviceProfile, monitor::ConfigurationWordReads& reads)
{
    if (refreshing || deviceProfile == 0)
        return BitWriteResult::Gated;
    if (word.softwareInputs && *word.softwareInputs <= 0)
        return BitWriteResult::Gated;
    if (reads.state(word.key, *word.value) != monitor::ConfigurationWordReads::State::Known)
        return BitWriteResult::LastReadFailed;
    const std::int32_t before = *word.value;
    *word.value = withBit(before, bit, set);
    // The word is changed before the write, so a failure has to put the old value back; otherwise
    // the window would show a bit the module never took.
    if (comm::WriteObject(word.key, static_cast<double>(*word.value)) != 0) {
        *word.value = before;
        return BitWriteResult::WriteFailed;
    }
    // state() is asked with the word's present value, so the new value is recorded for the next
    // click.
    reads.recordWritten(word.key, *word.value);
    return BitWriteResult::Written;
}

QString bitWriteRefusedText(const ConfigurationWord& word, const monitor::ConfigurationWordReads& reads)
{
    const QString object = QStringLiteral("object %1 sub %2")
                               .arg(shell::FormatHex(word.key >> 8, 4, QStringLiteral("0x")))
                               .arg(word.key & 0xFF);
    switch (reads.state(word.key, *word.value)) {
    case monitor::ConfigurationWordReads::State::ReadFailed:
        return QStringLiteral("Not written: the last read of %1 failed").arg(object);
    case monitor::ConfigurationWordReads::State::Replaced:
        return QStringLiteral("Not written: %1 holds a value the module has not reported").arg(object);
    case monitor::ConfigurationWordReads::State::NotRead:
    case monitor::ConfigurationWordReads::State::Known:
        break;
    }
    return QStringLiteral("Not written: %1 has not been read since connecting").arg(object);
}

} // namespace korvane::parameters
