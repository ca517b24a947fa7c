/*
 * Looks up record message definitions by selection, index or identifier, converts display codes to
 * texts and back, and brings freshly read definitions into range. The lookups return pointers into
 * the caller's vectors, so a pointer dies when its vector reallocates. Failed lookups come back as
 * null or -1, while unknown codes and texts fall back to entry 0.
 */
#include "recorder/message_definitions.h"

#include "shell/core/quoted_text.h"
#include "shell/core/shared_procedures.h"

namespace korvane::recorder {

const RecMsgDef* currentDefinition(const RecMsgDefinitions& d)
{
    // The sign is tested before the cast, since a negative Selection would turn into a huge
    // unsigned value. An empty list with the default Selection 0 also ends here.
    if (d.Selection < 0 || static_cast<std::size_t>(d.Selection) >= d.RecMsgDefs.size())
        return nullptr;
    return &d.RecMsgDefs[static_cast<std::size_t>(d.Selection)];
}

RecMsgDef* currentDefinitionForEdit(RecMsgDefinitions& d)
{
    // Casting const away is legal because d itself is not const here; the range rule stays in one
    // function.
    return const_cast<RecMsgDef*>(currentDefinition(d));
}

const RecMsgValue* valueAt(const RecMsgDef* definition, std::int32_t index)
{
    if (!definition || index < 0 || static_cast<std::size_t>(index) >= definition->Values.size())
        return nullptr;
    return &definition->Values[static_cast<std::size_t>(index)];
}

std::int32_t GetRecMsgDefIDIndex(const RecMsgDefinitions& definitions, std::int32_t id)
{
    const RecMsgDefList& defs = definitions.RecMsgDefs;
    // Runs backwards so that the last of several equal identifiers wins. The decrement sits in the
    // test because i is unsigned: with three entries it visits 2, 1, 0 and then stops.
    for (std::size_t i = defs.size(); i-- > 0;)
        if (defs[i].ID == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

namespace {

// A text's position in its array is its code, so reordering these arrays changes the meaning of
// stored codes.
const QString viewAsTexts[] = {QStringLiteral("unsigned"), QStringLiteral("signed")};
const QString graphModeTexts[] = {QStringLiteral("off"), QStringLiteral("100%"), QStringLiteral("\u00b1100%")};

template <std::size_t N>
std::int16_t codeOf(const QString& text, const QString (&texts)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i] == text)
            return static_cast<std::int16_t>(i);
    return 0;
}

template <std::size_t N>
QString textOf(std::int32_t code, const QString (&texts)[N])
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? texts[code] : texts[0];
}

} // namespace

std::int16_t GetViewAsCode(const QString& text) { return codeOf(text, viewAsTexts); }
QString GetViewAsCode(std::int32_t code) { return textOf(code, viewAsTexts); }
std::int16_t GetGrSignCode(const QString& text) { return codeOf(text, graphModeTexts); }
QString GetGrSignCode(std::int32_t code) { return textOf(code, graphModeTexts); }

QString cutText(const QString& text)
{
    return shell::TextStart(text, kMaxTextLength);
}

void CheckMsgDefinitions(RecMsgDefList& defs)
{
    using shell::Clamp;
    for (RecMsgDef& def : defs) {
        // A negative identifier goes to the top of the range; Clamp alone would make it 0, so -5
        // becomes 0x1FFFFFFF.
        if (def.ID < 0)
            def.ID = kMaxMessageId;
        def.ID = Clamp(def.ID, 0, kMaxMessageId);
        def.Name = cutText(def.Name);
        for (RecMsgValue& v : def.Values) {
            v.Name = cutText(v.Name);
            v.Unit = cutText(v.Unit);
            // Each bit is limited separately, so FirstBit may still exceed LastBit afterwards;
            // DecodeRecVariable gives 0 for such a field.
            v.FirstBit = Clamp<std::uint8_t>(v.FirstBit, 0, 63);
            v.LastBit = Clamp<std::uint8_t>(v.LastBit, 0, 63);
            v.Signed = Clamp<std::uint8_t>(v.Signed, 0, 1);
            v.GraphMode = Clamp(v.GraphMode, 0, 2);
        }
    }
}

} // namespace korvane::recorder
