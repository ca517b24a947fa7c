/*
 * Drives the record editor the way a form would: move to a record, commit the text of numbered
 * boxes, create, copy, rename, delete or take. Box 0 is the type name, and the boxes of the
 * numbers come from the schema. A commit goes straight to the table, so the tests check both what
 * the editor shows and what the fixture reads back. The editor's questions and refusals land in a
 * scripted ui, which is given its answer before the call that asks.
 */
#include "table_fixture.h"

#include "databases/type_editor.h"
#include "databases/type_name_rules.h"
#include "shell/ui/scripted_ui.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace korvane::test {
namespace {

using databases::TypeEditor;
using databases::TypeRecord;
using NameChange = TypeEditor::NameChange;

class TypeEditorTest : public TypeTableTest {
protected:
    // An editable record of that name with the values given (schema order, the rest Null).
    qint64 addMotor(const QString& type, std::vector<std::optional<double>> numbers = {}, const QString& description = {})
    {
        TypeRecord r;
        r.type = type;
        r.numbers = std::move(numbers);
        // Fields not given become Null, so addMotor("GONE") makes a record without a single
        // number.
        r.numbers.resize(databases::motorSchema().numbers.size());
        r.description = description;
        return *motorTable().add(r);
    }
    static int box(const char* field) { return databases::motorSchema().number(field)->box; }

