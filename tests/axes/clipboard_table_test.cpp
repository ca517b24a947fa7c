/*
 * Checks how text from the clipboard is split into rows of cells and how rows are written back.
 * Tabs separate cells, and a line ends with LF or CR LF; an empty line or a tab just before a line
 * end closes the table. Written lines always end with CR LF, and the last test reads them back
 * through the parser.
 */
#include <gtest/gtest.h>

#include <vector>

#include "axes/clipboard_table.h"

namespace korvane::axes {
namespace {

using Lines = std::vector<QStringList>;

TEST(ClipboardTable, LinesAndCells)
{
    // The text is a QString because the last row begins with a NUL character, at which a plain C
    // string would end; its length is therefore given explicitly.
    struct Case {
        const char* what;
        QString text;
        Lines expected;
    } const cases[] = {
        {"nothing", "", {}},
        {"CR LF after every line", "1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},
        {"LF alone", "1\t2\n3\t4\n", {{"1", "2"}, {"3", "4"}}},
        {"no final line end", "1\t2\r\n3\t4", {{"1", "2"}, {"3", "4"}}},
        {"text with neither tab nor line end", "12.5", {{"12.5"}}},
        {"tab before CR LF adds no cell and ends the table", "1\t2\t\r\n3\r\n", {{"1", "2"}}},
        {"tab at the very end adds no cell", "1\t2\t", {{"1", "2"}}},
        {"an empty line ends the table", "1\r\n\r\n2\r\n", {{"1"}}},
        {"an empty line of LF alone too", "1\n\n2\n", {{"1"}}},
        {"an empty first line: no table", "\r\n1\r\n", {}},
        {"a line of a tab alone", "\t\r\n2\r\n", {{""}}},
        {"empty cells inside a line", "1\t\t3", {{"1", "", "3"}}},
        {"a CR that ends no line is text", "1\r2\r\n", {{"1\r2"}}},
        {"CR at the very end", "1\t2\r", {{"1", "2"}}},
        {"binary bytes", QString::fromLatin1("\x00\x01\xff\t\x7f", 5), {{QString::fromLatin1("\x00\x01\xff", 3), "\x7f"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseClipboardTable(c.text), c.expected) << c.what;
}

// The line ends alternate, CR LF for even numbers and LF for odd ones, so one text mixes both over
// many rows.
TEST(ClipboardTable, TenThousandLines)
{
    QString text;
    for (int k = 0; k < 10000; ++k)
        text += QString::number(k) + "\t" + QString::number(-k) + (k % 2 ? "\n" : "\r\n");
    const Lines lines = parseClipboardTable(text);
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines[9999], (QStringList{"9999", "-9999"}));
}

TEST(ClipboardTable, LinesAreWrittenWithCrLf)
{
    EXPECT_EQ(clipboardLine({"1", "", "3"}), "1\t\t3\r\n");
    EXPECT_EQ(clipboardLine({}), "\r\n");
    const QString text = clipboardLine({"a", "b"}) + clipboardLine({"c"});
    EXPECT_EQ(parseClipboardTable(text), (Lines{{"a", "b"}, {"c"}}));
}

} // namespace
} // namespace korvane::axes
