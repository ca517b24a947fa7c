#pragma once
// The device reads of one poll pass. A read that times out means the node has
// gone silent (stopped by NMT, unplugged, switched off): the rest of the
// pass's reads are skipped, so a silent node costs one time-out and one entry
// in the SDO error list instead of one of each per object. An abort is an
// answer (an object the node lacks): the pass goes on.
//
// A skipped read leaves its field as it was and returns nothing.
//
// Before each read, and while a read waits for its answer, the cycles that
// have fallen due run, so that a process-data cycle keeps its period during a
// long pass.

#include "monitor/due_cycles.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace korvane::monitor {

class PollPassReads {
public:
    // Runs those of `cycles` (if any) that are due before each read.
    explicit PollPassReads(DueCycles* cycles) : cycles_(cycles) {}

    // Skips every further read of the pass (the pass has stopped the node).
    void end() { ended_ = true; }

    // comm::ReadObject: failures recorded in the SDO error list.
    std::optional<std::int32_t> readObject(std::int32_t key, std::int32_t& field);
    // comm::ReadSdoValue and comm::ReadSdoString: nothing recorded.
    std::optional<std::int32_t> readValue(std::int32_t key, std::int32_t& value, double timeout);
    std::optional<std::int32_t> readText(std::int32_t key, std::int32_t length, QByteArray& text, double timeout);

private:
    // False when the pass's reads have ended.
    bool beforeRead();
    std::int32_t noted(std::int32_t result);

    DueCycles* cycles_;
    bool ended_ = false;
};

} // namespace korvane::monitor
