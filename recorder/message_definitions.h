#pragma once
// The record message definitions: which CAN message the recorder records and
// which variables it decodes from the message's data bytes. The recorder's
// state holds one list of them, the current one named by its position.

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane::recorder {

inline constexpr std::int32_t kMaxMessageId = 0x1FFFFFFF;
// The recorder's receive object takes standard identifiers only.
inline constexpr std::int32_t kMaxRecordableId = 0x7FF;
inline constexpr int kMaxTextLength = 80;
// The definition editor keeps at most this many definitions and adds no more
// than this many values to one of them.
inline constexpr std::int32_t kMaxDefinitions = 10000;
inline constexpr std::int32_t kMaxEditorValues = 100;
// A message carries 64 data bits, which hold this many distinct bit fields
// (first bit at or below the last).
inline constexpr std::int32_t kMessageBitFields = 64 * 65 / 2;

enum TriggerEdgeCode : std::int32_t { TriggerEqual = 0, TriggerRise = 1, TriggerFall = 2, TriggerOff = 3 };

struct RecMsgValue {
    QString Name;
    std::uint8_t FirstBit = 0;
    std::uint8_t LastBit = 0;
    std::uint8_t Signed = 0;
    double Factor = 0.0;
    double Offset = 0.0;
    QString Unit;
    double Scale = 0.0;
    std::int32_t GraphMode = 0;   // 0 off, 1 100 %, 2 +-100 %
    std::int32_t TraceNo = 0;     // 1..4, 0 on no trace
    double TriggerLevel = 0.0;
    std::int32_t TriggerEdge = TriggerEqual;

    bool operator==(const RecMsgValue&) const = default;
};

struct RecMsgDef {
    std::int32_t ID = 0;
    QString Name;
    std::vector<RecMsgValue> Values;

    bool operator==(const RecMsgDef&) const = default;
};

using RecMsgDefList = std::vector<RecMsgDef>;

// The recording's definitions and the definition window's public members;
// a new one has no definitions and selects the first.
struct RecMsgDefinitions {
    RecMsgDefList RecMsgDefs;
    RecMsgDefList EditDefs;   // the definition window's working copy
    std::int32_t Selection = 0;
    bool FormChanged = false;
    bool FileInCaption = false;   // a load or save of the editor succeeded once
};

// The definition that Selection names, null when it names none.
const RecMsgDef* currentDefinition(const RecMsgDefinitions& definitions);
RecMsgDef* currentDefinitionForEdit(RecMsgDefinitions& definitions);
// Value `index` of a definition, null when there is none.
const RecMsgValue* valueAt(const RecMsgDef* definition, std::int32_t index);

// Index of the last definition with this identifier, -1 when none has it.
std::int32_t GetRecMsgDefIDIndex(const RecMsgDefinitions& definitions, std::int32_t id);

// Codes of Signed and GraphMode and their display texts, both ways.
std::int16_t GetViewAsCode(const QString& text);
QString GetViewAsCode(std::int32_t code);
std::int16_t GetGrSignCode(const QString& text);
QString GetGrSignCode(std::int32_t code);

// The first kMaxTextLength characters of a name or unit, cut where a
// character ends, so that neither a surrogate pair nor a letter and its
// accents are split.
QString cutText(const QString& text);

// Brings definitions just read into their ranges.
void CheckMsgDefinitions(RecMsgDefList& defs);

} // namespace korvane::recorder
