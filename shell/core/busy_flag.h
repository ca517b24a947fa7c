#pragma once
// Sets a flag for the life of a scope and clears it on every way out: the
// guard of a procedure that lets window events run and must not be entered
// again from one of them.

namespace korvane::shell {

class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace korvane::shell
