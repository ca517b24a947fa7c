#include "monitor/configuration_word_reads.h"

namespace korvane::monitor {

ConfigurationWordReads::State ConfigurationWordReads::state(std::int32_t key) const
{
    const auto found = lastReadSucceeded_.find(key);
    if (found == lastReadSucceeded_.end())
        return State::NotRead;
    return found->second ? State::Read : State::ReadFailed;
}

ConfigurationWordReads& configurationWordReads()
{
    static ConfigurationWordReads reads;
    return reads;
}

} // namespace korvane::monitor
