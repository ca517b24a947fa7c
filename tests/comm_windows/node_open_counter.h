#pragma once
// Counts the node opens and closes the program asks of the CAN library while
// every call still goes to the loaded library, so that a test can tell a
// reopening of the adapter from none.

#include "comm/tavlink_api.h"

#include <gtest/gtest.h>

namespace korvane::test {

class NodeOpenCounter {
public:
    // Loads the library if need be and puts the counting table in front of it.
    NodeOpenCounter()
    {
        real_ = comm::tavlink();
        EXPECT_NE(real_, nullptr) << comm::lastLoadError().toStdString();
        if (!real_)
            return;
        table_ = *real_;
        table_.OpenCANnode = &open;
        table_.CloseCANnode = &close;
        opens_ = 0;
        closes_ = 0;
        comm::installTavlink(&table_);
    }
    // Before the chain goes: its teardown unloads the library.
    ~NodeOpenCounter() { comm::installTavlink(nullptr); }
    NodeOpenCounter(const NodeOpenCounter&) = delete;
    NodeOpenCounter& operator=(const NodeOpenCounter&) = delete;

    int opens() const { return opens_; }
    int closes() const { return closes_; }
    // Whether the driver has the node open now.
    static bool nodeOpen()
    {
        tCANnodeStat status{};
        return comm::tavlink()->StatusCANnode(1, &status) != CAN_ERR_NODE_NOT_OPEN;
    }

private:
    static std::int16_t open(std::int16_t node, tCANnode* param)
    {
        ++opens_;
        return real_->OpenCANnode(node, param);
    }
    static std::int16_t close(std::int16_t node)
    {
        ++closes_;
        return real_->CloseCANnode(node);
    }

    static inline const comm::TavlinkApi* real_ = nullptr;
    static inline int opens_ = 0;
    static inline int closes_ = 0;
    comm::TavlinkApi table_{};
};

} // namespace korvane::test
