// Editing a cycle grid without a window: key sequences on the grid and in its
// cell editor, what they store and where the current cell goes.

#include "startup_tuning/cycle_grid_edit.h"

#include <gtest/gtest.h>

#include <Qt>

#include <functional>
#include <string>

namespace korvane::startup_tuning {
namespace {

using Edit = CycleGridEdit;

// One key as the window hands it on: on the grid while the editor is
// closed, else in the editor. Letters stand for keys: E Enter, X Esc,
// U Up, D Down, I Insert, L Delete, B backspace; anything else is typed.
// `selected`: the editor's text is still wholly selected, so typing replaces it.
void press(Edit& e, TuningSettings& s, char k, bool& selected)
{
    if (!e.editing()) {
        const int key = k == 'E' ? Qt::Key_Return : k == 'I' ? Qt::Key_Insert : k == 'L' ? Qt::Key_Delete : 0;
        const Edit::GridAction action = e.gridKey(key, false, false);
        if (action == Edit::GridAction::OpenAsShown)
            e.open(s, Edit::Opening::AsShown);
        else if (action == Edit::GridAction::OpenEmpty)
            e.open(s, Edit::Opening::Empty);
        else if (key == 0 && Edit::editsWith(QChar(k == 'B' ? 8 : k)))
            e.open(s, Edit::Opening::Typed, QChar(k == 'B' ? 8 : k));
        selected = e.selectsAll();
        return;
    }
    switch (k) {
    case 'E': e.editorKey(s, Edit::EditorKey::Enter); return;
    case 'X': e.editorKey(s, Edit::EditorKey::Escape); return;
    case 'U': e.editorKey(s, Edit::EditorKey::Up); return;
    case 'D': e.editorKey(s, Edit::EditorKey::Down); return;
    case 'B': e.setText(e.text().chopped(e.text().isEmpty() ? 0 : 1)); return;
    default:
        if (Edit::editsWith(QChar(k)))
            e.setText(selected ? QString(QChar(k)) : e.text() + k);
        selected = false;
        return;
    }
}

TEST(CycleGridEditTest, KeySequencesStoreTheCellAndMoveTheCurrentCell)
{
    struct Case {
        const char* name;
        int mode;
        bool torque;
        int row, column;   // the current cell before the keys
        const char* keys;
        int rowAfter, columnAfter;
        bool editingAfter;
        std::function<void(const TuningSettings&)> stored;
    };
    const Case cases[] = {
        {"typed values go right, then to the next row", 0, false, 1, 1, "800E1000E", 2, 1, false,
         [](const TuningSettings& s) {
             EXPECT_EQ(s.Mode0Grid[0].Vel, 800);
             EXPECT_EQ(s.Mode0Grid[0].VelT, 1000);
         }},
        {"a torque is typed in percent", 0, true, 3, 1, "50E", 3, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode0Grid[2].Trq, 16384); }},
        {"Enter in the last cell of row 10 stays", 1, false, 10, 3, "5E", 10, 3, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[9].T, 5); }},
        {"Esc keeps the cell", 1, false, 2, 1, "9X", 2, 1, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].Pos, 7); }},
        {"Delete opens the editor empty", 1, false, 2, 1, "LE", 2, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].Pos, 0); }},
        {"Insert opens it with the cell's text", 1, false, 2, 1, "IE", 2, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].Pos, 7); }},
        {"Enter opens it too and stays open", 1, false, 2, 1, "E", 2, 1, true,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].Pos, 7); }},
        {"Up commits and moves up", 2, false, 3, 2, "40U", 2, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode2Grid[2].ProfScl, 40); }},
        {"Up stays in row 1", 2, false, 1, 2, "40U", 1, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode2Grid[0].ProfScl, 40); }},
        {"Down commits and moves down", 2, false, 3, 1, "7D", 4, 1, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode2Grid[2].GridProfNum, 3); }},
        {"Down stays in the last row", 1, false, 10, 2, "-3D", 10, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[9].Vel, -3); }},
        {"letters neither open the editor nor are taken", 1, false, 4, 1, "a1a2E", 4, 2, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[3].Pos, 12); }},
        {"backspace opens the editor empty", 1, false, 2, 3, "BE", 3, 1, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].T, 0); }},
        {"the header row does not edit", 1, false, 0, 1, "5E", 0, 1, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[0].Pos, 0); }},
        {"nor does the row-number column", 1, false, 2, 0, "5IL", 2, 0, false,
         [](const TuningSettings& s) { EXPECT_EQ(s.Mode1Grid[1].Pos, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TuningSettings s;
        s.mode0veltrqmode = c.torque ? 1 : 0;
        s.Mode1Grid[1].Pos = 7;
        Edit e(c.mode);
        e.follow(c.row, c.column, c.row, c.column, c.row, c.column);
        bool selected = false;
        for (const char* k = c.keys; *k; ++k)
            press(e, s, *k, selected);
        EXPECT_EQ(e.row(), c.rowAfter);
        EXPECT_EQ(e.column(), c.columnAfter);
        EXPECT_EQ(e.rowSel(), c.rowAfter) << "a move leaves no selection";
        EXPECT_EQ(e.editing(), c.editingAfter);
        c.stored(s);
    }
}

TEST(CycleGridEditTest, TheEditorOpensOverItsCellWithTheCellsTextOrTheTypedCharacter)
{
    TuningSettings s;
    s.mode0veltrqmode = 1;
    s.Mode0Grid[4].Trq = 16384;
    Edit e(0);
    e.follow(5, 1, 5, 1, 5, 1);
    ASSERT_TRUE(e.open(s, Edit::Opening::AsShown));
    EXPECT_EQ(e.text(), "50.00");
    EXPECT_TRUE(e.selectsAll());
    EXPECT_EQ(e.editRow(), 5);
    EXPECT_EQ(e.editColumn(), 1);
    e.cancel();
    ASSERT_TRUE(e.open(s, Edit::Opening::Typed, QChar(u'-')));
    EXPECT_EQ(e.text(), "-");
    EXPECT_FALSE(e.selectsAll()) << "the caret stands after the typed character";
    // The grid's current cell moving away commits to the cell the editor lay over.
    e.setText(QStringLiteral("-25"));
    e.follow(1, 2, 1, 2, 1, 2);
    EXPECT_TRUE(e.commit(s));
    EXPECT_EQ(s.Mode0Grid[4].Trq, -8192);
    EXPECT_FALSE(e.commit(s)) << "nothing left to commit";
}

TEST(CycleGridEditTest, KeysOnTheGridByModifier)
{
    using A = Edit::GridAction;
    struct Case {
        int key;
        bool ctrl, alt;
        A action;
    };
    const Case cases[] = {
        {Qt::Key_C, true, false, A::Copy},        {Qt::Key_V, true, false, A::Paste},
        {Qt::Key_X, true, false, A::None},        {Qt::Key_Delete, true, false, A::None},
        {Qt::Key_Left, false, true, A::MoveFocus}, {Qt::Key_Down, false, true, A::MoveFocus},
        {Qt::Key_Left, true, true, A::None},      {Qt::Key_C, false, true, A::None},
        {Qt::Key_Left, false, false, A::None},    {Qt::Key_Delete, false, false, A::OpenEmpty},
        {Qt::Key_Return, false, false, A::OpenAsShown}, {Qt::Key_Enter, false, false, A::OpenAsShown},
        {Qt::Key_Insert, false, false, A::OpenAsShown}, {Qt::Key_Insert, false, true, A::None},
    };
    const Edit e(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(e.gridKey(c.key, c.ctrl, c.alt), c.action);
    }
    for (QChar c : QStringLiteral("0123456789.,-\b"))
        EXPECT_TRUE(Edit::editsWith(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("a+e E\t"))
        EXPECT_FALSE(Edit::editsWith(c)) << int(c.unicode());
}

TEST(CycleGridEditTest, CopyAndPasteRunFromTheCurrentCellToTheSelectionsEnd)
{
    TuningSettings s;
    s.Mode1Grid[1] = {1000, 500, 2000};
    s.Mode1Grid[2] = {0, 500, -500};
    Edit e(1);
    // Dragged from (2, 1) to (3, 3): the grid's cursor follows the mouse.
    e.follow(3, 3, 2, 1, 3, 3);
    EXPECT_EQ(e.row(), 2);
    EXPECT_EQ(e.column(), 1);
    const QString copied = e.copy(s);
    EXPECT_EQ(copied, "1000\t500\t2000\r\n0\t500\t-500\r\n");
    // Dragged upwards: the same block.
    e.follow(2, 1, 2, 1, 3, 3);
    EXPECT_EQ(e.row(), 2);
    EXPECT_EQ(e.copy(s), copied);
    // The cursor outside the block: that cell alone.
    e.follow(5, 2, 2, 1, 3, 3);
    EXPECT_EQ(e.rowSel(), 5);
    EXPECT_EQ(e.columnSel(), 2);

    // A row selected by the step: whole rows with their numbers.
    e.selectRow(2);
    EXPECT_EQ(e.column(), 0);
    EXPECT_EQ(e.columnSel(), 3);
    EXPECT_EQ(e.copy(s), "2\t1000\t500\t2000\r\n");
    // Pasted from column 0: the first field of a line stays the row number.
    e.selectRow(9);
    e.paste(s, QStringLiteral("55\t1\t2\t3\r\n66\t4\t5\t6\r\n77\t7\t8\t9\r\n"));
    EXPECT_EQ(s.Mode1Grid[8].Pos, 1);
    EXPECT_EQ(s.Mode1Grid[10].T, 9) << "the spare row";
    EXPECT_EQ(e.rowCount(), 12);
    // A paste from the header row starts in row 1; the grid never grows past row 11.
    e.follow(0, 1, 0, 1, 0, 1);
    QString many;
    for (int i = 0; i < 20; ++i)
        many += QStringLiteral("%1\r\n").arg(i + 1);
    e.paste(s, many);
    EXPECT_EQ(s.Mode1Grid[0].Pos, 1);
    EXPECT_EQ(s.Mode1Grid[10].Pos, 11);
    EXPECT_EQ(e.rowCount(), 12);
    // The next activation shows ten rows again; an edit in row 11 ends.
    e.follow(11, 1, 11, 1, 11, 1);
    ASSERT_TRUE(e.open(s, Edit::Opening::AsShown));
    e.resetRows();
    EXPECT_EQ(e.rowCount(), 11);
    EXPECT_EQ(e.row(), 10);
    EXPECT_FALSE(e.editing());
}

} // namespace
} // namespace korvane::startup_tuning
