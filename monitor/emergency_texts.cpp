/*
 * Turns the raw numbers of an error history entry into the decoder's strings. Each function works
 * from its arguments and fixed text tables alone, so they can be called in any order. The list
 * index decides how much an entry can tell: register lines, index and value exist only for
 * emergency messages, while the module and axis lines need just the code and the first two bytes,
 * which entries of both histories show.
 */
#include "monitor/emergency_texts.h"

#include "monitor/status_texts.h"
#include "shell/core/shared_procedures.h"
#include "shell/core/text_tables.h"

namespace korvane::monitor {

namespace {

QString twoHexDigits(std::uint8_t byte) { return shell::FormatHex(byte, 2); }

} // namespace

// The high byte picks the class and the low byte refines only 0x81 and 0x82. 0x8130 gives "Life
// Guard Error or Heartbeat Error", while 0x8150 falls back to "Communication".
QString EmergencyCodeText(std::int32_t code)
{
    const std::int32_t low = code & 0xFF;
    switch (code / 256) {
    case 0x00: return QStringLiteral("Error Reset or No Error");
    case 0x10: return QStringLiteral("Generic Error");
    case 0x20: return QStringLiteral("Current");
    case 0x21: return QStringLiteral("Current, device input side");
    case 0x22: return QStringLiteral("Current inside the device");
    case 0x23: return QStringLiteral("Current, deevice output side");
    case 0x30: return QStringLiteral("Voltage");
    case 0x31: return QStringLiteral("Mains Voltage");
    case 0x32: return QStringLiteral("Voltage inside the device");
    case 0x33: return QStringLiteral("Output Voltage");
    case 0x40: return QStringLiteral("Temperature");
    case 0x41: return QStringLiteral("Ambient Temperature");
    case 0x42: return QStringLiteral("Device Temperature");
    case 0x50: return QStringLiteral("Device Hardware");
    case 0x60: return QStringLiteral("Device Software");
    case 0x61: return QStringLiteral("Internal Software");
    case 0x62: return QStringLiteral("User Software");
    case 0x63: return QStringLiteral("Data set");
    case 0x70: return QStringLiteral("Additional Modules");
    case 0x80: return QStringLiteral("Monitoring");
    case 0x81:
        switch (low) {
        case 0x10: return QStringLiteral("CAN Overrun (Object lost)");
        case 0x20: return QStringLiteral("CAN in Error Passive Mode");
        case 0x30: return QStringLiteral("Life Guard Error or Heartbeat Error");
        case 0x40: return QStringLiteral("recovered from bus off");
        default: return QStringLiteral("Communication");
        }
    case 0x82:
        switch (low) {
        case 0x10: return QStringLiteral("PDO not processed due to length error");
        case 0x20: return QStringLiteral("PDO length exceeded");
        default: return QStringLiteral("Protocol Error");
        }
    case 0x90: return QStringLiteral("External Error");
    case 0xF0: return QStringLiteral("Additional Functions");
    case 0xFF: return QStringLiteral("Device specific");
    default: return {};
    }
}

QStringList EmergencyErrRegLines(std::uint8_t errorRegister, std::int32_t listIndex)
{
    // The position in this table is the bit number, so the order must not change. A register of
    // 0x05 has bits 0 and 2 set and gives "generic error" and "voltage".
    static const char* const bitNames[8] = {
        "generic error", "current", "voltage", "temperature", "communication error (overrun, error state)",
        "device profile specific", "Reserved (always 0)", "manufacturer specific",
    };
    QStringList lines;
    if (listIndex != kEmergencyMessages)
        return lines;
    for (int bit = 0; bit < 8; ++bit)
        if (errorRegister & (1u << bit))
            lines << QString::fromLatin1(bitNames[bit]);
    return lines;
}

QStringList EmergencyAddLines(std::int32_t code, const EmergencyData& data, std::int32_t isVOKDevice)
{
    QStringList lines;
    if (isVOKDevice == 0)
        return lines;
    // Byte 0 is the low half. Only 16 bits are ever filled, so the upper entries of the 33-text
    // tables are not reached from here.
    const std::uint32_t word = data[1] * 256u + data[0];
    QString prefix;
    const std::array<QString, 33>* texts = nullptr;
    if (code == 0x1000) {
        prefix = QStringLiteral("Module: ");
        texts = &shell::errorTexts().ModulStatus1Texts;
    } else if (code >= 0x1001 && code <= 0x1003) {
        // The low two bits of 0x1001 to 0x1003 are the axis number: 0x1002 gives "Axis 2: ".
        prefix = QStringLiteral("Axis %1: ").arg(code & 3);
        texts = &shell::errorTexts().AxisErrorTexts;
    } else {
        return lines;
    }
    // The prefix is repeated on every line, so each one still names its module or axis when read
    // alone.
    for (const QString& line : StatusLines(static_cast<std::int32_t>(word), *texts))
        lines << prefix + QStringLiteral("Error ") + line;
    return lines;
}

EmergencyLabels EmergencyEntryLabels(std::int32_t code, std::uint8_t errorRegister, const EmergencyData& data,
                                     std::int32_t listIndex)
{
    EmergencyLabels labels;
    labels.code = shell::FormatHex(code, 2);
    if (listIndex == kEmergencyMessages) {
        labels.errorRegister = twoHexDigits(errorRegister);
        QStringList bytes;
        // Counted down so that the highest byte stands leftmost, as in a written number.
        for (int i = 4; i >= 0; --i)
            bytes << twoHexDigits(data[static_cast<std::size_t>(i)]);
        labels.additional = bytes.join(u' ');
        labels.index = QString::number(data[2]);
        // The cast to 16 bits gives the sign: bytes 4 and 3 of 0xFF and 0xFE make 65534, shown as
        // -2.
        labels.value = QString::number(static_cast<std::int16_t>(data[4] * 256 + data[3]));
    } else {
        // An entry of the pre-defined error field shows just two additional bytes; the register,
        // index and value labels stay empty.
        labels.additional = twoHexDigits(data[1]) + u' ' + twoHexDigits(data[0]);
    }
    return labels;
}

} // namespace korvane::monitor
