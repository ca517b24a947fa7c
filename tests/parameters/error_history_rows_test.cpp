// The rows of the error-history grids.
#include "parameters/error_history_rows.h"

#include "comm/error_history.h"

#include <gtest/gtest.h>

namespace korvane::parameters {
namespace {

// Pins the text that error-history entries turn into, with the column headings and widths of the
// two list layouts, and the order in which the ring of stored entries is listed. Layout 0 has a
// code and additional data; layout 1 adds the error register between them. The second test fills
// the shared emergency history, so it empties it before each case and resets all histories at the
// end.
TEST(ErrorHistoryRowsTest, RowTexts)
{
    comm::ErrorHistoryEntry field;   // 0x12345678 read from the pre-defined error field
    field.ErrorCode = 0x5678;
    field.Data = {0x34, 0x12, 0, 0, 0, 0};
    EXPECT_EQ(ErrorHistoryRowText(0, field), QStringLiteral("5678\t12  34"));

    comm::ErrorHistoryEntry reset;   // error reset: code 0
    reset.ErrorRegister = 0x0A;
    reset.Data = {1, 2, 3, 4, 0xAB, 0xFF};
    // Data bytes are printed from the highest index down. Layout 1 shows the first five, so the
    // sixth, 0xFF, is absent, while layout 0 above shows only the first two.
    EXPECT_EQ(ErrorHistoryRowText(1, reset), QStringLiteral("0000\t0A\tAB  04  03  02  01"));

    EXPECT_EQ(ErrorHistoryColumns(0), (QStringList{"Code", "Add."}));
    EXPECT_EQ(ErrorHistoryColumns(1), (QStringList{"Code", "Reg.", "Add."}));
    EXPECT_EQ(ErrorHistoryColumnWidths(0, 3000), (std::vector<int>{1372, 1372}));
    // Both widths share out 2744: the odd unit of 3001 is lost to rounding, and the code and
    // register columns split what layout 0 gives the code alone.
    EXPECT_EQ(ErrorHistoryColumnWidths(1, 3001), (std::vector<int>{686, 686, 1372}));
}

TEST(ErrorHistoryRowsTest, NewestFirstAndRingPositions)
{
    // The ring position p holds code 0x1000 + p.
    struct Case {
        int pushes;   // since the list was emptied
        int writeIndex;
        int count;
        std::vector<int> firstPositions;
    };
    const Case cases[] = {
        {3, 3, 3, {2, 1, 0}},
        {128, 0, 128, {127, 126}},
        {133, 5, 128, {4, 3, 2, 1, 0, 127, 126}},
        {0, 0, 0, {}},
    };
    comm::ErrorHistory& history = comm::errorHistories()[comm::EmergencyHistory];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeIndex * 1000 + c.count);
        history.clear();
        for (int n = 0; n < c.pushes; ++n) {
            comm::ErrorHistoryEntry e;
            // After 133 pushes n = 128 to 132 have overwritten positions 0 to 4 with the same
            // codes, so a code still names its position.
            e.ErrorCode = 0x1000 + n % comm::ErrorHistory::Size;
            history.push(e);
        }
        ASSERT_EQ(history.writeIndex(), c.writeIndex);
        ASSERT_EQ(history.count(), c.count);
        const std::vector<ErrorHistoryRow> rows = ErrorHistoryRows(1, history);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.count));
        for (std::size_t r = 0; r < c.firstPositions.size(); ++r) {
            EXPECT_EQ(rows[r].position, c.firstPositions[r]);
            EXPECT_TRUE(rows[r].text.startsWith(QString::number(0x1000 + c.firstPositions[r], 16).toUpper()));
        }
        if (c.count == 128) {
            // In a full ring the next slot to be written holds the oldest entry.
            EXPECT_EQ(rows.back().position, c.writeIndex) << "the oldest last";
        }
    }
    comm::errorHistories() = {};
}

} // namespace
} // namespace korvane::parameters
