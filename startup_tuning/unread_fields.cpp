/*
 * Tracks which fields still lack a value from the drive, blanks their texts, and lists them for
 * reading again after a new connection or a busy channel.
 */
#include "startup_tuning/unread_fields.h"

namespace korvane::startup_tuning {

UnreadFields::UnreadFields()
{
    // The object of field 4 is the same for the velocity and the torque command.
    for (int field = 0; field < TuningFieldCount; ++field)
        unread_.set(static_cast<std::size_t>(field), tuningField(field, 0).key != 0);
}

void UnreadFields::note(int field, FieldOutcome outcome)
{
    // Outcomes other than Set and Busy change nothing, so such a field stays unread.
    if (outcome == FieldOutcome::Set)
        unread_.reset(static_cast<std::size_t>(field));
    else if (outcome == FieldOutcome::Busy)
        channelWasBusy_ = true;
}

FieldTexts UnreadFields::shown(int field, FieldTexts texts) const
{
    if (unread(field))
        texts.text.clear();
    // A negative partner means there is none, and must not reach the lookup.
    if (texts.partner >= 0 && unread(texts.partner))
        texts.partnerText.clear();
    return texts;
}

std::vector<int> UnreadFields::dueReads(bool connected)
{
    const bool due = connected && (!connected_ || channelWasBusy_);
    connected_ = connected;
    std::vector<int> fields;
    if (!due)
        return fields;
    // Cleared before the caller reads, so that a Busy noted during those reads makes the next call
    // due again.
    channelWasBusy_ = false;
    for (int field = 0; field < TuningFieldCount; ++field)
        if (unread(field))
            fields.push_back(field);
    return fields;
}

} // namespace korvane::startup_tuning
