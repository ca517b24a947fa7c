#pragma once
// How the windows decide that a workspace field differs from the same field
// of the device image, and the colour codes they paint with. A compared value
// is nothing, a number or a text: nothing equals 0 and the empty text, a
// number never equals a text, and texts compare case by case.

#include <cstdint>
#include <concepts>
#include <variant>

#include <QString>
#include <QVariant>

namespace korvane::shell {

// 32-bit colour codes: 0x00BBGGRR for a colour, 0x800000nn for system colour nn.
using ColorCode = std::uint32_t;
inline constexpr ColorCode WindowBackgroundColor = 0x80000005;
inline constexpr ColorCode ButtonFaceColor = 0x8000000F;
inline constexpr ColorCode ButtonTextColor = 0x80000012;
// A workspace value that differs from the device's (light orange).
inline constexpr ColorCode DiffColor = 0x0080C0FF;
// A COB-ID part that differs from the device's (light blue).
inline constexpr ColorCode CobIdDiffColor = 0x00FFC0A0;

class CompareValue {
public:
    CompareValue() = default;   // nothing
    template <class N>
        requires(std::integral<N> || std::floating_point<N>)
    CompareValue(N number) : value_(static_cast<double>(number)) {}
    CompareValue(const QString& text) : value_(text) {}
    // An invalid or null variant is nothing, a string a text, anything that
    // converts to a number a number; whatever else is left is nothing.
    static CompareValue fromVariant(const QVariant& value);

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool operator==(const CompareValue& other) const;

private:
    std::variant<std::monostate, double, QString> value_;
};

// DiffColor while online and the two values differ, else the window background.
ColorCode GetCompareColor(bool online, const CompareValue& workspace, const CompareValue& device);

} // namespace korvane::shell
