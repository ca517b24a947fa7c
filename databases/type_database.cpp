/*
 * Keeps one table of type records in an SQLite file, over a Qt connection that each object
 * registers under its own name. open() must succeed first: it creates and fills a missing table
 * and checks the fields, and the other operations then look the connection up by that name. Reads
 * build whole records in schema order, while edits of existing rows pass through changeEditable,
 * whose condition spares protected ones. Failures leave their text in lastError_, which open()
 * clears but a later successful call does not.
 */
#include "databases/type_database.h"

#include "databases/seed_records.h"
#include "shell/core/shared_procedures.h"

#include <QFileInfo>
#include <QLocale>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <limits>

namespace korvane::databases {

namespace {

// Column names cannot be bound like values, so they go into the statement text in double quotes. A
// name must not contain a double quote itself.
QString quoted(const QString& column)
{
    return QLatin1Char('"') + column + QLatin1Char('"');
}

QVariant numberValue(std::optional<double> v)
{
    // An empty field is bound as a null that still carries the type double.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

// A stored number read by the rule of every number the program reads. An
// infinity, which SQLite makes of a number beyond a double ("9e999" set by
// hand), is the largest number of its sign, so that the file built from the
// record refuses it as too large; a text that is no number ("nan", "inf")
// is an empty field.
std::optional<double> fieldNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // This has to come before the route through text, where an infinity would end up as an empty
    // field.
    if (v.typeId() == QMetaType::Double && std::isinf(v.toDouble()))
        return std::copysign(std::numeric_limits<double>::max(), v.toDouble());
    // Going through text treats a number stored as text like a REAL one, and the C locale keeps
    // the decimal point independent of the user's settings.
    return shell::LocaleNumber(v.toString(), QLocale::c());
}

QString nextConnectionName()
{
    // Qt registers connections by name, and adding one under a name in use replaces the old one.
    // The atomic counter keeps names distinct even when objects are created in different threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("korvane-types-%1").arg(++counter);
}

} // namespace

std::optional<double> TypeRecord::number(const TypeSchema& schema, const QString& field) const
{
    const int i = schema.numberIndex(field);
    // Also covers a record with fewer numbers than the schema, such as a default-constructed one.
    // The caller cannot tell an unknown field from an empty one.
    if (i < 0 || static_cast<std::size_t>(i) >= numbers.size())
        return std::nullopt;
    return numbers[static_cast<std::size_t>(i)];
}

// Nothing touches the file until open(). The schema is held by reference and must outlive this
// object.
TypeDatabase::TypeDatabase(const TypeSchema& schema, QString file)
    : schema_(schema), file_(std::move(file)), connection_(nextConnectionName())
{
}

TypeDatabase::~TypeDatabase()
{
    close();
}

bool TypeDatabase::fail(const QString& what, const QString& why) const
{
    // Returns false so that callers can record the error and leave in one statement. lastError_ is
    // mutable because const readers report through here too.
    lastError_ = what + QStringLiteral(": ") + why;
    return false;
}

bool TypeDatabase::isOpen() const
{
    // The false argument stops Qt from opening a closed connection during the lookup, which would
    // falsify the answer.
    return QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

void TypeDatabase::close()
{
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        // The handle must be gone before removeDatabase: Qt warns about a connection still in use,
        // and queries on it stop working. Hence the inner block.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool TypeDatabase::open()
{
    close();
    lastError_.clear();
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(file_);
    if (!db.open())
        return fail(file_, db.lastError().text());
    if (!db.tables().contains(QStringLiteral("VOK"), Qt::CaseInsensitive)) {
        if (!createTable()) {
            db.close();
            return false;
        }
    }
    // Runs on every open, so that a table lacking a column is refused here and not at some later
    // query. After the close the connection stays registered, but isOpen() is false; the next
    // open() or the destructor removes it.
    if (!checkFields()) {
        db.close();
        return false;
    }
    return true;
}

bool TypeDatabase::createTable()
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QStringList columns{QStringLiteral("Type TEXT NOT NULL")};
    for (const NumberField& f : schema_.numbers)
        columns << quoted(f.name) + QStringLiteral(" REAL");
    columns << QStringLiteral("Description TEXT") << QStringLiteral("modify INTEGER NOT NULL DEFAULT -1");
    // Table and protected records form one transaction. If any insert fails, the table goes too,
    // and the next open() starts afresh instead of finding a table with records missing.
    if (!db.transaction())
        return fail(file_, db.lastError().text());
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE VOK (%1)").arg(columns.join(QStringLiteral(", "))))) {
        db.rollback();
        return fail(file_, q.lastError().text());
    }
    for (const TypeRecord& seed : seedRecords(schema_)) {
        QStringList names{QStringLiteral("Type")};
        for (const NumberField& f : schema_.numbers)
            names << quoted(f.name);
        names << QStringLiteral("Description") << QStringLiteral("modify");
        // The marks are counted from the schema but the values come from the seed, so both need
        // the same number of fields. Two number fields make five names, five marks and five bound
        // values.
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO VOK (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
        q.addBindValue(seed.type);
        for (std::optional<double> v : seed.numbers)
            q.addBindValue(numberValue(v));
        q.addBindValue(seed.description);
        // Marks the record as protected; the column's default of -1 would leave it editable.
        q.addBindValue(0);
        if (!q.exec()) {
            db.rollback();
            return fail(file_, q.lastError().text());
        }
    }
    if (!db.commit())
        return fail(file_, db.lastError().text());
    return true;
}

bool TypeDatabase::checkFields()
{
    // Only the presence of the names is checked; additional columns and differing column types
    // pass.
    const QSqlRecord columns = QSqlDatabase::database(connection_, false).record(QStringLiteral("VOK"));
    QStringList needed{QStringLiteral("Type")};
    for (const NumberField& f : schema_.numbers)
        needed << f.name;
    needed << QStringLiteral("Description") << QStringLiteral("modify");
    for (const QString& name : needed)
        if (columns.indexOf(name) < 0)
            return fail(file_, QStringLiteral("table VOK has no field %1").arg(name));
    return true;
}

std::vector<TypeRecord> TypeDatabase::records() const
{
    std::vector<TypeRecord> out;
    if (!isOpen())
        return out;
    // The order fixes the positions read below: rowid 0, Type 1, numbers from 2, then Description
    // and modify. With two numbers, the last two are at 4 and 5.
    QStringList columns{QStringLiteral("rowid"), QStringLiteral("Type")};
    for (const NumberField& f : schema_.numbers)
        columns << quoted(f.name);
    columns << QStringLiteral("Description") << QStringLiteral("modify");
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM VOK ORDER BY rowid").arg(columns.join(u',')))) {
        // The caller gets an empty list, just as for an empty table; only lastError_ shows the
        // difference.
        fail(file_, q.lastError().text());
        return out;
    }
    const int count = static_cast<int>(schema_.numbers.size());
    while (q.next()) {
        TypeRecord r;
        r.id = q.value(0).toLongLong();
        r.type = q.value(1).toString();
        for (int i = 0; i < count; ++i)
            r.numbers.push_back(fieldNumber(q.value(2 + i)));
        r.description = q.value(2 + count).toString();
        // Any nonzero value means editable, matching the condition in changeEditable. A null reads
        // as 0 and is protected in both places.
        r.modify = q.value(3 + count).toLongLong() != 0;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<TypeRecord> TypeDatabase::record(qint64 id) const
{
    // The tables hold some dozens of rows: reading them is cheaper than a
    // second column list to keep in step.
    for (TypeRecord& r : records())
        if (r.id == id)
            return std::move(r);
    return std::nullopt;
}

std::optional<TypeRecord> TypeDatabase::find(const QString& type) const
{
    if (!isOpen())
        return std::nullopt;
    // Simple case folding keeps the number of characters, so only names of
    // the same length can match; Qt then decides.
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rowid, Type FROM VOK WHERE length(Type) = length(?) ORDER BY rowid"));
    q.addBindValue(type);
    if (!q.exec()) {
        fail(file_, q.lastError().text());
        return std::nullopt;
    }
    while (q.next()) {
        // Only the id is taken from this row; record() then loads the fields, so they are
        // converted in a single place.
        if (q.value(1).toString().compare(type, Qt::CaseInsensitive) == 0)
            return record(q.value(0).toLongLong());
    }
    return std::nullopt;
}

std::optional<qint64> TypeDatabase::add(const TypeRecord& values)
{
    if (!isOpen()) {
        fail(file_, QStringLiteral("not open"));
        return std::nullopt;
    }
    QStringList names{QStringLiteral("Type")};
    QStringList marks{QStringLiteral("?")};
    // Stops at the shorter of schema and record; columns left out become null. The binding loop
    // below must keep the same limit, or values would land in the wrong columns.
    for (std::size_t i = 0; i < schema_.numbers.size() && i < values.numbers.size(); ++i) {
        names << quoted(schema_.numbers[i].name);
        marks << QStringLiteral("?");
    }
    names << QStringLiteral("Description") << QStringLiteral("modify");
    marks << QStringLiteral("?") << QStringLiteral("-1");
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("INSERT INTO VOK (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
    q.addBindValue(values.type);
    for (std::size_t i = 0; i < schema_.numbers.size() && i < values.numbers.size(); ++i)
        q.addBindValue(numberValue(values.numbers[i]));
    q.addBindValue(values.description);
    if (!q.exec()) {
        fail(file_, q.lastError().text());
        return std::nullopt;
    }
    // This is the row's rowid, the same id that records() reports and the edit methods expect.
    return q.lastInsertId().toLongLong();
}

bool TypeDatabase::changeEditable(qint64 id, const QString& statement, const QVariantList& values)
{
    if (!isOpen())
        return fail(file_, QStringLiteral("not open"));
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // The statement must come without a WHERE of its own. Marks are filled by position, so the id
    // is bound after the values.
    q.prepare(statement + QStringLiteral(" WHERE rowid = ? AND modify <> 0"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.addBindValue(id);
    if (!q.exec())
        return fail(file_, q.lastError().text());
    // A protected or deleted row is no SQL error: the statement succeeds and changes nothing, so
    // only the row count tells.
    if (q.numRowsAffected() != 1)
        return fail(file_, QStringLiteral("record %1 is protected or gone").arg(id));
    return true;
}

bool TypeDatabase::update(qint64 id, const QString& column, const QVariant& value)
{
    // The column becomes part of the statement text, so callers pass fixed names or, from
    // setNumber, one found in the schema.
    return changeEditable(id, QStringLiteral("UPDATE VOK SET %1 = ?").arg(quoted(column)), {value});
}

bool TypeDatabase::setNumber(qint64 id, const QString& field, std::optional<double> value)
{
    const NumberField* f = schema_.number(field);
    if (!f)
        return fail(file_, QStringLiteral("table VOK has no field %1").arg(field));
    return update(id, f->name, numberValue(value));
}

bool TypeDatabase::setType(qint64 id, const QString& type)
{
    // Neither this nor the created table forbids a name already in use; find() then returns the
    // row with the lower rowid.
    return update(id, QStringLiteral("Type"), type);
}

bool TypeDatabase::setDescription(qint64 id, const QString& description)
{
    return update(id, QStringLiteral("Description"), description);
}

bool TypeDatabase::remove(qint64 id)
{
    return changeEditable(id, QStringLiteral("DELETE FROM VOK"), {});
}

} // namespace korvane::databases
