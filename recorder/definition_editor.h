#pragma once
// The definition editor's logic without its window: a private copy of the
// recording's definitions that only Ok writes back, and the identifier list
// over it, sorted by its texts, each entry naming its definition in the copy.

#include "recorder/message_definitions.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::recorder {

class DefinitionEditor {
public:
    struct Entry {
        QString text;         // the identifier as 8 hexadecimal digits, a blank and the name
        std::int32_t index;   // the definition's index in EditDefs
    };

    // fileName is the definition file last chosen (RecMsgDefFrm.FileName).
    DefinitionEditor(RecMsgDefinitions& definitions, QString& fileName);

    // Opening the window: the copy is taken afresh and the recording's
    // current definition is selected when the list has it.
    void open();
    // Ok: the copy becomes the recording's definitions in list order, and the
    // selected one its current definition.
    void commit();

    const std::vector<Entry>& entries() const { return entries_; }
    // List position of the selected entry, -1 when none is.
    int selected() const { return selected_; }
    void select(int position);
    // The definition the selected entry names (EditIndex), -1 when none.
    std::int32_t editIndex() const;
    RecMsgDef* shown();

    // New Msg-ID: false, with a message, when the copy is full.
    bool addDefinition();
    // Del Msg-ID: the selected definition; the entry at its place, or the
    // last one, is selected next.
    void deleteDefinition();
    // The identifier and name boxes when they lose the focus: the shown
    // definition takes the text, and its entry moves to its sorted place.
    void leaveIdentifierBox(const QString& text);
    void leaveNameBox(const QString& text);
    // The boxes' texts for the shown definition, empty when none is shown.
    QString identifierText() const;
    QString nameText() const;

    // The file buttons; results as LoadDefinitionFile and SaveDefinitionFile.
    std::int32_t loadFile(const QString& path);
    std::int32_t saveFile(const QString& path);
    std::int32_t appendToFile(const QString& path);

    QString caption() const;

    // The identifier box's text as an identifier: up to 8 hexadecimal digits
    // read unsigned; bit 31 or anything beyond the largest identifier gives
    // the largest. Empty when the text holds no digit.
    static std::optional<std::int32_t> identifierOf(const QString& text);

private:
    // FillIDComboBox: one entry per definition, the first one selected.
    void fillList();
    void insertEntry(Entry entry);
    void replaceSelectedEntry();

    RecMsgDefinitions& defs_;
    QString& fileName_;
    std::vector<Entry> entries_;
    int selected_ = -1;
};

} // namespace korvane::recorder
