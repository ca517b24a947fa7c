/*
 * Checks a type table from both sides: through TypeDatabase, and through plain second connections
 * that read or alter the same SQLite file. The fixture keeps one table object per kind, so open()
 * on the same schema replaces the earlier object, and a reference to it must not be used
 * afterwards. The extra connections live in inner blocks, because Qt wants the handles and queries
 * of a connection gone before removeDatabase() drops its name.
 */
#include "table_fixture.h"

#include "databases/seed_records.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace korvane::test {
namespace {

using databases::TypeDatabase;
using databases::TypeRecord;
using databases::TypeSchema;

// The columns of table VOK as a plain second connection sees them.
QStringList columnsOf(const QString& file)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        // With no table of that name the record is empty, so the caller compares with an empty
        // list and fails there.
        const QSqlRecord r = db.record(QStringLiteral("VOK"));
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return names;
}

class TypeDatabaseTest : public TypeTableTest {};

TEST_F(TypeDatabaseTest, MissingFilesAreCreatedWithTheFieldsAndProtectedSeeds)
{
    for (const TypeSchema* schema : {&databases::motorSchema(), &databases::driveSchema()}) {
        TypeDatabase& db = open(*schema);
        // The file must keep the schema's order: for the drives Type, I_nom, I_max, Description,
        // modify.
        QStringList expected{"Type"};
        for (const auto& f : schema->numbers)
            expected << f.name;
        expected << "Description" << "modify";
        EXPECT_EQ(columnsOf(db.file()), expected);

        const std::vector<TypeRecord> seeds = databases::seedRecords(*schema);
        const std::vector<TypeRecord> rows = db.records();
        // The loop below reads both lists by one index, so unequal sizes stop here; an empty table
        // would pass without a comparison.
        ASSERT_EQ(rows.size(), seeds.size());
        ASSERT_FALSE(rows.empty());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].type, seeds[i].type) << "stored order";
            EXPECT_EQ(rows[i].numbers, seeds[i].numbers) << rows[i].type.toStdString();
            EXPECT_EQ(rows[i].description, seeds[i].description);
            EXPECT_FALSE(rows[i].modify);
        }
    }
    // The motor seeds hold both kinds of motor, so either module type has one to take.
    const auto& motorsSeeded = databases::seedRecords(databases::motorSchema());
    // A filled Pfoc_s tells the two kinds apart, so one seed must have it and another must lack
    // it.
    EXPECT_TRUE(std::any_of(motorsSeeded.begin(), motorsSeeded.end(),
                            [](const TypeRecord& r) { return r.number(databases::motorSchema(), "Pfoc_s"); }));
    EXPECT_TRUE(std::any_of(motorsSeeded.begin(), motorsSeeded.end(),
                            [](const TypeRecord& r) { return !r.number(databases::motorSchema(), "Pfoc_s"); }));
}

