/*
 * Exercises the editor of record message definitions by making its calls directly and then
 * checking the shared definitions state. open() copies RecMsgDefs into EditDefs, edits change that
 * copy and set FormChanged, and commit() writes it back in list order. The sorted list and the
 * stored copy are ordered differently: selected() is a list position, editIndex() an index into
 * EditDefs, and an entry's index links the two. Loading, saving and appending files also go
 * through the edit copy, so the recording sees none of it before commit().
 */
#include "recorder_fixture.h"

#include "recorder/definition_editor.h"
#include "recorder/definition_file.h"
#include "shell/core/shared_procedures.h"

namespace korvane::test {
namespace {

using namespace recorder;

class DefinitionEditorTest : public IsolatedTest, public RecorderFixture {
protected:
    // Bases are constructed in the order they are declared, so IsolatedTest is complete before
    // RecorderFixture receives env. Keep that order when changing the base list.
    DefinitionEditorTest() : RecorderFixture(env) {}

    RecMsgDefinitions& defs() { return state().definitions; }

    QStringList entryTexts() const
    {
        QStringList texts;
        for (const DefinitionEditor::Entry& e : editor.entries())
            texts << e.text;
        return texts;
    }

    // Three definitions listed in another order than they are stored.
    void threeDefinitions()
    {
        // Storage indices 0, 1, 2 hold 0x300, 0x100, 0x200, so the sorted list positions 0, 1, 2
        // refer to definitions 1, 2, 0. No position equals its storage index, which exposes any
        // mix-up of the two.
        defs().RecMsgDefs = {RecMsgDef{0x300, QStringLiteral("third"), {variable(QStringLiteral("c"), 0, 7)}},
                             RecMsgDef{0x100, QStringLiteral("first"), {}},
                             RecMsgDef{0x200, QStringLiteral("second"), {variable(QStringLiteral("b"), 8, 15)}}};
    }

