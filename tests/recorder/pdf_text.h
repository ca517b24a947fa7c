#pragma once
// The texts of a PDF file as Qt's PDF printer writes them: each text that
// was drawn in one piece (one BT ... ET block of a page's content), decoded
// glyph by glyph through the ToUnicode map of its font, in the order drawn.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace korvane::test {

namespace pdf_text_detail {

struct PdfObject {
    QByteArray dict;
    QByteArray stream;   // decompressed
};

// The numbered objects, read one after the other; a stream is looked at
// only for its end, so its data cannot pass for an object.
inline QMap<int, PdfObject> pdfObjects(const QByteArray& pdf)
{
    QMap<int, PdfObject> objects;
    static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj\\b"));
    const QString text = QString::fromLatin1(pdf);
    qsizetype at = 0;
    for (QRegularExpressionMatch m = start.match(text, at); m.hasMatch(); m = start.match(text, at)) {
        const qsizetype from = m.capturedEnd();
        const qsizetype streamAt = pdf.indexOf("stream\n", from);
        at = pdf.indexOf("endobj", from);
        if (at < 0)
            break;
        PdfObject object;
        if (streamAt < 0 || streamAt > at) {
            object.dict = pdf.mid(from, at - from);
        } else {
            object.dict = pdf.mid(from, streamAt - from);
            const qsizetype dataEnd = pdf.indexOf("endstream", streamAt + 7);
            if (dataEnd < 0)
                break;
            at = pdf.indexOf("endobj", dataEnd);
            if (at < 0)
                break;
            QByteArray data = pdf.mid(streamAt + 7, dataEnd - streamAt - 7);
            if (object.dict.contains("/FlateDecode")) {
                // qUncompress wants the size ahead of the zlib data; it grows past a small guess.
                data.prepend(QByteArray("\x00\x10\x00\x00", 4));
                data = qUncompress(data);
            }
            object.stream = data;
        }
        objects.insert(m.captured(1).toInt(), object);
    }
    return objects;
}

inline int reference(const QByteArray& dict, const QString& key)
{
    const QRegularExpression ref(u'/' + key + QStringLiteral("\\s+(\\d+) 0 R"));
    const QRegularExpressionMatch m = ref.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString utf16(const QString& hex)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(static_cast<char16_t>(hex.mid(i, 4).toUShort(nullptr, 16)));
    return text;
}

// Glyph code to text, from the bfchar and bfrange entries of a ToUnicode CMap.
inline QHash<int, QString> toUnicode(const QByteArray& cmap)
{
    QHash<int, QString> map;
    const QString text = QString::fromLatin1(cmap);
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression charEntry(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = chars.globalMatch(text); it.hasNext();)
        for (auto e = charEntry.globalMatch(it.next().captured(1)); e.hasNext();) {
            const QRegularExpressionMatch m = e.next();
            map.insert(m.captured(1).toInt(nullptr, 16), utf16(m.captured(2)));
        }
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rangeEntry(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression hexString(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = ranges.globalMatch(text); it.hasNext();)
        for (auto e = rangeEntry.globalMatch(it.next().captured(1)); e.hasNext();) {
            const QRegularExpressionMatch m = e.next();
            const int low = m.captured(1).toInt(nullptr, 16);
            const int high = m.captured(2).toInt(nullptr, 16);
            if (!m.captured(3).isEmpty()) {
                const QString first = utf16(m.captured(3));
                for (int code = low; code <= high && !first.isEmpty(); ++code) {
                    const char16_t last = static_cast<char16_t>(first.back().unicode() + code - low);
                    map.insert(code, first.chopped(1) + QChar(last));
                }
            } else {
                int code = low;
                for (auto d = hexString.globalMatch(m.captured(4)); d.hasNext() && code <= high; ++code)
                    map.insert(code, utf16(d.next().captured(1)));
            }
        }
    return map;
}

} // namespace pdf_text_detail

inline QStringList pdfTexts(const QString& file)
{
    using namespace pdf_text_detail;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QMap<int, PdfObject> objects = pdfObjects(f.readAll());

    QStringList texts;
    static const QRegularExpression fontEntry(QStringLiteral("/(F\\d+)\\s+(\\d+) 0 R"));
    static const QRegularExpression operation(
        QStringLiteral("\\bBT\\b|\\bET\\b|/(F\\d+)\\s+[-\\d.]+\\s+Tf|<([0-9A-Fa-f]*)>\\s*Tj"));
    for (auto page = objects.cbegin(); page != objects.cend(); ++page) {
        if (!page->dict.contains("/Type /Page\n"))
            continue;
        // The page's fonts by resource name, each with its glyph map.
        QHash<QString, QHash<int, QString>> fonts;
        const QByteArray resources = objects.value(reference(page->dict, QStringLiteral("Resources"))).dict;
        for (auto it = fontEntry.globalMatch(QString::fromLatin1(resources)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QByteArray font = objects.value(m.captured(2).toInt()).dict;
            fonts.insert(m.captured(1), toUnicode(objects.value(reference(font, QStringLiteral("ToUnicode"))).stream));
        }
        const QString content =
            QString::fromLatin1(objects.value(reference(page->dict, QStringLiteral("Contents"))).stream);
        QHash<int, QString> glyphs;
        QString text;
        for (auto it = operation.globalMatch(content); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(0) == QStringLiteral("BT")) {
                text.clear();
            } else if (m.captured(0) == QStringLiteral("ET")) {
                texts << text;
            } else if (!m.captured(1).isEmpty()) {
                glyphs = fonts.value(m.captured(1));
            } else {
                const QString codes = m.captured(2);
                for (qsizetype i = 0; i + 4 <= codes.size(); i += 4)
                    text += glyphs.value(codes.mid(i, 4).toInt(nullptr, 16), QStringLiteral("\uFFFD"));
            }
        }
    }
    // A font that draws tab and blank with one glyph may map that glyph back to the tab.
    texts.replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
    return texts;
}

} // namespace korvane::test
