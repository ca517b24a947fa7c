/*
 * Reads and writes the text form of the record message definitions. Loading takes the whole file
 * into memory and walks it once with a FieldReader, header first, then one definition after
 * another. The reads must follow the field order exactly, and definitionText has to write that
 * same order. Damage found while parsing travels as a ReadError to the public function, which
 * turns it into a result code. Both public functions work on EditDefs and exchange it with
 * RecMsgDefs on request; saving builds the complete text before anything is written.
 */
#include "recorder/definition_file.h"

#include "platform/user/atomic_file.h"
#include "shell/core/file_paths.h"
#include "shell/core/ini_values.h"
#include "shell/core/shared_procedures.h"
#include "shell/program_info.h"
#include "shell/ui/ui_service.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace korvane::recorder {

namespace {

// Definition files are a few kilobytes; anything far beyond is not one.
constexpr qint64 kMaxDefinitionFileSize = 64 * 1024 * 1024;

// Goes into the header on saving and is compared on loading, so a changed title makes files saved
// under the old one return NotADefinitionFile.
QString fileTitle() { return shell::productName() + QStringLiteral("mdf"); }

// Carries no detail, since any malformed field leads to the same result. Both public functions
// catch it around their parsing; a new user of FieldReader has to do so too.
struct ReadError {};

// Fields of a sequential text file: a comma or a line end ends a field, an
// empty line is one empty field, a quoted text runs to its closing quote.
class FieldReader {
public:
    explicit FieldReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    // Returns the field at the cursor and leaves the cursor behind its separator. At the end of
    // the file it throws, so a file cut short does not pass as a run of empty fields.
    QString text()
    {
        if (atEnd())
            throw ReadError{};
        skipBlanks();
        if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
            // Commas and line breaks inside the quotes belong to the text. Without a closing quote
            // the field takes the rest of the file, and the next read throws.
            const qsizetype begin = ++pos_;
            while (pos_ < bytes_.size() && bytes_[pos_] != '"')
                ++pos_;
            const QByteArray field = bytes_.mid(begin, pos_ - begin);
            if (pos_ < bytes_.size())
                ++pos_;
            skipBlanks();
            endField();
            return decode(field);
        }
        const qsizetype begin = pos_;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && bytes_[pos_] != '\r' && bytes_[pos_] != '\n')
            ++pos_;
        const QByteArray field = bytes_.mid(begin, pos_ - begin).trimmed();
        endField();
        return decode(field);
    }

    // Goes through text(), so a number in quotes is accepted as well.
    double number() { return shell::LeadingNumber(text()); }

    // The empty line that closes the header and each definition: a line
    // holding anything else means the counts and the lines disagree.
    void emptyLine()
    {
        skipBlanks();
        // The line end of the last field was already consumed by endField, so the cursor must now
        // stand on another one. The end of the file does not count as an empty line.
        if (atEnd() || (bytes_[pos_] != '\r' && bytes_[pos_] != '\n'))
            throw ReadError{};
        endField();
    }

    template <class T>
    T whole()
    {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        const double value = std::nearbyint(number());
        // Tested before the cast, which is undefined for a double outside T. For std::uint8_t,
        // 255.4 has become 255 and passes, while 256 throws. The types used here have at most 32
        // bits, so a double holds their limits exactly.
        if (!std::isfinite(value) || value < static_cast<double>(std::numeric_limits<T>::min())
            || value > static_cast<double>(std::numeric_limits<T>::max()))
            throw ReadError{};
        return static_cast<T>(value);
    }

private:
    void skipBlanks()
    {
        while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || bytes_[pos_] == '\t'))
            ++pos_;
    }
    // Comma and line end count the same here, so the number of reads, not the line structure,
    // decides which field comes next. CR LF is taken as one end; otherwise its LF would show up as
    // an extra empty field.
    void endField()
    {
        if (pos_ >= bytes_.size())
            return;
        if (bytes_[pos_] == ',') {
            ++pos_;
        } else if (bytes_[pos_] == '\r') {
            ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
                ++pos_;
        } else if (bytes_[pos_] == '\n') {
            ++pos_;
        }
    }
    static QString decode(const QByteArray& field) { return shell::fromIniBytes(field.toStdString()); }

    QByteArray bytes_;
    // Moves forward only and stays within 0 to bytes_.size(); each access to bytes_[pos_] needs a
    // test against the size first.
    qsizetype pos_ = 0;
};

struct Header {
    QString title;
    shell::ProgramVersion version;
};

// The version is read before the caller compares the title, so a foreign file whose version fields
// are missing or outside 16 bits ends as a ReadError, not as a wrong title.
Header readHeader(FieldReader& reader)
{
    Header h;
    h.title = reader.text();
    h.version.major = reader.whole<std::int16_t>();
    h.version.minor = reader.whole<std::int16_t>();
    h.version.revision = reader.whole<std::int16_t>();
    return h;
}

