/*
 * Works the motor and drive type windows as a user would and compares what the boxes show with
 * what the databases hold. The fixture opens the databases under the test environment's folder and
 * closes them again after the test. A handler queued on the scripted user interface runs while the
 * dialog is open; it clicks buttons, chooses types and fills boxes, and leaving a box is what
 * stores its text. The pickers are run through PickMotorType and PickDriveType, which report
 * whether a type was taken and pass it back in the caller's string.
 */
#include "table_changes.h"

#include "databases/type_databases.h"
#include "databases/windows/type_window.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace korvane::test {
namespace {

using databases::DriveFrm;
using databases::MotorFrm;
using databases::TypeFrm;

class TypeWindowTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(databases::openTypeDatabases(QString::fromStdString((env.root() / "data").string())));
        // The shared state outlives a test, and the picker test leaves 101 here, which would
        // refuse motors such as MT-3000 in a later one.
        shell::shared().DeviceProfile = 0;
    }
    void TearDown() override { databases::closeTypeDatabases(); }

    // Types a text into a box and leaves it, as the user does.
    static void typeAndLeave(QWidget* box, const QString& text)
    {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(box, &in);
        // setText and setPlainText work on read-only boxes too, so on a locked record the text
        // does change, and the handling of the lost focus has to put the old one back. A widget of
        // another kind would end in a null pointer.
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->setText(text);
        else
            qobject_cast<QPlainTextEdit*>(box)->setPlainText(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    static int box(databases::TypeDatabase& db, const char* field) { return db.schema().number(field)->box; }
    static void choose(TypeFrm& window, const QString& type)
    {
        // findText matches the whole text with its letter case. The combo box signals a change
        // only when the entry differs from the current one, and a failed ASSERT leaves this helper
        // but not the calling test.
        const int entry = window.DBCbo()->findText(type);
        ASSERT_GE(entry, 0) << type.toStdString();
        window.DBCbo()->setCurrentIndex(entry);
    }
    // A window shown as the picker shows it; the handler runs while it is open.
    template <typename Frm>
    void withWindow(const QString& type, const std::function<void(TypeFrm&)>& handler)
    {
        Frm window(shell::model(), shell::shared());
        window.Type = type;
        // The answer must be in place before execDialog. It holds references to the local window
        // and the handler, which both outlive that call.
        ui.answerDialog([&](QDialog&) { handler(window); });
        shell::ui().execDialog(window);
    }

    shell::ScriptedUi ui;
};

TEST_F(TypeWindowTest, LeavingANumberBoxStoresTheNumberAndShowsItWithTheBoxDecimals)
{
    struct Case {
        databases::TypeKind kind;
        const char* field;
        const char* typed;
        std::optional<double> stored;
        const char* shown;
    };
    // The box rounds but the record does not: 12.345 is shown as 12.3 and stored in full. An empty
    // box is stored as no value, while a text that is no number is stored as 0.
    const Case cases[] = {
        {databases::TypeKind::Motor, "n_nom", "1500.4", 1500.4, "1500"},
        {databases::TypeKind::Motor, "kt", "", std::nullopt, ""},
        {databases::TypeKind::Motor, "M_max", "abc", 0.0, "0.0"},
        {databases::TypeKind::Motor, "P_cont", "2.5", 2.5, "2.500"},
        {databases::TypeKind::Drive, "I_max", "12.345", 12.345, "12.3"},
        {databases::TypeKind::Drive, "I_nom", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        databases::TypeDatabase& db = databases::typeDatabase(c.kind);
        auto run = [&](TypeFrm& window) {
            window.Btn(0)->click();   // New: an editable record
            // New picks the name itself. It is needed to find the record, which must hold the
            // typed number as soon as the box is left, with the window still open.
            const QString name = window.Txt(0)->text();
            typeAndLeave(window.Txt(box(db, c.field)), c.typed);
            EXPECT_EQ(window.Txt(box(db, c.field))->text(), c.shown) << c.field;
            EXPECT_EQ(db.find(name)->number(db.schema(), c.field), c.stored) << c.field << " " << c.typed;
        };
        if (c.kind == databases::TypeKind::Motor)
            withWindow<MotorFrm>({}, run);
        else
            withWindow<DriveFrm>({}, run);
    }
}

TEST_F(TypeWindowTest, AProtectedRecordIsLockedAndKeepsItsValues)
{
    databases::TypeDatabase& db = databases::motorDatabase();
    const auto before = db.find("MT-1500");
    ASSERT_TRUE(before && !before->modify);
    withWindow<MotorFrm>("mt-1500", [&](TypeFrm& window) {
        EXPECT_EQ(window.Txt(0)->text(), "MT-1500") << "the caller's type is shown, letter case ignored";
        EXPECT_EQ(window.DBCbo()->currentText(), "MT-1500");
        for (int b = 0; b < db.schema().boxCount; ++b) {
            // The description has a box of its own kind, reached through DescriptionTxt and
            // checked after the loop.
            if (b != db.schema().descriptionBox) {
                EXPECT_TRUE(window.Txt(b)->isReadOnly()) << b;
            }
        }
        EXPECT_TRUE(window.DescriptionTxt()->isReadOnly());
        EXPECT_FALSE(window.Btn(1)->isEnabled()) << "Delete";
        typeAndLeave(window.Txt(0), "Renamed");
        typeAndLeave(window.Txt(box(db, "n_nom")), "99");
        EXPECT_EQ(window.Txt(0)->text(), "MT-1500");

        choose(window, "AM-2200");
        // Copying appends a 1 to the name, hence AM-22001, and the window moves to the new record.
        window.Btn(2)->click();   // Copy: editable
        EXPECT_EQ(window.Txt(0)->text(), "AM-22001");
        EXPECT_FALSE(window.Txt(0)->isReadOnly());
        EXPECT_TRUE(window.Btn(1)->isEnabled());
    });
    const auto after = db.find("MT-1500");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->numbers, before->numbers);
    EXPECT_FALSE(db.contains("Renamed"));
}

TEST_F(TypeWindowTest, CopyAndRenameThroughTheWindow)
{
    databases::TypeDatabase& db = databases::motorDatabase();
    withWindow<MotorFrm>({}, [&](TypeFrm& window) {
        window.Btn(0)->click();
        typeAndLeave(window.Txt(0), "M'X#");   // the filter leaves MX
        EXPECT_EQ(window.Txt(0)->text(), "MX");
        typeAndLeave(window.Txt(box(db, "kt")), "0.75");
        typeAndLeave(window.DescriptionTxt(), "first\nline");
        window.Btn(2)->click();   // MX1
        choose(window, "MX");
        window.Btn(2)->click();   // MX2: MX1 is taken
        // The answer is queued before the Delete click that asks the question; No keeps MX2, which
        // stays selected.
        ui.answerMessage(shell::MsgResult::No);
        window.Btn(1)->click();
        EXPECT_EQ(window.Txt(0)->text(), "MX2");
        EXPECT_GE(window.DBCbo()->findText("MX1"), 0);
        EXPECT_EQ(window.DBCbo()->currentText(), "MX2");

        typeAndLeave(window.Txt(0), "mx");   // an existing name: the window moves there
        EXPECT_EQ(window.Txt(0)->text(), "MX");
        // An emptied name box stays empty but renames nothing: MX is still found under its name
        // below.
        typeAndLeave(window.Txt(0), "");
        EXPECT_EQ(window.Txt(0)->text(), "");
    });
    // The copies were made after kt and the description had been stored, so all three records
    // carry them; the line break was taken out of the description.
    for (const char* name : {"MX", "MX1", "MX2"}) {
        const auto r = db.find(name);
        ASSERT_TRUE(r) << name;
        EXPECT_TRUE(r->modify);
        EXPECT_EQ(r->number(db.schema(), "kt"), 0.75) << name;
        EXPECT_EQ(r->description, "firstline") << name;
    }
    // The delete question is the only message: neither the name already taken nor the empty one
    // shows any.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Are you sure to delete the selected Motor from Database!");
}

TEST_F(TypeWindowTest, ThePickerHandsBackTheTakenTypeOrTheCallersOne)
{
    struct Case {
        std::int32_t deviceProfile;
        const char* chosen;   // nullptr: closed with Esc
        bool setNew;
        const char* result;
        int messages;
    };
    // Profile 100 takes MT-3000 and refuses AM-2200, while 101 refuses MT-3000. A refusal shows
    // one message and leaves the caller's MT-1500 with a false result; Esc gives the same result
    // without a message.
    const Case cases[] = {
        {0, "AM-2200", true, "AM-2200", 0},
        {100, "MT-3000", true, "MT-3000", 0},
        {101, "MT-3000", false, "MT-1500", 1},   // synchronous motors refused, the window stays
        {100, "AM-2200", false, "MT-1500", 1},
        {0, nullptr, false, "MT-1500", 0},
    };
    for (const Case& c : cases) {
        ui.clear();
        shell::shared().DeviceProfile = c.deviceProfile;
        QString type = "MT-1500";
        bool stayed = false;
        ui.answerDialog([&](QDialog& dialog) {
            auto& window = static_cast<TypeFrm&>(dialog);
            if (!c.chosen) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &esc);
                return;
            }
            choose(window, c.chosen);
            window.Btn(3)->click();
            // Read inside the handler, while there is still a window to ask. Being visible after
            // the click means that the choice was refused.
            stayed = window.isVisible();
        });
        EXPECT_EQ(databases::PickMotorType(nullptr, type, shell::model(), shell::shared()), c.setNew)
            << c.deviceProfile;
        EXPECT_EQ(type, c.result);
        EXPECT_EQ(stayed, c.chosen && !c.setNew);
        EXPECT_EQ(static_cast<int>(ui.messages().size()), c.messages);
    }

    shell::shared().DeviceProfile = 101;   // no support check for drives
    QString drive;
    ui.answerDialog([&](QDialog& dialog) {
        auto& window = static_cast<TypeFrm&>(dialog);
        EXPECT_EQ(window.objectName(), "DriveFrm");
        EXPECT_EQ(window.windowTitle(), "Drive Data-Base");
        choose(window, "NX-5");
        window.Btn(3)->click();
    });
    EXPECT_TRUE(databases::PickDriveType(nullptr, drive, shell::model(), shell::shared()));
    EXPECT_EQ(drive, "NX-5");
}

