#pragma once
// One server SDO channel: expedited and segmented transfers in both directions
// over the object dictionary, with the faults a test may inject per object.

#include "platform/user/clock.h"
#include "sim/module/frame.h"
#include "sim/module/object_dictionary.h"

#include <array>
#include <functional>
#include <optional>

namespace korvane::sim::vok {

using platform::Nanoseconds;

struct SdoFault {
    enum class Kind {
        None,
        Silence,          // no answer at all
        Delay,            // every answer `time` late
        Abort,            // the initiate is answered with `code`
        AbortDownload,    // a download's initiate is answered with `code`; reads go through
        WrongToggle,      // segment answers carry the wrong toggle bit
        WrongMultiplexor, // the initiate answer names the next subindex
        Stall,            // the first segment answer comes `time` late
        SegmentInterval,  // every segment answer comes `time` late
    };
    Kind kind = Kind::None;
    Nanoseconds time{0};
    uint32_t code = 0;
};

class SdoServer {
public:
    struct Reply {
        std::array<uint8_t, 8> data{};
        Nanoseconds extraDelay{0};
    };
    using FaultLookup = std::function<const SdoFault*(uint16_t index, uint8_t sub)>;

    SdoServer(ObjectDictionary& dictionary, FaultLookup faults);

    // Answers one request; nothing when the request needs no answer.
    std::optional<Reply> handle(const Frame& request);
    // Drops a transfer in progress without committing anything.
    void reset() { transfer_ = {}; }
    bool transferring() const { return transfer_.kind != Transfer::Kind::None; }

    // Uploads strings and domains of up to 4 bytes expedited instead of segmented.
    void setShortStringsExpedited(bool on) { shortStringsExpedited_ = on; }

private:
    struct Transfer {
        enum class Kind { None, Download, Upload };
        Kind kind = Kind::None;
        uint16_t index = 0;
        uint8_t sub = 0;
        bool toggle = false;
        std::optional<size_t> announced;
        size_t limit = 0;
        Bytes data;
        size_t offset = 0;
        bool firstSegment = true;
    };

    std::optional<Reply> initiateDownload(const std::array<uint8_t, 8>& req, uint16_t index, uint8_t sub);
    std::optional<Reply> downloadSegment(const std::array<uint8_t, 8>& req);
    std::optional<Reply> initiateUpload(uint16_t index, uint8_t sub);
    std::optional<Reply> uploadSegment(const std::array<uint8_t, 8>& req);
    Reply abortReply(uint16_t index, uint8_t sub, uint32_t code);
    Reply initiateReply(uint8_t command, uint16_t index, uint8_t sub);
    void applySegmentFaults(Reply& reply);
    const SdoFault* fault(uint16_t index, uint8_t sub) const;

    ObjectDictionary& dictionary_;
    FaultLookup faults_;
    Transfer transfer_;
    bool shortStringsExpedited_ = false;
};

} // namespace korvane::sim::vok
