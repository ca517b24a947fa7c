/*
 * Edits a copy of the recording's definitions behind a sorted list. Two levels of index work
 * together: selected_ is a position in entries_, and each entry's index points into
 * defs_.EditDefs, which keeps its own order. Edits change EditDefs and set FormChanged, while
 * insertEntry finds an entry's sorted place and selects it. open must run first to take the copy,
 * and commit writes it back to RecMsgDefs.
 */
#include "recorder/definition_editor.h"

#include "recorder/definition_file.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"

#include <algorithm>

namespace korvane::recorder {

namespace {

// The fixed width makes text order follow identifier order: 0x1A0 becomes 000001A0 and sorts
// before 00001000.
QString hexIdentifier(std::int32_t id) { return shell::FormatHex(id, 8, {}, {}, QStringLiteral("0")); }

QString entryText(const RecMsgDef& def) { return hexIdentifier(def.ID) + u' ' + def.Name; }

bool entryBefore(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

} // namespace

DefinitionEditor::DefinitionEditor(RecMsgDefinitions& definitions, QString& fileName)
    : defs_(definitions), fileName_(fileName)
{
}

void DefinitionEditor::open()
{
    defs_.FormChanged = false;
    defs_.EditDefs = defs_.RecMsgDefs;
    fillList();
    // Selection counts in RecMsgDefs; the fresh copy has the same order, so it can be compared
    // with the entries' indices.
    const auto current = std::find_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.index == defs_.Selection; });
    if (current != entries_.end())
        selected_ = static_cast<int>(current - entries_.begin());
}

void DefinitionEditor::commit()
{
    // Definitions are stored in list order, so the list position serves as the new Selection. With
    // entry indices 2, 0, 1 and position 1 selected, EditDefs[0] lands at index 1 and Selection
    // becomes 1.
    RecMsgDefList ordered;
    ordered.reserve(entries_.size());
    for (const Entry& entry : entries_)
        ordered.push_back(defs_.EditDefs[static_cast<std::size_t>(entry.index)]);
    defs_.RecMsgDefs = std::move(ordered);
    if (selected_ >= 0)
        defs_.Selection = selected_;
}

void DefinitionEditor::select(int position)
{
    if (position >= 0 && position < std::ssize(entries_))
        selected_ = position;
}

std::int32_t DefinitionEditor::editIndex() const
{
    return selected_ >= 0 ? entries_[static_cast<std::size_t>(selected_)].index : -1;
}

// The pointer goes into the EditDefs vector and must not be kept once a definition is added or
// deleted or the copy is renewed.
RecMsgDef* DefinitionEditor::shown()
{
    const std::int32_t index = editIndex();
    return index >= 0 ? &defs_.EditDefs[static_cast<std::size_t>(index)] : nullptr;
}

bool DefinitionEditor::addDefinition()
{
    if (std::ssize(defs_.EditDefs) >= kMaxDefinitions) {
        shell::showMessage(QStringLiteral("The maximum number of ID definitions is %1!\rFor a new one, another must be deleted!")
                               .arg(kMaxDefinitions),
                           QStringLiteral("Maximum of elements"), shell::MsgIcon::Critical);
        return false;
    }
    const auto index = static_cast<std::int32_t>(defs_.EditDefs.size());
    defs_.EditDefs.push_back(RecMsgDef{0, QStringLiteral("no name"), {}});
    insertEntry({entryText(defs_.EditDefs.back()), index});
    defs_.FormChanged = true;
    return true;
}

void DefinitionEditor::deleteDefinition()
{
    const std::int32_t index = editIndex();
    if (index < 0)
        return;
    defs_.EditDefs.erase(defs_.EditDefs.begin() + index);
    // Erasing moves the later definitions down by one, and the indices must follow: after deleting
    // index 1 of four, 2 and 3 become 1 and 2.
    for (Entry& entry : entries_)
        if (entry.index > index)
            --entry.index;
    entries_.erase(entries_.begin() + selected_);
    // Deleting position 2 of three entries gives min(2, 1) = 1; deleting the only entry gives
    // min(0, -1) = -1, nothing selected.
    selected_ = std::min(selected_, static_cast<int>(entries_.size()) - 1);
    defs_.FormChanged = true;
}

