/*
 * Decides whether a workspace value and a device value count as equal and picks the field's colour
 * from that. fromVariant sorts a variant into nothing, number or text, and operator== then
 * compares by the kinds held.
 */
#include "shell/core/compare_value.h"

namespace korvane::shell {

CompareValue CompareValue::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return CompareValue(value.toString());
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (isNumber)
        return CompareValue(number);
    return {};
}

bool CompareValue::operator==(const CompareValue& other) const
{
    if (isEmpty() || other.isEmpty()) {
        // Equality is not transitive here: nothing equals both 0 and the empty text, yet those two
        // differ by the index test below.
        const CompareValue& given = isEmpty() ? other : *this;
        if (given.isEmpty())
            return true;
        if (const double* number = std::get_if<double>(&given.value_))
            return *number == 0.0;
        return std::get<QString>(given.value_).isEmpty();
    }
    if (value_.index() != other.value_.index())
        return false;
    if (const double* number = std::get_if<double>(&value_))
        return *number == std::get<double>(other.value_);
    return std::get<QString>(value_) == std::get<QString>(other.value_);   // case-sensitive
}

ColorCode GetCompareColor(bool online, const CompareValue& workspace, const CompareValue& device)
{
    return online && !(workspace == device) ? DiffColor : WindowBackgroundColor;
}

} // namespace korvane::shell
