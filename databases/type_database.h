#pragma once
// One type table (table VOK) in an SQLite file through Qt SQL. Records keep
// their stored order, new ones last. A type name is looked up as the editors
// compare names: the first record whose Type equals it with Qt's case folding
// (which, unlike SQLite's NOCASE, also folds letters beyond ASCII), the name
// always passed as a bound value. Protected records (modify = 0) are never
// written: every update and delete names modify <> 0 in its condition.

#include "databases/type_schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace korvane::databases {

struct TypeRecord {
    qint64 id = 0;   // the row's place in the stored order
    QString type;
    std::vector<std::optional<double>> numbers;   // in the schema's order; empty = Null
    QString description;
    bool modify = true;   // false: a protected record

    std::optional<double> number(const TypeSchema& schema, const QString& field) const;
};

class TypeDatabase {
public:
    TypeDatabase(const TypeSchema& schema, QString file);
    ~TypeDatabase();
    TypeDatabase(const TypeDatabase&) = delete;
    TypeDatabase& operator=(const TypeDatabase&) = delete;

    const TypeSchema& schema() const { return schema_; }
    const QString& file() const { return file_; }

    // Opens the file; a missing file or table is created and gets the
    // protected records a new user needs. False when the file cannot be used
    // (also when its table lacks a field); lastError() says why.
    bool open();
    bool isOpen() const;
    void close();
    const QString& lastError() const { return lastError_; }

    std::vector<TypeRecord> records() const;
    std::optional<TypeRecord> record(qint64 id) const;
    std::optional<TypeRecord> find(const QString& type) const;
    bool contains(const QString& type) const { return find(type).has_value(); }

    // A new record, editable (modify = -1), with the values of `values`
    // except its id and modify; returns its id.
    std::optional<qint64> add(const TypeRecord& values);
    // Each refuses protected records.
    bool setNumber(qint64 id, const QString& field, std::optional<double> value);
    bool setType(qint64 id, const QString& type);
    bool setDescription(qint64 id, const QString& description);
    bool remove(qint64 id);

private:
    bool createTable();
    bool checkFields();
    // Runs the statement, with the bound values, on record `id` when it is
    // editable; false unless exactly that record changed.
    bool changeEditable(qint64 id, const QString& statement, const QVariantList& values);
    bool update(qint64 id, const QString& column, const QVariant& value);
    bool fail(const QString& what, const QString& why) const;

    const TypeSchema& schema_;
    QString file_;
    QString connection_;
    mutable QString lastError_;
};

} // namespace korvane::databases