// Choosing a type refills every box of the picker; as in every window of the
// program, only the box with the focus shows its text selected.
TEST_F(TypeWindowTest, ChoosingATypeShowsASelectionOnlyInTheBoxWithTheFocus)
{
    struct Case {
        const char* opened;
        const char* chosen;
        bool (*pick)(QWidget*, QString&, const shell::ModelData&, const shell::SharedState&);
    };
    const Case cases[] = {
        {"MT-1500", "AM-2200", databases::PickMotorType},
        {"NX-5", "NX-20", databases::PickDriveType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Counts the boxes compared, so the test also fails if the handler never ran or stopped
        // early at an ASSERT, which ends only the lambda.
        int checked = 0;
        ui.answerDialog([&](QDialog& dialog) {
            auto& window = static_cast<TypeFrm&>(dialog);
            const databases::TypeSchema& schema = window.editor().schema();
            QLineEdit* focused = window.Txt(schema.numbers.at(0).box);
            focused->setFocus();
            // Lets pending focus events arrive. If the box did not have the focus, the selection
            // checks below would prove nothing.
            QCoreApplication::processEvents();
            ASSERT_TRUE(focused->hasFocus());

            choose(window, c.chosen);

            ASSERT_EQ(window.Txt(schema.typeBox)->text(), c.chosen);
            // An empty box would pass the next check, as its selected text is empty too.
            EXPECT_FALSE(focused->text().isEmpty());
            EXPECT_EQ(focused->selectedText(), focused->text()) << "the box with the focus";
            for (int b = 0; b < schema.boxCount; ++b) {
                if (b == schema.descriptionBox || window.Txt(b) == focused)
                    continue;
                EXPECT_FALSE(window.Txt(b)->hasSelectedText()) << "box " << b << ": " << window.Txt(b)->text().toStdString();
                ++checked;
            }
        });
        QString type = c.opened;
        c.pick(nullptr, type, shell::model(), shell::shared());
        EXPECT_GT(checked, 0);
    }
}

// A number beyond any double, which SQLite keeps as an infinity, reads as the
// largest double of its sign: its box shows it short, whatever its decimals.
TEST_F(TypeWindowTest, AStoredInfinityShowsShortInItsBox)
{
    databases::TypeDatabase& db = databases::motorDatabase();
    // Written before the picker opens, so the window has to load the values from the file. M_nom
    // is left alone and shows that an ordinary number keeps its usual form.
    changeBehindTheProgram(db.file(), "UPDATE VOK SET n_nom = 9e999, kt = -9e999 WHERE Type = 'AM-2200'");
    QStringList shown;
    ui.answerDialog([&](QDialog& dialog) {
        auto& window = static_cast<TypeFrm&>(dialog);
        shown << window.Txt(box(db, "n_nom"))->text() << window.Txt(box(db, "kt"))->text()
              << window.Txt(box(db, "M_nom"))->text();
    });
    QString type = "AM-2200";
    databases::PickMotorType(nullptr, type, shell::model(), shell::shared());
    // With fixed decimals the largest double would fill the box with 309 digits before the point;
    // six significant digits keep it short.
    EXPECT_EQ(shown, (QStringList{"1.79769e+308", "-1.79769e+308", "9.5"})) << shown.join(" | ").toStdString();
}

} // namespace
} // namespace korvane::test