    shell::ScriptedUi ui;
};

TEST_F(TypeEditorTest, NewAndCopyTakeTheSmallestFreeNumber)
{
    struct Case {
        std::vector<const char*> present;
        const char* source;   // nullptr: New
        const char* created;
    };
    // The number goes behind the base name and gaps are filled: with MX and MX2 present, a copy of
    // MX is MX1, not MX3.
    const Case cases[] = {
        {{"New1", "New2"}, nullptr, "New3"},
        {{"New2"}, nullptr, "New1"},
        {{"new1"}, nullptr, "New2"},   // letter case ignored
        {{"MX", "MX1"}, "MX", "MX2"},
        {{"MX"}, "MX", "MX1"},
        {{"MX", "MX2"}, "MX", "MX1"},
    };
    for (const Case& c : cases) {
        open(databases::motorSchema());
        for (const char* name : c.present)
            addMotor(name);
        TypeEditor editor(*motors);
        if (c.source) {
            ASSERT_TRUE(editor.moveTo(c.source));
            ASSERT_TRUE(editor.Copy());
        } else {
            ASSERT_TRUE(editor.New());
        }
        ASSERT_NE(editor.current(), nullptr);
        EXPECT_EQ(editor.current()->type, c.created);
        EXPECT_EQ(editor.currentIndex(), static_cast<int>(editor.records().size()) - 1) << "new rows come last";
        EXPECT_TRUE(editor.current()->modify);
        EXPECT_EQ(editor.boxText(0), c.created);
        // Remove the table for the next case.
        motors.reset();
        // The table object is dropped first so that its connection no longer holds the file. Left
        // in place, the file would carry this case's names into the next one and shift the numbers
        // expected there.
        QFile::remove(tablePath(databases::motorSchema()));
    }
}

TEST_F(TypeEditorTest, ACopyTakesEveryValueAndIsEditableAlsoOfAProtectedRecord)
{
    std::vector<std::optional<double>> values(databases::motorSchema().numbers.size());
    // Index 1 gets 1.5, index 2 gets 2.5, index 3 stays Null, index 4 gets 4.5: no two filled
    // fields are equal, so a swapped or dropped column shows.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i % 3)
            values[i] = 0.5 + static_cast<double>(i);   // every third field stays Null
    addMotor("MX", values, "source text");
    addMotor("MX1");
    TypeEditor editor(motorTable());
    // Letter case does not matter here; the copy's name is built from the stored MX, not from the
    // text asked for.
    ASSERT_TRUE(editor.moveTo("mx"));
    ASSERT_TRUE(editor.Copy());
    const TypeRecord* copy = editor.current();
    EXPECT_EQ(copy->type, "MX2");
    EXPECT_EQ(copy->numbers, values);
    EXPECT_EQ(copy->description, "source text");

    const TypeRecord seed = *motorTable().find("AM-2200");
    ASSERT_TRUE(editor.moveTo("AM-2200"));
    EXPECT_TRUE(editor.locked());
    ASSERT_TRUE(editor.Copy());
    // The number is appended, not counted up: AM-2200 gives AM-22001 and not AM-2201.
    EXPECT_EQ(editor.current()->type, "AM-22001");
    EXPECT_EQ(editor.current()->numbers, seed.numbers);
    // The lock follows the current record: the copy can be written at once, while the seed must
    // keep its own kt.
    EXPECT_FALSE(editor.locked());
    EXPECT_TRUE(editor.commitNumber(box("kt"), "1.25"));
    EXPECT_EQ(stored(motorTable(), "AM-22001", "kt"), 1.25);
    EXPECT_EQ(stored(motorTable(), "AM-2200", "kt"), seed.number(databases::motorSchema(), "kt"));
}

TEST_F(TypeEditorTest, NumberBoxesStoreNullNumbersOrZeroAndFocusingRewritesNothing)
{
    addMotor("EDIT");
    TypeEditor editor(motorTable());
    ASSERT_TRUE(editor.moveTo("EDIT"));
    struct Case {
        const char* field;
        const char* typed;
        std::optional<double> stored;
        const char* shown;
    };
    // The stored value keeps its full precision while the box rounds it for its field: 1500.4
    // appears as 1500 and 0.0625 as 0.063. Text that is no number is stored as 0, blanks around a
    // number are ignored, and an empty box means Null.
    const Case cases[] = {
        {"n_nom", "1500.4", 1500.4, "1500"},
        {"kt", "0.0625", 0.0625, "0.063"},
        {"I_nom", "abc", 0.0, "0.0"},
        {"M_max", " 7.25 ", 7.25, "7.3"},
        {"P_cont", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(editor.commitNumber(box(c.field), c.typed));
        EXPECT_EQ(stored(motorTable(), "EDIT", c.field), c.stored) << c.field;
        EXPECT_EQ(editor.boxText(box(c.field)), c.shown) << c.field;
    }
    // Leaving a box that shows the stored value, rounded or not, writes nothing.
    for (const Case& c : cases)
        EXPECT_TRUE(editor.commitNumber(box(c.field), editor.boxText(box(c.field))));
    // Had the shown text been written back, n_nom would now be 1500 instead of 1500.4 and M_max
    // 7.3 instead of 7.25.
    for (const Case& c : cases)
        EXPECT_EQ(stored(motorTable(), "EDIT", c.field), c.stored) << c.field;

    // A protected record keeps its values whatever is typed.
    ASSERT_TRUE(editor.moveTo("MT-3000"));
    const TypeRecord seed = *motorTable().find("MT-3000");
    EXPECT_TRUE(editor.locked());
    editor.commitNumber(box("kt"), "9");
    editor.commitNumber(box("n_nom"), "");
    editor.commitDescription("overwritten");
    EXPECT_EQ(editor.commitType("Stolen"), NameChange::Refused);
    const TypeRecord after = *motorTable().find("MT-3000");
    EXPECT_EQ(after.numbers, seed.numbers);
    EXPECT_EQ(after.description, seed.description);
    EXPECT_EQ(editor.boxText(0), "MT-3000");
}

TEST_F(TypeEditorTest, TypeNameRules)
{
    addMotor("ALPHA");
    addMotor("BETA");
    TypeEditor editor(motorTable());
    ASSERT_TRUE(editor.moveTo("ALPHA"));

    // The text matches BETA but for its case, so no second record gets that name: ALPHA keeps its
    // own and the editor moves to the existing one.
    EXPECT_EQ(editor.commitType("beta"), NameChange::Existing);
    EXPECT_EQ(editor.current()->type, "BETA") << "the existing type is shown";
    EXPECT_TRUE(motorTable().find("ALPHA").has_value());

    EXPECT_EQ(editor.commitType("'\""), NameChange::Empty) << "nothing left after the filter";
    EXPECT_EQ(editor.commitType(""), NameChange::Empty);
    EXPECT_EQ(editor.current()->type, "BETA");

    // The apostrophe and the # fall out before the name is used, and BETA is renamed in place, not
    // copied.
    EXPECT_EQ(editor.commitType("A'B#C"), NameChange::Renamed);
    EXPECT_EQ(editor.current()->type, "ABC");
    EXPECT_FALSE(motorTable().find("BETA").has_value());

    // Umlauts and the backspace character pass; the quotes, line ends, é and ñ at the end of the
    // text are dropped.
    EXPECT_EQ(databases::FilterTypeText(QString::fromUtf8("Ab 1_-.:/+,;!$£*üöäÄÖÜ?\\=<>°\b'\"\r\néñ")),
              QString::fromUtf8("Ab 1_-.:/+,;!$£*üöäÄÖÜ?\\=<>°\b"));
    EXPECT_TRUE(editor.commitDescription("line\r\nbreak's"));
    EXPECT_EQ(editor.current()->description, "linebreaks");
}

TEST_F(TypeEditorTest, DeleteAsksAndSparesProtectedRecords)
{
    addMotor("GONE");
    TypeEditor editor(motorTable());
    const std::size_t count = editor.records().size();
    ASSERT_TRUE(editor.moveTo("GONE"));

    ui.answerMessage(shell::MsgResult::No);
    EXPECT_FALSE(editor.Delete());
    EXPECT_EQ(editor.current()->type, "GONE");
    ui.answerMessage(shell::MsgResult::Yes);
    EXPECT_TRUE(editor.Delete());
    EXPECT_EQ(editor.records().size(), count - 1);
    EXPECT_EQ(editor.currentIndex(), 0);
    const auto asked = ui.messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Are you sure to delete the selected Motor from Database!");
    EXPECT_EQ(asked[0].title, "Delete Motor");
    EXPECT_EQ(asked[0].buttons, shell::MsgButtons::YesNo);

    ui.clear();
    ASSERT_TRUE(editor.moveTo("MT-1500"));
    // A Yes stands ready although no question may come: if one did, the record could be deleted
    // and the checks below would fail.
    ui.answerMessage(shell::MsgResult::Yes);
    EXPECT_FALSE(editor.Delete());
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(motorTable().contains("MT-1500"));
}

TEST_F(TypeEditorTest, TakingAMotorFollowsWhatTheModuleDrives)
{
    TypeEditor editor(motorTable());
    struct Case {
        const char* type;   // MT-1500 synchronous, AM-2200 asynchronous
        std::int32_t profile;
        bool taken;
        const char* refusal;
    };
    // Profile 0 takes both kinds, 100 refuses asynchronous motors and 101 synchronous ones, each
    // refusal with one message.
    const Case cases[] = {
        {"MT-1500", 0, true, nullptr},
        {"MT-1500", 100, true, nullptr},
        {"MT-1500", 101, false, "The connected VOK-Device doesn't support synchronous motors!"},
        {"AM-2200", 0, true, nullptr},
        {"AM-2200", 101, true, nullptr},
        {"AM-2200", 100, false, "The connected VOK-Device doesn't support asynchronous motors!"},
    };
    for (const Case& c : cases) {
        ui.clear();
        ASSERT_TRUE(editor.moveTo(c.type));
        EXPECT_EQ(editor.Take(c.profile), c.taken) << c.type << " " << c.profile;
        const auto shown = ui.messages();
        if (c.refusal) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.refusal);
            EXPECT_EQ(shown[0].title, "Unallowed Motor selection");
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
    TypeEditor drives(driveTable());
    EXPECT_TRUE(drives.Take(100));
    EXPECT_TRUE(drives.Take(101));
}

TEST_F(TypeEditorTest, AnEmptyTableHasNoCurrentRecordUntilNew)
{
    const QString file = driveTable().file();
    // Closes the program's own connection before the file is changed from outside; the path was
    // fetched beforehand because the table object is gone after this.
    drives.reset();
    {
        // The user emptied the table with a tool of his own.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DELETE FROM VOK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));

    // The file still has its table, so opening it does not seed it again and the editor starts
    // without a record.
    TypeEditor editor(open(databases::driveSchema()));
    EXPECT_EQ(editor.current(), nullptr);
    EXPECT_TRUE(editor.locked());
    EXPECT_EQ(editor.boxText(1), "");
    // With no record there is nothing to store, and that counts as success; Copy and Delete, which
    // need a record, report failure.
    EXPECT_TRUE(editor.commitNumber(1, "5"));
    EXPECT_FALSE(editor.Copy());
    EXPECT_FALSE(editor.Delete());
    EXPECT_TRUE(drives->records().empty());
    ASSERT_TRUE(editor.New());
    EXPECT_EQ(editor.current()->type, "New1");
    EXPECT_EQ(editor.boxText(1), "") << "New writes no number";
}

} // namespace
} // namespace korvane::test
