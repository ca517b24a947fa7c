#pragma once
// The rules for the texts of the type editors: the character filter of the
// type and description boxes, and the free names that New and Copy give.

#include <QString>

namespace korvane::databases {

class TypeDatabase;

// Keeps, in their order, A-Z, a-z, 0-9, the blank, backspace and
// _ - . : / + , ; ! $ £ * ü ö ä Ä Ö Ü ? \ = < > °; drops every other character
// (the apostrophe, the double quote, line breaks, other accented letters).
QString FilterTypeText(const QString& text);

// base followed by the smallest n = 1, 2, ... for which the table holds no
// record of that name (letter case ignored).
QString FreeTypeName(const TypeDatabase& db, const QString& base);

} // namespace korvane::databases
