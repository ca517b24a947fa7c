/*
 * Holds the edits of the time axis and coupling until they are accepted as a whole. edit only
 * stores text; leave has validate parse, limit and reformat it. accept settles all boxes, compares
 * the two axis limits and only then copies the results into values_. The line width is the
 * exception and is stored as soon as it is chosen.
 */
#include "recorder/time_scale_values.h"

#include "monitor/user_value_format.h"
#include "shell/core/shared_procedures.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace korvane::recorder {

TimeScaleEdit::TimeScaleEdit(const TimeScaleValues& handedIn, const RecMsgDef* definition,
                             const std::array<std::int32_t, 4>& variables)
    : values_(handedIn)
    , handedIn_(handedIn)
{
    values_.Changed = false;
    const std::array<double, 5> start{handedIn.Vmin, handedIn.Vmax, handedIn.Vsubdiv, handedIn.CouplePos,
                                      static_cast<double>(handedIn.CoupleDelay)};
    for (int box = BoxMinimum; box <= BoxDelay; ++box) {
        // 17 significant digits identify a double exactly, which matters because validate takes
        // the value back from this text.
        boxes_[index(box)].text = QString::number(start[index(box)], 'g', 17);
        boxes_[index(box)].edited = true;
        validate(box);
    }
    chooseEdge(handedIn.CoupleOn);
    // Traces without a variable are left out, so an entry is not a trace number. With variables on
    // the first and third trace only, entry 1 carries trace 2.
    for (std::int32_t trace = 0; trace < 4; ++trace)
        if (const RecMsgValue* v = valueAt(definition, variables[static_cast<std::size_t>(trace)]))
            choices_.push_back({v->Name, v->Unit, trace});
    if (choices_.empty()) {
        values_.CoupleSel = 0;
        return;
    }
    const auto same = std::find_if(choices_.begin(), choices_.end(),
                                   [&](const CoupleChoice& c) { return c.trace == handedIn.CoupleSel; });
    coupleEntry_ = same == choices_.end() ? 0 : static_cast<int>(same - choices_.begin());
}

void TimeScaleEdit::edit(int box, const QString& text)
{
    boxes_[index(box)].text = text;
    boxes_[index(box)].edited = true;
}

void TimeScaleEdit::leave(int box)
{
    if (boxes_[index(box)].edited)
        validate(box);
}

void TimeScaleEdit::validate(int box)
{
    Box& b = boxes_[index(box)];
    double v = shell::SafeCDbl(b.text);
    switch (box) {
    case BoxMinimum:
        // The limits are the values handed in, not the other box's new text.
        v = std::min(v, handedIn_.Vmax);
        b.text = monitor::FormatUserValue(v, values_.Vform);
        break;
    case BoxMaximum:
        v = std::max(v, handedIn_.Vmin);
        b.text = monitor::FormatUserValue(v, values_.Vform);
        break;
    case BoxSubdivisions:
        v = shell::Clamp(v, 1.0, 50.0);
        b.text = monitor::FormatUserValue(v, values_.Vform);
        break;
    case BoxLevel:
        b.text = shell::FormatNumber(v);
        break;
    case BoxDelay:
        // Held within 32 bits here so that the cast in accept is defined.
        v = std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX));
        b.text = monitor::FormatUserValue(v, QStringLiteral("0"));
        break;
    }
    b.value = v;
    // The value keeps digits the formatted text may drop. Clearing the mark stops a later leave
    // from reading the shortened text back.
    b.edited = false;
}

void TimeScaleEdit::chooseLineWidth(int entry)
{
    // Entries 0 to 3 stand for widths 1 to 4; no selection gives 1.
    values_.DrawLineWidth = static_cast<std::int16_t>(entry < 0 ? 1 : shell::Clamp(entry + 1, 1, 4));
}

void TimeScaleEdit::chooseCouple(int entry)
{
    // With -1 the unit shows as empty brackets and accept leaves CoupleSel as it was.
    coupleEntry_ = entry >= 0 && entry < static_cast<int>(choices_.size()) ? entry : -1;
}

QString TimeScaleEdit::levelUnit() const
{
    if (coupleEntry_ < 0)
        return QStringLiteral("[]");
    return u'[' + choices_[static_cast<std::size_t>(coupleEntry_)].unit + u']';
}

QStringList TimeScaleEdit::edgeTexts()
{
    // The order is that of the CoupleOn numbers, because accept stores the entry unchanged.
    return {QStringLiteral("off"), QStringLiteral("rise"), QStringLiteral("fall")};
}

bool TimeScaleEdit::accept()
{
    for (int box = BoxMinimum; box <= BoxDelay; ++box)
        leave(box);
    // validate compares only with the limits handed in. Starting from 0 to 100, a minimum of 80
    // and a maximum of 50 both pass there and are refused here, before values_ takes any of them.
    if (boxes_[index(BoxMinimum)].value >= boxes_[index(BoxMaximum)].value)
        return false;
    values_.Vmin = boxes_[index(BoxMinimum)].value;
    values_.Vmax = boxes_[index(BoxMaximum)].value;
    values_.Vsubdiv = boxes_[index(BoxSubdivisions)].value;
    values_.CouplePos = boxes_[index(BoxLevel)].value;
    if (coupleEntry_ >= 0)
        values_.CoupleSel = choices_[static_cast<std::size_t>(coupleEntry_)].trace;
    if (edgeEntry_ >= 0)
        values_.CoupleOn = edgeEntry_;
    values_.CoupleDelay = static_cast<std::int32_t>(boxes_[index(BoxDelay)].value);
    values_.Changed = true;
    return true;
}

} // namespace korvane::recorder