TEST_F(TypeDatabaseTest, ReopeningKeepsEditsAndNewRowsStayLast)
{
    TypeDatabase& db = driveTable();
    const std::size_t seeded = db.records().size();
    TypeRecord a;
    a.type = "D-A";
    a.numbers = {1.5, std::nullopt};
    const auto idA = db.add(a);
    ASSERT_TRUE(idA);
    TypeRecord b;
    b.type = "D-B";
    ASSERT_TRUE(db.add(b));
    // Leaves a gap before D-B. D-C, added next, must go behind D-B and not into the gap.
    ASSERT_TRUE(db.remove(*idA));
    TypeRecord c;
    c.type = "D-C";
    ASSERT_TRUE(db.add(c));

    // Replaces the object in the drives slot, so db refers to a destroyed table from here on and
    // the checks go through drives.
    open(databases::driveSchema());   // a second opening neither seeds again nor reorders
    const auto rows = drives->records();
    ASSERT_EQ(rows.size(), seeded + 2);
    EXPECT_EQ(rows[seeded].type, "D-B");
    EXPECT_EQ(rows[seeded + 1].type, "D-C");
    EXPECT_TRUE(rows[seeded + 1].modify);
    // D-C was added with an empty list of numbers, which reads back as Null in both fields.
    EXPECT_EQ(rows[seeded + 1].numbers, (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
}

TEST_F(TypeDatabaseTest, ProtectedRecordsAreNeverWritten)
{
    TypeDatabase& db = motorTable();
    const TypeRecord before = *db.find("MT-1500");
    EXPECT_FALSE(db.setNumber(before.id, "kt", 9.0));
    EXPECT_FALSE(db.setNumber(before.id, "Pfoc_s", std::nullopt));
    EXPECT_FALSE(db.setType(before.id, "Renamed"));
    EXPECT_FALSE(db.setDescription(before.id, "changed"));
    EXPECT_FALSE(db.remove(before.id));
    EXPECT_FALSE(db.lastError().isEmpty());
    const TypeRecord after = *db.find("MT-1500");
    EXPECT_EQ(after.numbers, before.numbers);
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.description, before.description);
}

TEST_F(TypeDatabaseTest, LookupsFoldCaseAsQtDoesAndTakeNamesAsValues)
{
    TypeDatabase& db = motorTable();
    for (const char* name : {"Wärme-Ö", "O'Brien 3", "Ünder", "plain"}) {
        TypeRecord r;
        r.type = QString::fromUtf8(name);
        ASSERT_TRUE(db.add(r)) << db.lastError().toStdString();
    }
    struct Case {
        const char* asked;
        const char* found;   // nullptr: no record
    };
    // Put into the statement text, the quoted cases would act as conditions or commands; as values
    // they are names that no record has. MT-150 shows that the start of a name is no match.
    const Case cases[] = {
        {"mt-1500", "MT-1500"},
        {"WÄRME-ö", "Wärme-Ö"},   // beyond ASCII, where NOCASE would not match
        {"üNDER", "Ünder"},
        {"o'brien 3", "O'Brien 3"},
        {"PLAIN", "plain"},
        {"x' OR '1'='1", nullptr},
        {"plain'; DROP TABLE VOK; --", nullptr},
        {"MT-150", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto r = db.find(QString::fromUtf8(c.asked));
        if (c.found) {
            ASSERT_TRUE(r.has_value()) << c.asked;
            EXPECT_EQ(r->type, QString::fromUtf8(c.found));
        } else {
            EXPECT_FALSE(r.has_value()) << c.asked;
        }
    }
    // The four names added above and nothing else: the lookups changed no row, and the table
    // outlived the DROP text.
    EXPECT_EQ(db.records().size(), databases::seedRecords(databases::motorSchema()).size() + 4);
}

TEST_F(TypeDatabaseTest, TheFirstOfTwoEqualNamesCounts)
{
    TypeDatabase& db = driveTable();
    TypeRecord upper;
    upper.type = "DUP";
    upper.numbers = {1.0, 1.0};
    TypeRecord lower;
    lower.type = "dup";
    lower.numbers = {2.0, 2.0};
    // add() takes both names although they differ in case alone. Asked for Dup, which is neither
    // spelling, find() gives the row stored first, with 1.0.
    ASSERT_TRUE(db.add(upper));
    ASSERT_TRUE(db.add(lower));
    EXPECT_EQ(db.find("Dup")->numbers[0], 1.0);
}

// What another program may leave in a number column: text that is no number
// ("nan", "inf") is an empty field; a number beyond any double, which SQLite
// keeps as an infinity, is the largest of its sign, too large for every file.
TEST_F(TypeDatabaseTest, StoredNumbersAreReadAsNumbersOrNone)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Stays open through the loop, so each read has to see what another connection has just
    // written to the file.
    TypeDatabase& drives = driveTable();
    struct Case {
        const char* sql;   // the value as SQLite is given it
        std::optional<double> read;
    };
    // 1e300 still fits a double and comes back unchanged; 9e999 does not and comes back as about
    // 1.8e308. Text that spells a number, such as '7', counts as one.
    const Case cases[] = {
        {"2.5", 2.5},          {"'7'", 7.0},        {"-3", -3.0},        {"NULL", std::nullopt},
        {"'nan'", std::nullopt}, {"'NaN'", std::nullopt}, {"'inf'", std::nullopt}, {"'-Infinity'", std::nullopt},
        {"9e999", kLargest},   {"-9e999", -kLargest}, {"'abc'", std::nullopt}, {"1e300", 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(tablePath(databases::driveSchema()));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The value goes in as SQL source and is not bound, so that 'nan' arrives as text,
            // NULL as Null and 9e999 as a number SQLite parses itself.
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE VOK SET I_max = %1 WHERE Type = 'NX-5'").arg(c.sql)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        EXPECT_EQ(stored(drives, "NX-5", "I_max"), c.read);
    }
}

TEST_F(TypeDatabaseTest, ATableWithoutAFieldIsRefusedWithItsName)
{
    const QString file = tablePath(databases::driveSchema());
    // SQLite creates a file but not its folder, and this test has opened no table yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE VOK (Type TEXT, I_nom REAL, Description TEXT, modify INTEGER)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    TypeDatabase db(databases::driveSchema(), file);
    EXPECT_FALSE(db.open());
    EXPECT_TRUE(db.lastError().contains("I_max")) << db.lastError().toStdString();
    // After a refused open the reads answer with nothing, even for NX-5, a name among the seeds.
    EXPECT_TRUE(db.records().empty());
    EXPECT_FALSE(db.find("NX-5").has_value());
}

} // namespace
} // namespace korvane::test