void DefinitionEditor::leaveIdentifierBox(const QString& text)
{
    RecMsgDef* def = shown();
    if (!def)
        return;
    // Text that does not begin with a hexadecimal digit leaves the old identifier in place.
    if (const std::optional<std::int32_t> id = identifierOf(text))
        def->ID = *id;
    replaceSelectedEntry();
}

void DefinitionEditor::leaveNameBox(const QString& text)
{
    RecMsgDef* def = shown();
    if (!def)
        return;
    def->Name = cutText(text);
    replaceSelectedEntry();
}

QString DefinitionEditor::identifierText() const
{
    const std::int32_t index = editIndex();
    return index >= 0 ? hexIdentifier(defs_.EditDefs[static_cast<std::size_t>(index)].ID) : QString();
}

QString DefinitionEditor::nameText() const
{
    const std::int32_t index = editIndex();
    return index >= 0 ? defs_.EditDefs[static_cast<std::size_t>(index)].Name : QString();
}

std::int32_t DefinitionEditor::loadFile(const QString& path)
{
    const std::int32_t result = LoadDefinitionFile(defs_, path, true, false);
    if (result == DefinitionsRead)
        defs_.FileInCaption = true;
    fileName_ = path;
    fillList();
    return result;
}

std::int32_t DefinitionEditor::saveFile(const QString& path)
{
    const std::int32_t result = SaveDefinitionFile(defs_, path, true, false, false);
    if (result == 0)
        defs_.FileInCaption = true;
    fileName_ = path;
    return result;
}

std::int32_t DefinitionEditor::appendToFile(const QString& path)
{
    const std::int32_t result = SaveDefinitionFile(defs_, path, true, true, false);
    fileName_ = path;
    return result;
}

QString DefinitionEditor::caption() const
{
    const QString caption = QStringLiteral("Record message definition");
    return defs_.FileInCaption ? caption + QStringLiteral(" - ") + shell::FileNameOfPath(fileName_) : caption;
}

// Reading stops at the first character that is no hexadecimal digit: 12G4 gives 0x12, and a
// leading blank gives no identifier. Capping at 2^32 on each turn keeps a text of any length from
// overflowing the 64-bit value.
std::optional<std::int32_t> DefinitionEditor::identifierOf(const QString& text)
{
    std::int64_t value = 0;
    qsizetype digits = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        if (digit < 0)
            break;
        // Anything at or beyond bit 31 ends up as the largest identifier anyway.
        value = std::min<std::int64_t>(value * 16 + digit, std::int64_t{1} << 32);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kMaxMessageId));
}

void DefinitionEditor::fillList()
{
    entries_.clear();
    for (std::size_t i = 0; i < defs_.EditDefs.size(); ++i)
        insertEntry({entryText(defs_.EditDefs[i]), static_cast<std::int32_t>(i)});
    // Set last, because each insertEntry above moved the selection to its own entry.
    selected_ = entries_.empty() ? -1 : 0;
}

void DefinitionEditor::insertEntry(Entry entry)
{
    // upper_bound puts an entry behind those with equal text, so equal entries keep their order of
    // insertion.
    const auto place = std::upper_bound(entries_.begin(), entries_.end(), entry.text,
                                        [](const QString& text, const Entry& e) { return entryBefore(text, e.text); });
    const auto inserted = entries_.insert(place, std::move(entry));
    selected_ = static_cast<int>(inserted - entries_.begin());
}

void DefinitionEditor::replaceSelectedEntry()
{
    // Read before the erase, since editIndex goes through selected_. An entry must be selected
    // here; both callers check that with shown().
    const std::int32_t index = editIndex();
    entries_.erase(entries_.begin() + selected_);
    insertEntry({entryText(defs_.EditDefs[static_cast<std::size_t>(index)]), index});
    defs_.FormChanged = true;
}

} // namespace korvane::recorder
