#pragma once
// Reading and writing single INI values the way the windows use them: text
// or number chosen by the default's type, numbers with a point as the decimal
// separator whatever the user's locale. Files are UTF-8; a value that is not
// valid UTF-8 (a file written by an older Windows tool) is read as Latin-1.

#include <string>

#include <QString>
#include <QVariant>

namespace korvane::shell {

// A text default gives the stored text (the trimmed default when the file,
// section or key is missing). Any other default gives a double: the number at
// the start of the stored text (0 when it starts with none or is empty), or
// the default when the key is missing.
QVariant ReadIniValue(const QString& section, const QString& key, const QVariant& defaultValue,
                      const QString& file);
// Writes the value's text without leading and trailing blanks; the file and
// the section are created when missing. A failed write is silent, as the
// callers expect; code that must know uses the workspace file or IniDocument.
void WriteIniValue(const QVariant& value, const QString& section, const QString& key,
                   const QString& file);
// Every earlier WriteIniValue is on disk when this returns. Writes go through
// at once, so there is nothing left to complete.
void TouchIniCache();

// The text form of a value in an INI file: a number in decimal with "." and
// no grouping (integers without a point), a text trimmed.
QString iniValueText(const QVariant& value);
QString iniNumberText(double number);
// Without leading and trailing blanks and tabs; line breaks inside stay.
QString trimBlanks(const QString& text);

std::string toIniBytes(const QString& text);
QString fromIniBytes(const std::string& bytes);

} // namespace korvane::shell
