#pragma once
// Text read from a file and quoted in a message. A file may hold a value of
// any length, a megabyte in one line; quoted whole it would make the message
// box taller than any screen and take seconds to lay out. A message quotes
// only the start of such text.

#include <QString>

namespace korvane::shell {

// How many characters of a file's text a message quotes.
inline constexpr qsizetype QuotedTextLength = 40;

// The first `length` characters of the text, cut where a character ends, so
// that neither a surrogate pair nor a letter and its accents are split.
QString TextStart(const QString& text, qsizetype length);

// The text as a message quotes it: whole when it has at most
// QuotedTextLength characters, else its start followed by "…". Control
// characters (line breaks, tabs) become blanks, so the quote is one line.
QString QuotedText(const QString& text);

} // namespace korvane::shell