// Value lines carry the trace offset from version 1.4.4 on.
bool hasOffsetField(const shell::ProgramVersion& v) { return v.major == 1 && v.minor == 4 && v.revision >= 4; }

// One value line has twelve fields with the offset and eleven without. A wrong withOffset shifts
// everything behind the factor: the offset would be read as the unit, or the unit as the offset.
RecMsgValue readValue(FieldReader& reader, bool withOffset)
{
    RecMsgValue v;
    v.Name = reader.text();
    v.FirstBit = reader.whole<std::uint8_t>();
    v.LastBit = reader.whole<std::uint8_t>();
    v.Signed = reader.whole<std::uint8_t>();
    v.Factor = reader.number();
    v.Offset = withOffset ? reader.number() : 0.0;
    v.Unit = reader.text();
    v.Scale = reader.number();
    v.GraphMode = reader.whole<std::int32_t>();
    v.TraceNo = reader.whole<std::int32_t>();
    v.TriggerLevel = reader.number();
    v.TriggerEdge = reader.whole<std::int32_t>();
    return v;
}

void loadError(bool show, const QString& text)
{
    if (show)
        shell::showMessage(text, QStringLiteral("Load error"), shell::MsgIcon::Critical);
}

// Another file's title may be of any length and any bytes. Only a title of
// plain printable ASCII names a program; anything else (a binary file read
// as text) would quote noise, so the message then only says what the file is not.
QString wrongTitleMessage(const QString& prefix, const QString& title)
{
    const QString notDefinitions = prefix + QStringLiteral(" is not a correct mdf-file!");
    const bool plain = !title.isEmpty()
        && std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    if (!plain)
        return notDefinitions;
    // The dots are added when cutText returned fewer characters than the title has.
    const QString start = cutText(title);
    return notDefinitions + QStringLiteral("\rIt is a File from ") + start
        + (start.size() < title.size() ? QStringLiteral("...") : QString());
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The file format has no escape for quotes or line breaks inside a text.
QByteArray quoted(const QString& text)
{
    // Each replacement is one character for one, and loading does not undo it: 5" pipe comes back
    // as 5' pipe.
    QString clean = text;
    clean.replace(u'"', u'\'');
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    return '"' + clean.toUtf8() + '"';
}

// Whole values below 1e15 in magnitude are written as plain digits: 100000 stays 100000, where the
// shortest form from to_chars is 1e+05. The bound also keeps the cast within the range of
// qlonglong.
QByteArray numberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QByteArray::number(static_cast<qlonglong>(value));
    // Without a format, to_chars gives the shortest text that reads back as the same double, with
    // a point in any locale; a decimal comma would split the field. Such a text has at most 24
    // characters, so the buffer cannot run out.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// Counterpart of readValue and the load loop: a field added here must be added there at the same
// place. The count must match the lines that follow, and the empty line at the end is what
// emptyLine() demands.
QByteArray definitionText(const RecMsgDef& def)
{
    QByteArray out = QByteArray::number(def.ID) + ',' + quoted(def.Name) + ','
        + QByteArray::number(static_cast<qulonglong>(def.Values.size())) + "\r\n";
    for (const RecMsgValue& v : def.Values) {
        out += quoted(v.Name) + ',' + QByteArray::number(v.FirstBit) + ',' + QByteArray::number(v.LastBit) + ','
            + QByteArray::number(v.Signed) + ',' + numberText(v.Factor) + ',' + numberText(v.Offset) + ','
            + quoted(v.Unit) + ',' + numberText(v.Scale) + ',' + QByteArray::number(v.GraphMode) + ','
            + QByteArray::number(v.TraceNo) + ',' + numberText(v.TriggerLevel) + ','
            + QByteArray::number(v.TriggerEdge) + "\r\n";
    }
    return out + "\r\n";
}

std::optional<QByteArray> readWholeFile(const QString& fileName)
{
    QFile file(fileName);
    // The size is tested before reading, so an oversized file is never loaded into memory. An
    // empty file is no failure here; the header read throws on it later.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefinitionFileSize)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

std::int32_t LoadDefinitionFile(RecMsgDefinitions& d, const QString& fileName, bool showMessages, bool toGlobal,
                                const DefinitionFileLimits& limits)
{
    const QString prefix = QStringLiteral("The file:\r") + fileName;
    if (!shell::FileExists(fileName)) {
        loadError(showMessages, prefix + QStringLiteral(" does not exist!"));
        return DefinitionFileMissing;
    }
    const QString broken = prefix + QStringLiteral("\r has a bad format or doesn't exist!");
    const std::optional<QByteArray> bytes = readWholeFile(fileName);
    if (!bytes) {
        loadError(showMessages, broken);
        return DefinitionFileBroken;
    }
    FieldReader reader(*bytes);
    try {
        const Header header = readHeader(reader);
        if (header.title != fileTitle()) {
            loadError(showMessages, wrongTitleMessage(prefix, header.title));
            return NotADefinitionFile;
        }
        // Versions compare as one number: 1.4.10 gives 10410, 1.4.9 gives 10409. This test also
        // keeps 1.5 and later away from hasOffsetField, which accepts just 1.4; raising the
        // constant past 1.4 means extending that function too.
        if (versionNumber(header.version) > versionNumber(kDefinitionFileVersion)) {
            loadError(showMessages, prefix + QStringLiteral(" needs Version ") + QString::number(header.version.major)
                                        + u'.' + twoDigits(header.version.minor) + u'.'
                                        + twoDigits(header.version.revision) + QStringLiteral(" of ")
                                        + shell::productName() + QStringLiteral(" !"));
            return DefinitionFileTooNew;
        }
        const bool withOffset = hasOffsetField(header.version);
        // Cleared once title and version are accepted, so a missing, foreign or too new file
        // leaves the edited definitions alone. A ReadError from here on leaves those read so far
        // in EditDefs, while RecMsgDefs keeps its content.
        d.EditDefs.clear();
        reader.emptyLine();
        std::int64_t values = 0;
        // Whatever follows the last closing empty line is read as another definition, so even one
        // extra blank line makes the file a broken one.
        while (!reader.atEnd()) {
            if (std::ssize(d.EditDefs) >= limits.definitions)
                throw ReadError{};
            // The identifier is clamped where other whole numbers are refused: -7 becomes -1, and
            // one above the largest becomes kMaxMessageId.
            RecMsgDef def;
            // Negative identifiers stand for the largest one (CheckMsgDefinitions).
            def.ID = static_cast<std::int32_t>(std::clamp(std::nearbyint(reader.number()), -1.0,
                                                          static_cast<double>(kMaxMessageId)));
            def.Name = reader.text();
            const auto count = reader.whole<std::int32_t>();
            values += count;
            // Checked before the first value is read, so a damaged count cannot start a long loop.
            // The total is 64 bits wide, so adding 32-bit counts does not overflow it.
            if (count < 0 || count > limits.valuesPerDefinition || values > limits.values)
                throw ReadError{};
            for (std::int32_t i = 0; i < count; ++i)
                def.Values.push_back(readValue(reader, withOffset));
            reader.emptyLine();
            d.EditDefs.push_back(std::move(def));
        }
    } catch (const ReadError&) {
        loadError(showMessages, broken);
        return DefinitionFileBroken;
    }
    // Runs before the copy, so RecMsgDefs receives the list as the check left it.
    CheckMsgDefinitions(d.EditDefs);
    if (toGlobal)
        d.RecMsgDefs = d.EditDefs;
    return DefinitionsRead;
}

std::int32_t SaveDefinitionFile(RecMsgDefinitions& d, const QString& fileName, bool showMessages, bool append,
                                bool fromGlobal)
{
    // Replaces the edited definitions at once, and they stay replaced when saving fails
    // afterwards.
    if (fromGlobal)
        d.EditDefs = d.RecMsgDefs;
    const QString failed = QStringLiteral("\r") + fileName + QStringLiteral("\r could not be saved!");
    auto fail = [&] {
        if (showMessages)
            shell::showMessage(QStringLiteral("The file:") + failed, QStringLiteral("Save Error"),
                               shell::MsgIcon::Critical);
        return -1;
    };

    QByteArray content;
    if (append) {
        // Appending needs an existing, readable file; it does not create one.
        const std::optional<QByteArray> existing = shell::FileExists(fileName) ? readWholeFile(fileName) : std::nullopt;
        if (!existing)
            return fail();
        try {
            FieldReader reader(*existing);
            const Header header = readHeader(reader);
            // One header speaks for all lines behind it, so definitions in the current layout may
            // join a file of exactly this version and no other.
            if (versionNumber(header.version) != versionNumber(kDefinitionFileVersion)) {
                shell::showMessage(QStringLiteral("Msg Def. can not be added to other fileversions:") + failed,
                                   QStringLiteral("Save Error"), shell::MsgIcon::Critical);
                return fail();
            }
        } catch (const ReadError&) {
            return fail();
        }
        // The old bytes are kept as they are; their closing empty line separates them from the
        // first definition added.
        content = *existing;
    } else {
        const shell::ProgramVersion v = kDefinitionFileVersion;
        content = quoted(fileTitle()) + ',' + QByteArray::number(v.major) + ',' + QByteArray::number(v.minor) + ','
            + QByteArray::number(v.revision) + "\r\n\r\n";
    }
    for (const RecMsgDef& def : d.EditDefs)
        content += definitionText(def);
    // The file itself is touched here for the first time, so a failure above leaves it unchanged.
    if (!platform::writeFileAtomically(fileName.toStdString(), content.toStdString()))
        return fail();
    return 0;
}

} // namespace korvane::recorder
