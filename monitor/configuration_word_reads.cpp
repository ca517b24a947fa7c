/*
 * Compares a word with the last recorded read of its key; configurationWordReads hands each caller
 * the same instance, so they all work on one record.
 */
#include "monitor/configuration_word_reads.h"

namespace korvane::monitor {

ConfigurationWordReads::State ConfigurationWordReads::state(std::int32_t key, std::int32_t word) const
{
    const auto found = reported_.find(key);
    if (found == reported_.end())
        return State::NotRead;
    if (!found->second)
        return State::ReadFailed;
    return *found->second == word ? State::Known : State::Replaced;
}

ConfigurationWordReads& configurationWordReads()
{
    static ConfigurationWordReads reads;
    return reads;
}

} // namespace korvane::monitor
