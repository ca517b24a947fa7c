#pragma once
// What the options dialog does with its values, apart from the widgets: the
// rows of text boxes with their bounds, formats and defaults, and the resize
// of the SDO error list.

#include "shell/core/neighbour_services.h"

#include <QString>

#include <array>

namespace korvane::shell {

struct OptionRow {
    double low;
    double high;
    int decimals;            // 3 for "0.000", 0 for "0"
    bool leadingNumber;      // read the number at the start of the text
    double defaultValue;
};

// Rows 1 to 7 of the dialog (index 0 is the viewer path, not validated).
const OptionRow& optionRow(int row);
inline constexpr int kOptionRowCount = 8;
inline const QString kDefaultViewer = QStringLiteral("NotePad");

// The text as the row shows it: converted, clamped and formatted.
QString validateOptionText(int row, const QString& text);
QString formatOptionValue(int row, double value);
// The value OK takes from the row's text.
double optionValue(int row, const QString& text);

// A new capacity has the list keep its newest entries that fit; the same
// capacity leaves it untouched.
void ResizeErrorList(SdoErrorServices& list, std::int32_t newCapacity, std::int32_t& lastListSize);

} // namespace korvane::shell
