#include "shell/core/quoted_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace korvane::shell {

namespace {

// Enough characters after the cut to tell whether it falls inside a
// character: a combining sequence is judged by its neighbours only.
constexpr qsizetype BoundaryContext = 16;

} // namespace

QString TextStart(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // Only the neighbourhood of the cut is searched, not the whole text.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.left(length + BoundaryContext));
    characters.setPosition(length);
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    return text.left(std::max<qsizetype>(characters.position(), 0));
}

QString QuotedText(const QString& text)
{
    QString quoted = TextStart(text, QuotedTextLength);
    if (quoted.size() < text.size())
        quoted += QChar(0x2026);   // "…"
    for (QChar& c : quoted)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return quoted;
}

} // namespace korvane::shell
