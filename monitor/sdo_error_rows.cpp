/*
 * Translates one entry of the SDO error list into the nine texts of a grid row. SdoErrorRowTexts
 * chooses between a run-time and a communication row by the entry's Flag and fills the columns
 * from the other functions here and the shared text tables. Nothing is kept between calls except
 * the header texts.
 */
#include "monitor/sdo_error_rows.h"

#include "monitor/object_names.h"
#include "shell/core/day_values.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/text_tables.h"

namespace korvane::monitor {

namespace {

// The result code with which an entry's Value is read as an abort code.
constexpr std::int32_t kAbortReceived = 4;

bool namesAnObject(std::int32_t kind)
{
    return kind == shell::SdoErrorWrite || kind == shell::SdoErrorRead || kind == shell::SdoErrorOverflow;
}

bool isAdapterOrBitRate(std::int32_t kind) { return kind == shell::SdoErrorInstall || kind == shell::SdoErrorBaudrate; }

} // namespace

const std::array<QString, kErrorGridColumns>& ErrorGridHeaders()
{
    // Built at the first call and kept, so the returned reference stays valid. The order must
    // match the lists in SdoErrorRowTexts.
    static const std::array<QString, kErrorGridColumns> headers = {
        QStringLiteral("Num"),   QStringLiteral("Error Type"), QStringLiteral("Error"),
        QStringLiteral("Index"), QStringLiteral("Value"),      QStringLiteral("Error No"),
        QStringLiteral("Error Description"), QStringLiteral("Date"), QStringLiteral("Time"),
    };
    return headers;
}

QString SdoErrorDescription(const comm::SdoErrorEntry& entry)
{
    if (isAdapterOrBitRate(entry.Kind))
        return shell::sdoErrorDetailText(entry.Kind);
    QString text = shell::sdoErrorCodeText(entry.Kind, entry.Code, entry.Value);
    // An abort code without a text of its own gets "undefined" appended, so the row still says
    // something about it.
    if (entry.Code == kAbortReceived && shell::sdoAbortText(static_cast<std::uint32_t>(entry.Value)).isEmpty())
        text += QStringLiteral("undefined");
    return text;
}

QString SdoErrorObjectText(const comm::SdoErrorEntry& entry)
{
    // A failed write to 0x100A00 shows "Software Version"; 0x100500 has no name and shows
    // "Undefined Error".
    if (namesAnObject(entry.Kind))
        return ObjectName(entry.ObjectKey).value_or(QStringLiteral("Undefined Error"));
    if (isAdapterOrBitRate(entry.Kind))
        return shell::sdoErrorCodeText(entry.Kind, entry.Code, entry.Value);   // the failure's name
    if (entry.Kind == shell::SdoErrorSwitchOff)
        return QStringLiteral("Axis %1").arg(entry.Value);
    return {};
}

QString SdoErrorNumberText(std::int32_t code)
{
    // Keeps the sign readable: -1 stays "-1" rather than turning into a 32-bit pattern.
    if (code < 0)
        return QString::number(code);
    return shell::FormatHex(code, 0, {}, QStringLiteral("h"));
}

QString RuntimeErrorDescription(std::int32_t number)
{
    switch (number) {
    case shell::InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case shell::OverflowError: return QStringLiteral("Overflow");
    case shell::SubscriptError: return QStringLiteral("Subscript out of range");
    case shell::TypeMismatch: return QStringLiteral("Type mismatch");
    case shell::FileAccessError: return QStringLiteral("Path/File access error");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

QStringList SdoErrorRowTexts(const comm::SdoErrorEntry& entry, std::int32_t number)
{
    // Date and Time are added into one day value first, and both texts come from that one stamp.
    // In the formats MM is the month and mm the minutes.
    const QDateTime stamp = shell::DayValueToDateTime(entry.Date + entry.Time);
    const QString date = stamp.toString(QStringLiteral("dd:MM:yyyy"));
    const QString time = stamp.toString(QStringLiteral("HH:mm:ss"));
    const QString kind = shell::sdoErrorKindText(entry.Kind);
    const QString description = SdoErrorDescription(entry);
    // A run-time entry addresses no object, so the index column gets a dash, and ErrNumber instead
    // of Code supplies the value and number columns. The description still comes from Code and
    // Value in both kinds of row.
    if (entry.Flag != 0)
        return {QString::number(number), QStringLiteral("Runtime"), kind, QStringLiteral("-"),
                RuntimeErrorDescription(entry.ErrNumber), shell::FormatHex(entry.ErrNumber, 0, {}, QStringLiteral("h")),
                description, date, time};
    return {QString::number(number), QStringLiteral("Communication"), kind,
            shell::FormatHex(entry.ObjectKey, 0, {}, QStringLiteral("h")), SdoErrorObjectText(entry),
            SdoErrorNumberText(entry.Code), description, date, time};
}

} // namespace korvane::monitor
