#pragma once
// The tuning window's parameter fields that hold no value yet: neither read
// from the device nor typed, stepped or loaded from a tuning site. Such a
// field shows no number, as a 0 there would pass for the device's value. The
// window reads them when the device counts as connected again, not only at
// its next activation.

#include "startup_tuning/tuning_fields.h"

#include <bitset>
#include <vector>

namespace korvane::startup_tuning {

class UnreadFields {
public:
    // Every field that has an object in the device.
    UnreadFields();

    // What an action did to the field's value.
    void note(int field, FieldOutcome outcome);
    // A tuning site was loaded into every field.
    void allLoaded() { unread_.reset(); }
    bool unread(int field) const { return unread_.test(static_cast<std::size_t>(field)); }
    // The texts of a field as it shows them: none for a field, or a partner,
    // still unread.
    FieldTexts shown(int field, FieldTexts texts) const;

    // An activation found the device connected or not.
    void activated(bool connected) { connected_ = connected; }
    // At each look at the connection: the fields still unread, once the
    // device counts as connected and did not at the last look, or again when
    // a read of theirs found the SDO channel held.
    std::vector<int> dueReads(bool connected);

private:
    std::bitset<TuningFieldCount> unread_;
    bool connected_ = false;
    bool channelWasBusy_ = false;
};

} // namespace korvane::startup_tuning