    QString fileName;
    // The editor writes the path of the last file into fileName, which the tests read back.
    // Members are initialised in declaration order, so fileName has to stay declared before the
    // editor.
    DefinitionEditor editor{state().definitions, fileName};
};

TEST_F(DefinitionEditorTest, OpeningWithoutDefinitionsShowsNone)
{
    // Set beforehand so that the check for false below proves that open() resets the flag.
    defs().FormChanged = true;
    editor.open();
    EXPECT_TRUE(editor.entries().empty());
    EXPECT_EQ(editor.selected(), -1);
    EXPECT_EQ(editor.editIndex(), -1);
    EXPECT_EQ(editor.shown(), nullptr);
    EXPECT_EQ(editor.identifierText(), QString());
    EXPECT_EQ(editor.nameText(), QString());
    EXPECT_FALSE(defs().FormChanged);
    EXPECT_EQ(editor.caption(), QStringLiteral("Record message definition"));

    // The boxes and Del Msg-ID do nothing without a definition.
    editor.leaveIdentifierBox(QStringLiteral("181"));
    editor.leaveNameBox(QStringLiteral("x"));
    editor.deleteDefinition();
    EXPECT_TRUE(defs().EditDefs.empty());
    EXPECT_FALSE(defs().FormChanged);
}

TEST_F(DefinitionEditorTest, ListIsSortedAndOpensOnTheRecordingsDefinition)
{
    threeDefinitions();
    // Selection is an index into RecMsgDefs: 2 is the definition 0x200, which the sorted list
    // shows at position 1.
    defs().Selection = 2;
    editor.open();
    EXPECT_EQ(entryTexts(), (QStringList{QStringLiteral("00000100 first"), QStringLiteral("00000200 second"),
                                         QStringLiteral("00000300 third")}));
    EXPECT_EQ(editor.selected(), 1) << "the entry of definition 2";
    EXPECT_EQ(editor.editIndex(), 2);
    EXPECT_EQ(editor.identifierText(), QStringLiteral("00000200"));
    EXPECT_EQ(editor.nameText(), QStringLiteral("second"));

    defs().Selection = 7;
    editor.open();
    EXPECT_EQ(editor.selected(), 0) << "a selection the list lacks leaves the first entry";

    // Equal identifiers are listed by name, whatever its case.
    defs().RecMsgDefs = {RecMsgDef{5, QStringLiteral("beta"), {}}, RecMsgDef{5, QStringLiteral("Alpha"), {}}};
    editor.open();
    EXPECT_EQ(entryTexts(), (QStringList{QStringLiteral("00000005 Alpha"), QStringLiteral("00000005 beta")}));
    // Alpha is listed first but was stored second, so its entry points to index 1. Sorting
    // reorders the entries and leaves the stored definitions where they are.
    EXPECT_EQ(editor.entries()[0].index, 1);
}

TEST_F(DefinitionEditorTest, NewDefinitionIsListedAndMovesWhenItsIdentifierIsTyped)
{
    threeDefinitions();
    editor.open();
    ASSERT_TRUE(editor.addDefinition());
    EXPECT_TRUE(defs().FormChanged);
    // A new definition gets identifier 0 and therefore sorts to the top, while in EditDefs it is
    // added at the end, at index 3.
    EXPECT_EQ(entryTexts().first(), QStringLiteral("00000000 no name"));
    EXPECT_EQ(editor.selected(), 0);
    EXPECT_EQ(editor.editIndex(), 3);
    ASSERT_EQ(defs().EditDefs.size(), 4u);
    EXPECT_EQ(defs().EditDefs[3], (RecMsgDef{0, QStringLiteral("no name"), {}}));

    // The text is read as hexadecimal without a prefix. 0x181 falls between 0x100 and 0x200, so
    // the entry moves from position 0 to 1 and the selection follows it; the definition itself
    // stays at index 3.
    editor.leaveIdentifierBox(QStringLiteral("181"));
    EXPECT_EQ(entryTexts(), (QStringList{QStringLiteral("00000100 first"), QStringLiteral("00000181 no name"),
                                         QStringLiteral("00000200 second"), QStringLiteral("00000300 third")}));
    EXPECT_EQ(editor.selected(), 1);
    EXPECT_EQ(editor.editIndex(), 3);
    EXPECT_EQ(defs().EditDefs[3].ID, 0x181);
    EXPECT_EQ(defs().RecMsgDefs.size(), 3u) << "only Ok writes back";
}

TEST_F(DefinitionEditorTest, IdentifierBoxReadsUnsignedHexadecimal)
{
    struct Case {
        const char* typed;
        std::int32_t stored;
    };
    // Input above 0x1FFFFFFF, the largest 29-bit number, is stored as that maximum, even when it
    // exceeds 32 bits. 80000000 counts as a large number and not as a negative one, and FFFF and
    // 8000 are not sign-extended. An empty box keeps the identifier 0x123.
    const Case cases[] = {
        {"FFFFFFFF", 0x1FFFFFFF}, {"80000000", 0x1FFFFFFF}, {"20000000", 0x1FFFFFFF}, {"1fffffff", 0x1FFFFFFF},
        {"FFFF", 0xFFFF},         {"8000", 0x8000},         {"7ff", 0x7FF},           {"0", 0},
        {"", 0x123},              {"FFFFFFFFFFFF", 0x1FFFFFFF},
    };
    defs().RecMsgDefs = {RecMsgDef{0x123, QStringLiteral("m"), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Opening again restores 0x123 and clears FormChanged, so the cases don't depend on each
        // other. It works because commit() is not called in between.
        editor.open();
        editor.leaveIdentifierBox(QString::fromLatin1(c.typed));
        EXPECT_EQ(defs().EditDefs[0].ID, c.stored);
        EXPECT_EQ(editor.identifierText(), shell::FormatHex(c.stored, 8));
        EXPECT_TRUE(defs().FormChanged) << "every leaving counts as an edit";
    }
}

TEST_F(DefinitionEditorTest, NameBoxKeepsEightyCharacters)
{
    defs().RecMsgDefs = {RecMsgDef{0x10, QStringLiteral("m"), {}}};
    editor.open();
    // With 79 letters in front, the emoji's two UTF-16 units would be the 80th and 81st. Cutting
    // at 80 would leave half of a surrogate pair, so the whole emoji is dropped and 79 letters
    // remain.
    const QString start = QStringLiteral("n").repeated(kMaxTextLength - 1);
    editor.leaveNameBox(start + QStringLiteral("\U0001F600tail"));
    EXPECT_EQ(defs().EditDefs[0].Name, start) << "a character is never split";
    EXPECT_EQ(entryTexts(), QStringList{QStringLiteral("00000010 ") + start});
}

TEST_F(DefinitionEditorTest, DeleteSelectsTheEntryAtItsPlaceOrTheLast)
{
    threeDefinitions();
    editor.open();
    editor.select(1);   // 0x200 second, definition 2
    editor.deleteDefinition();
    EXPECT_TRUE(defs().FormChanged);
    EXPECT_EQ(entryTexts(), (QStringList{QStringLiteral("00000100 first"), QStringLiteral("00000300 third")}));
    // The entry after the deleted one moves up into position 1, so the position stays selected and
    // now shows 0x300.
    EXPECT_EQ(editor.selected(), 1);
    EXPECT_EQ(editor.nameText(), QStringLiteral("third"));
    ASSERT_EQ(defs().EditDefs.size(), 2u);
    // The text starts with eight hexadecimal digits and a space, so the name begins at offset 9.
    // Removing a definition shifts those stored behind it, and the entries' indices have to
    // follow.
    for (const DefinitionEditor::Entry& e : editor.entries())
        EXPECT_EQ(e.text.mid(9), defs().EditDefs[static_cast<std::size_t>(e.index)].Name) << "entries name their definitions";

    editor.deleteDefinition();   // the last entry
    EXPECT_EQ(entryTexts(), QStringList{QStringLiteral("00000100 first")});
    // Position 1 no longer exists after the deletion, so the selection falls back to the new last
    // entry.
    EXPECT_EQ(editor.selected(), 0);
    editor.deleteDefinition();   // the only one
    EXPECT_TRUE(editor.entries().empty());
    EXPECT_EQ(editor.selected(), -1);
    EXPECT_EQ(editor.shown(), nullptr);
    EXPECT_TRUE(defs().EditDefs.empty());
}

TEST_F(DefinitionEditorTest, OkWritesBackInListOrderAndAbortDoesNot)
{
    threeDefinitions();
    const RecMsgDefList before = defs().RecMsgDefs;
    editor.open();
    editor.select(2);                                  // 0x300 third
    editor.leaveIdentifierBox(QStringLiteral("50"));   // now listed first
    editor.leaveNameBox(QStringLiteral("renamed"));
    ASSERT_EQ(editor.selected(), 0);

    // Abort, Esc and the close box: the window closes without Ok.
    EXPECT_EQ(defs().RecMsgDefs, before);
    EXPECT_EQ(defs().Selection, 0);
    // Opening again without commit() is what discards the edits: the copy is taken afresh from
    // RecMsgDefs, which still holds the old list.
    editor.open();
    EXPECT_EQ(defs().EditDefs, before) << "the next opening replaces the edits";
    EXPECT_FALSE(defs().FormChanged);

    editor.select(2);
    editor.leaveIdentifierBox(QStringLiteral("50"));
    editor.leaveNameBox(QStringLiteral("renamed"));
    // The list now reads 0x50, 0x100, 0x200, so position 2 is the definition named second.
    editor.select(2);   // 0x200 second
    editor.commit();
    ASSERT_EQ(defs().RecMsgDefs.size(), 3u);
    EXPECT_EQ(defs().RecMsgDefs[0], (RecMsgDef{0x50, QStringLiteral("renamed"), {variable(QStringLiteral("c"), 0, 7)}}));
    EXPECT_EQ(defs().RecMsgDefs[1], before[1]);
    EXPECT_EQ(defs().RecMsgDefs[2], before[2]);
    // commit() stores the definitions in list order, so the selected list position is also the
    // right index into RecMsgDefs afterwards.
    EXPECT_EQ(defs().Selection, 2) << "the list position of the selected entry";
    EXPECT_EQ(currentDefinition(defs())->Name, QStringLiteral("second"));

    // Ok with an empty list keeps the selection.
    defs().Selection = 4;
    defs().RecMsgDefs.clear();
    editor.open();
    // The selected position is -1 here, and commit() does not carry that over into Selection.
    editor.commit();
    EXPECT_EQ(defs().Selection, 4);
    EXPECT_TRUE(defs().RecMsgDefs.empty());
}

TEST_F(DefinitionEditorTest, NoDefinitionBeyondTheMaximum)
{
    // One below the maximum, so the first addDefinition() still fits and the second is refused.
    defs().RecMsgDefs.assign(kMaxDefinitions - 1, RecMsgDef{1, QStringLiteral("m"), {}});
    editor.open();
    EXPECT_TRUE(editor.addDefinition());
    // Cleared after the successful addition, so that the check below shows that a refused one is
    // not counted as an edit.
    defs().FormChanged = false;
    EXPECT_FALSE(editor.addDefinition());
    EXPECT_EQ(defs().EditDefs.size(), static_cast<std::size_t>(kMaxDefinitions));
    EXPECT_EQ(editor.entries().size(), static_cast<std::size_t>(kMaxDefinitions));
    EXPECT_FALSE(defs().FormChanged);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text,
              QStringLiteral("The maximum number of ID definitions is 10000!\rFor a new one, another must be deleted!"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Maximum of elements"));
}

TEST_F(DefinitionEditorTest, FilesLoadSaveAndAppendThroughTheEditCopy)
{
    threeDefinitions();
    // A copy to compare with, since the edit copy is replaced twice below while RecMsgDefs has to
    // stay as it is.
    const RecMsgDefList recording = defs().RecMsgDefs;
    editor.open();
    const QString file = path(QStringLiteral("editor.mdf"));
    ASSERT_EQ(editor.saveFile(file), 0);
    EXPECT_EQ(fileName, file);
    EXPECT_EQ(editor.caption(), QStringLiteral("Record message definition - editor.mdf"));

    // Append a new definition to the same file, then load it into the copy.
    defs().EditDefs = {RecMsgDef{0x400, QStringLiteral("appended"), {variable(QStringLiteral("d"), 1, 2)}}};
    ASSERT_EQ(editor.appendToFile(file), 0);
    // The file now holds the three saved definitions followed by the appended one. Loading
    // replaces the edit copy, which held just the appended definition, and keeps the file's order;
    // only the list is sorted.
    ASSERT_EQ(editor.loadFile(file), DefinitionsRead);
    RecMsgDefList expected = recording;
    expected.push_back(RecMsgDef{0x400, QStringLiteral("appended"), {variable(QStringLiteral("d"), 1, 2)}});
    EXPECT_EQ(defs().EditDefs, expected);
    EXPECT_EQ(entryTexts().size(), 4);
    EXPECT_EQ(editor.selected(), 0);
    EXPECT_EQ(defs().RecMsgDefs, recording) << "the recording sees a loaded file after Ok only";

    // A failed load still remembers the path; the caption keeps the last good one's flag.
    ui.clear();
    const QString missing = path(QStringLiteral("none.mdf"));
    EXPECT_EQ(editor.loadFile(missing), DefinitionFileMissing);
    EXPECT_EQ(fileName, missing);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Load error")});
    EXPECT_EQ(editor.caption(), QStringLiteral("Record message definition - none.mdf"));
}

} // namespace
} // namespace korvane::test
