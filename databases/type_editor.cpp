/*
 * Keeps a loaded copy of the table's records with an index to the current one, and lets the
 * editor's boxes read and change that record. Each change goes to the database first and then
 * through written, which reloads the copy, so the boxes show what is stored. The record's id
 * carries the current record across a reload, because indexes may shift. Pointers from current()
 * go into the copy and do not survive a reload.
 */
#include "databases/type_editor.h"

#include "databases/type_name_rules.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"

#include <cmath>
#include <limits>

namespace korvane::databases {

namespace {

// Fixed decimals as the box's mask asks, up to the digits a double holds;
// beyond them (the largest double a stored infinity reads as has 309) six
// significant digits with an exponent, 1.79769e+308.
QString numberText(double value, int decimals)
{
    // digits10 is 15 for a double, so the limit is 1e15: 999999999999999 is still written in fixed
    // form, while 1e15 becomes 1e+15.
    static const double fixedLimit = std::pow(10.0, std::numeric_limits<double>::digits10);
    if (std::abs(value) >= fixedLimit)
        return QString::number(value, 'g');
    return QString::number(value, 'f', decimals);
}

} // namespace

TypeEditor::TypeEditor(TypeDatabase& db) : db_(db)
{
    reload();
    current_ = records_.empty() ? -1 : 0;
}

QStringList TypeEditor::typeNames() const
{
    QStringList names;
    for (const TypeRecord& r : records_)
        names << r.type;
    return names;
}

const TypeRecord* TypeEditor::current() const
{
    return current_ >= 0 && current_ < static_cast<int>(records_.size()) ? &records_[static_cast<std::size_t>(current_)]
                                                                        : nullptr;
}

void TypeEditor::reload()
{
    // The id has to be read before records_ is replaced; 0 stands for no current record.
    const qint64 id = current() ? current()->id : 0;
    records_ = db_.records();
    current_ = records_.empty() ? -1 : 0;
    if (id != 0)
        makeCurrent(id);
}

void TypeEditor::makeCurrent(qint64 id)
{
    // Without a match current_ stays as it was, which gives reload its fallback to the first
    // record.
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].id == id)
            current_ = static_cast<int>(i);
}

bool TypeEditor::moveTo(const QString& type)
{
    // The database is asked, not the loaded copy, so a record added elsewhere since the last
    // reload is found too.
    const std::optional<TypeRecord> found = db_.find(type);
    if (!found)
        return false;
    reload();
    makeCurrent(found->id);
    return true;
}

void TypeEditor::moveToIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(records_.size()))
        current_ = index;
}

bool TypeEditor::locked() const
{
    return !current() || !current()->modify;
}

QString TypeEditor::boxText(int box) const
{
    const TypeRecord* r = current();
    if (!r)
        return {};
    if (box == schema().typeBox)
        return r->type;
    if (box == schema().descriptionBox)
        return r->description;
    const NumberField* field = schema().numberOfBox(box);
    if (!field)
        return {};
    const std::optional<double> v = r->number(schema(), field->name);
    return v ? numberText(*v, field->decimals) : QString();
}

bool TypeEditor::written(bool ok)
{
    if (!ok)
        lastError_ = db_.lastError();
    // Reloaded after a failure too, so that the boxes return to the stored values.
    reload();
    return ok;
}

bool TypeEditor::commitNumber(int box, const QString& text)
{
    const NumberField* field = schema().numberOfBox(box);
    // Comparing the texts protects the digits that are not shown: a stored 1.26 in a box with one
    // decimal reads 1.3, and leaving that box untouched must not store 1.3.
    if (!field || locked() || text == boxText(box))
        return true;
    const QString trimmed = text.trimmed();
    // Null and 0 must stay apart: Take reads a Null Pfoc_s as a synchronous motor.
    const std::optional<double> value =
        trimmed.isEmpty() ? std::nullopt : std::optional<double>(shell::SafeCDbl(trimmed));
    return written(db_.setNumber(current()->id, field->name, value));
}

bool TypeEditor::commitDescription(const QString& text)
{
    const QString filtered = FilterTypeText(text);
    if (locked() || filtered == current()->description)
        return true;
    return written(db_.setDescription(current()->id, filtered));
}

TypeEditor::NameChange TypeEditor::commitType(const QString& text)
{
    if (locked())
        return NameChange::Refused;
    const QString name = FilterTypeText(text);
    if (name.isEmpty())
        return NameChange::Empty;
    // This also catches the current record's own name, in any letter case, so retyping it writes
    // nothing.
    if (moveTo(name))
        return NameChange::Existing;
    return written(db_.setType(current()->id, name)) ? NameChange::Renamed : NameChange::Refused;
}

bool TypeEditor::addCurrent(const TypeRecord& values)
{
    const std::optional<qint64> id = db_.add(values);
    // written reloads the records, and only then can makeCurrent find the new id among them.
    if (!written(id.has_value()))
        return false;
    makeCurrent(*id);
    return true;
}

bool TypeEditor::New()
{
    TypeRecord values;
    values.type = FreeTypeName(db_, QStringLiteral("New"));
    return addCurrent(values);
}

bool TypeEditor::Copy()
{
    const TypeRecord* source = current();
    if (!source)
        return false;
    // The values are copied because addCurrent reloads, after which source no longer points at a
    // valid record. Copying New1 gives New11 while that name is free.
    TypeRecord values = *source;
    values.type = FreeTypeName(db_, source->type);
    return addCurrent(values);
}

bool TypeEditor::Delete()
{
    if (locked())
        return false;
    const QString noun = schema().noun;
    const shell::MsgResult answer =
        shell::showMessage(QStringLiteral("Are you sure to delete the selected %1 from Database!").arg(noun),
                           QStringLiteral("Delete %1").arg(noun), shell::MsgIcon::Information,
                           shell::MsgButtons::YesNo);
    if (answer != shell::MsgResult::Yes)
        return false;
    const bool ok = written(db_.remove(current()->id));
    current_ = records_.empty() ? -1 : 0;
    return ok;
}

bool TypeEditor::Take(std::int32_t deviceProfile) const
{
    const TypeRecord* r = current();
    if (!r)
        return false;
    if (schema().kind != TypeKind::Motor)
        return true;
    // Only Null counts as synchronous; a stored 0 makes the motor asynchronous. Profiles other
    // than 100 and 101 accept both.
    const bool synchronous = !r->number(schema(), QStringLiteral("Pfoc_s")).has_value();
    QString refusal;
    if (synchronous && deviceProfile == 101)
        refusal = QStringLiteral("The connected VOK-Device doesn't support synchronous motors!");
    else if (!synchronous && deviceProfile == 100)
        refusal = QStringLiteral("The connected VOK-Device doesn't support asynchronous motors!");
    if (refusal.isEmpty())
        return true;
    shell::showMessage(refusal, QStringLiteral("Unallowed Motor selection"), shell::MsgIcon::Exclamation);
    return false;
}

} // namespace korvane::databases
