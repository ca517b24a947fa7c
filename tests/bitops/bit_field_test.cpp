#include "bitops/bit_field.h"

#include <gtest/gtest.h>

#include <vector>

using korvane::bitops::bitField;

namespace {

TEST(BitField, CheckedFormRefusesFieldsOutsideTheWords)
{
    const std::vector<uint32_t> words{0xF0000000u, 0x00000001u};
    const struct {
        uint32_t position;
        int32_t count;
        bool isSigned;
        std::optional<int32_t> expected;
    } cases[] = {
        {28, 8, true, 31},
        {28, 5, true, -1},
        {32, 32, false, 1},             // exactly the last word
        {63, 1, false, 0},              // the last bit
        {33, 32, false, std::nullopt},  // one bit past the end
        {64, 1, false, std::nullopt},
        {0xFFFFFFF0u, 32, false, std::nullopt}, // would wrap in 32-bit arithmetic
        {0, 0, false, std::nullopt},
        {0, 33, false, std::nullopt},
        {0, -1, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << " count " << c.count);
        EXPECT_EQ(bitField(words, c.position, c.count, c.isSigned), c.expected);
    }
    EXPECT_EQ(bitField({}, 0, 1, false), std::nullopt);
}

// Usable in constant expressions, as layout tables need.
constexpr uint32_t kByteOfOnes[] = {0x000000FFu};
static_assert(bitField(kByteOfOnes, 0, 8, true) == -1);
static_assert(bitField(kByteOfOnes, 4, 4, false) == 0xF);

} // namespace
