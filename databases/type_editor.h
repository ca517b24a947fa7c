#pragma once
// What the motor and drive editors do, without their windows: the current
// record of the table, the text of each box, leaving an edited box, the type
// name rules, New, Copy, Delete and taking a type. A box whose text still
// shows the stored value writes nothing (focusing a box never rewrites a
// field), and protected records are never written.

#include "databases/type_database.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace korvane::databases {

class TypeEditor {
public:
    // The first record is current.
    explicit TypeEditor(TypeDatabase& db);

    TypeDatabase& database() { return db_; }
    const TypeSchema& schema() const { return db_.schema(); }

    // The records in stored order, as the type list shows them.
    const std::vector<TypeRecord>& records() const { return records_; }
    QStringList typeNames() const;
    // nullptr when the table is empty.
    const TypeRecord* current() const;
    int currentIndex() const { return current_; }

    // Re-reads the table; the current record stays current while it exists,
    // else the first one is.
    void reload();
    // The first record of that name (letter case ignored) becomes current;
    // false, with the current record kept, when there is none.
    bool moveTo(const QString& type);
    void moveToIndex(int index);

    // The current record is protected (or there is none): its boxes are
    // locked and it cannot be deleted.
    bool locked() const;
    // The text a box shows for the current record: the type name, a number
    // with the box's decimals (empty for Null; one with more digits than a
    // double holds, as a stored infinity, in short exponent form), or the
    // description.
    QString boxText(int box) const;

    // Leaving a number box: an empty text stores Null, anything else the
    // number read from it (0 when it is none). False when a write failed.
    bool commitNumber(int box, const QString& text);
    // Leaving the description box: the filtered text is stored.
    bool commitDescription(const QString& text);

    enum class NameChange {
        Renamed,    // the current record has the new name
        Existing,   // a record of that name became current, nothing renamed
        Empty,      // nothing stored; the type box wants the focus back
        Refused,    // protected record, or the write failed
    };
    // Leaving the type box with the filtered text.
    NameChange commitType(const QString& text);

    // "&New": New<n> with the smallest free n, editable, current.
    bool New();
    // "&Copy": <type><n> with the smallest free n, the current record's values,
    // editable (also the copy of a protected record), current.
    bool Copy();
    // "&Delete": asks first; on Yes the current record goes and the first
    // becomes current. False when nothing was deleted.
    bool Delete();
    // "&Set New ...": whether the current record may be taken for the
    // connected module (deviceProfile 100 drives synchronous motors only, 101
    // asynchronous ones); a refusal shows its message.
    bool Take(std::int32_t deviceProfile) const;

    const QString& lastError() const { return lastError_; }

private:
    bool written(bool ok);
    void makeCurrent(qint64 id);
    // Adds an editable record with these values and makes it current.
    bool addCurrent(const TypeRecord& values);

    TypeDatabase& db_;
    std::vector<TypeRecord> records_;
    int current_ = -1;
    QString lastError_;
};

} // namespace korvane::databases
