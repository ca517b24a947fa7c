/*
 * Filters typed text against a fixed set of characters and finds free numbered names by asking the
 * table.
 */
#include "databases/type_name_rules.h"

#include "databases/type_database.h"

namespace korvane::databases {

QString FilterTypeText(const QString& text)
{
    static const QString kept = QString::fromUtf8(" \b_-.:/+,;!$£*üöäÄÖÜ?\\=<>°");
    QString out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so both halves of a surrogate pair are dropped.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool asciiAlnum = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (asciiAlnum || kept.contains(c))
            out += c;
    }
    return out;
}

QString FreeTypeName(const TypeDatabase& db, const QString& base)
{
    // Gaps are filled: with New1 and New3 stored, New2 is returned.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!db.contains(name))
            return name;
    }
}

} // namespace korvane::databases
