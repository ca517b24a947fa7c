#pragma once
// CAN objects in memory for the protocol engine's tests: a test scripts what
// each receive object holds and what the transmit FIFO answers, and reads back
// every frame the engine sent. Objects bound to an identifier with `listen`
// also receive what is sent with that identifier, so a client and a server can
// talk through it.

#include "canlib/can_access.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace korvane::canlib::test {

using Frame = std::array<std::uint8_t, 8>;

struct SentFrame {
    std::int16_t object;
    tCANmsg msg;
    Frame data() const
    {
        Frame f;
        std::memcpy(f.data(), msg.data, 8);
        return f;
    }
};

class ScriptedCan : public CanAccess {
public:
    void push(std::int16_t object, const Frame& frame) { incoming[object].push_back(frame); }
    void listen(std::int16_t object, std::uint32_t id) { listeners[id].push_back(object); }

    std::int16_t getObj(std::int16_t object, std::uint8_t* data) override
    {
        ++reads;
        if (getResult < 0)
            return getResult;
        auto& queue = incoming[object];
        if (queue.empty())
            return 0;
        if (data)
            std::memcpy(data, queue.front().data(), 8);
        queue.pop_front();
        return 1;
    }

    std::int16_t putObj(std::int16_t object, std::uint8_t* data) override
    {
        const std::int16_t result = nextPutResult();
        if (result > 0) {
            Frame f{};
            std::memcpy(f.data(), data, 8);
            objectFrames.push_back({object, f});
        }
        return result;
    }

    std::int16_t putMsg(std::int16_t object, tCANmsg* msg) override
    {
        const std::int16_t result = nextPutResult();
        if (result > 0) {
            sent.push_back({object, *msg});
            for (std::int16_t listener : listeners[msg->id]) {
                Frame f;
                std::memcpy(f.data(), msg->data, 8);
                push(listener, f);
            }
        }
        // The driver hands the frame back as sent, possibly changed.
        msg->data[0] ^= 0xFF;
        return result;
    }

    std::int16_t cancelMsg(std::int16_t object, tCANmsg* msg) override
    {
        cancelled.push_back({object, *msg});
        return 0;
    }

    std::map<std::int16_t, std::deque<Frame>> incoming;
    std::map<std::uint32_t, std::vector<std::int16_t>> listeners;
    std::vector<SentFrame> sent;
    std::vector<SentFrame> cancelled;
    std::vector<std::pair<std::int16_t, Frame>> objectFrames;
    std::deque<std::int16_t> putResults; // scripted; 1 once empty
    std::int16_t getResult = 0;          // negative: every read fails with it
    int reads = 0;

private:
    std::int16_t nextPutResult()
    {
        if (putResults.empty())
            return 1;
        const std::int16_t result = putResults.front();
        putResults.pop_front();
        return result;
    }
};

} // namespace korvane::canlib::test
