/*
 * Turns the numbers a device or the SDO error list reports into the English texts shown for them.
 * InitErrorTexts fills one static set of tables, which other code sees only as const through
 * errorTexts(). Abort codes are found by searching SdoAbortTable and taking the text at the same
 * index, so they need the tables filled; the kind, code and detail texts come straight from
 * switches and comparisons. In sdoErrorCodeText the kind can settle the text alone, else the code
 * does, and `value` fills in the details.
 */
#include "shell/core/text_tables.h"

#include "shell/core/sdo_error_kinds.h"

#include <algorithm>

namespace korvane::shell {

namespace {
ErrorTextTables& tables()
{
    static ErrorTextTables instance;
    return instance;
}
} // namespace

const ErrorTextTables& errorTexts() { return tables(); }

// Index gaps, such as 5 to 7 in ModulStatus1Texts, keep their empty strings, so a reader of the
// tables must expect entries without text. A second call writes the same texts again.
void InitErrorTexts()
{
    ErrorTextTables& t = tables();

    t.ModulStatus1Texts[0] = "Recovery resistor circuit error";
    t.ModulStatus1Texts[1] = "Over temperature at power supply";
    t.ModulStatus1Texts[2] = "Aux. low voltage not ok +/-15V(GND)";
    t.ModulStatus1Texts[3] = "Aux. high voltage not ok +/-15V(AT)";
    t.ModulStatus1Texts[4] = "Over temperature at modul";
    t.ModulStatus1Texts[8] = "System observation error exist";
    t.ModulStatus1Texts[15] = "Wrong DSP program version";

    t.ModulStatus2Texts[0] = "Bus voltage out of range";
    t.ModulStatus2Texts[14] = "RTC not set";
    t.ModulStatus2Texts[15] = "RTC-Battery low";

    t.AxisErrorTexts[0] = "Motor phase / IGBT power failure";
    t.AxisErrorTexts[1] = "Resolver not connected";
    t.AxisErrorTexts[2] = "Motor over temperature";
    t.AxisErrorTexts[3] = "Motor load level stop";
    t.AxisErrorTexts[4] = "Drive load level stop";
    t.AxisErrorTexts[5] = "Bus voltage out of range";
    t.AxisErrorTexts[6] = "Axis enable interrupted";
    t.AxisErrorTexts[13] = "Axis parameter wrong";
    t.AxisErrorTexts[14] = "Motor parameter wrong";
    t.AxisErrorTexts[15] = "Drive parameter wrong";

    t.AxisWarningTexts[0] = "Axis enable not present";
    t.AxisWarningTexts[1] = "Motor off";
    t.AxisWarningTexts[2] = "Resolver phasing is activated";
    t.AxisWarningTexts[3] = "Motor velocity error limit reached";
    t.AxisWarningTexts[4] = "Motor load level warning";
    t.AxisWarningTexts[5] = "Drive load level warning";
    t.AxisWarningTexts[6] = "Reference position not set";

    t.AutoPhaseResultTexts[0] = "";
    t.AutoPhaseResultTexts[1] = "Auto phasing terminated";
    t.AutoPhaseResultTexts[2] = "Axis disabled because of a internel error";
    t.AutoPhaseResultTexts[3] = "Time out during waiting for finish (30sec)";

    t.AutoPhaseStepTexts[0] = "";
    t.AutoPhaseStepTexts[1] = "Stop axis, motor off";
    t.AutoPhaseStepTexts[2] = "Waiting for motor has stopped";
    t.AutoPhaseStepTexts[3] = "Set auto phasing parameters, enable axis";
    t.AutoPhaseStepTexts[4] = "Ramp up torque command";
    t.AutoPhaseStepTexts[5] = "Waiting for finish auto phasing";
    t.AutoPhaseStepTexts[6] = "Ramp down torque command";
    t.AutoPhaseStepTexts[7] = "Disable axis";
    t.AutoPhaseStepTexts[8] = "Restore original axis parameter";

    // The 24 codes go into 33 slots, and the last 9 stay empty. SdoAbortTexts must not become
    // shorter than SdoAbortTable, as the loop is bounded by the table alone.
    for (std::size_t i = 0; i < SdoAbortTable.size(); ++i)
        t.SdoAbortTexts[i] = QString::fromLatin1(SdoAbortTable[i].text);
}

QString sdoAbortText(std::uint32_t abortCode)
{
    const auto found = std::find_if(SdoAbortTable.begin(), SdoAbortTable.end(),
                                    [abortCode](const SdoAbort& a) { return a.code == abortCode; });
    if (found == SdoAbortTable.end())
        return {};
    // The distance from the start is the index in both arrays: 0x05040000 is the second entry, so
    // index 1 gives "Time Out value reached". Before InitErrorTexts has run the result is empty
    // even for a known code.
    return errorTexts().SdoAbortTexts[static_cast<std::size_t>(found - SdoAbortTable.begin())];
}

QString sdoErrorKindText(std::int32_t kind)
{
    // The bare numbers are SdoErrorKind values. SdoErrorRuntime (-1) has no case and gives an
    // empty text.
    switch (kind) {
    case 0: return "Write";
    case 1: return "Read";
    case 2: return "Overflow";
    case 3: return "Install";
    case 4: return "Baudrate";
    case SdoErrorSwitchOff: return "Switch-off";
    default: return {};
    }
}

QString sdoErrorCodeText(std::int32_t kind, std::int32_t code, std::int32_t value)
{
    // These kinds are settled before the code is looked at, since code 3 or 4 means something else
    // than kind 3 or 4.
    if (kind == 3)
        return "CAN Adapter not found";
    if (kind == 4)
        return "Baudrate failure";
    // For this kind `value` is the axis number and `code` is ignored.
    if (kind == SdoErrorSwitchOff)
        return axisMayStillBeEnabledText(value);
    switch (code) {
    case 1: return "Access mode wrong";
    case 2: return "Toggel bit error";
    case 3: return "Wrong command spec. resp.";
    // Here `value` carries the 32 bits of the abort code, and the cast reads them as unsigned to
    // match SdoAbort::code. 0x06090011 ends the text with "Sub-index does not exist"; a code the
    // table lacks leaves only the part before it.
    case 4: return "Abort SDO msg received: " + sdoAbortText(static_cast<std::uint32_t>(value));
    case 5: return "Wrong SDO index received";
    case 6: return "File access error";
    case 7: return "File disk or memory space too small";
    case 10: return "Time out";
    case 4096: return "Overflow of a value";
    // A row of the download kept from the device while a window drives its axis.
    case 4097: return "Not sent: the Tuning window holds this value";
    case 4098: return "Not sent: the Startup window runs the axis in this mode";
    case 4099: return "Not sent: the Startup window holds the load level protection off";
    case 4100: return "Not sent: the Startup window commands the axis with this value";
    case 4101: return "Not sent: the store would keep a load level protection switched off";
    // The program ended while the module at node `value` still had its load level protection off.
    case 4102: return QStringLiteral("Not written: node %1 was out of reach at the end").arg(value);
    // A user value row that would move the commands of an axis (a receive PDO's COB-ID).
    case 4103: return "Not sent: this COB-ID would move the commands of an axis";
    // A load level protection owed to node `value`, whose module now has no such object.
    case 4104: return QStringLiteral("Not written: the module at node %1 has no such object").arg(value);
    // A user value row or a workspace value that would move or stop the replies of an axis (its transmit PDO).
    case 4105: return "Not sent: this would move or stop the replies of an axis";
    // Codes without a case, such as 0, 8 and 9, end here.
    default: return "Undefined";
    }
}

QString axisMayStillBeEnabledText(std::int32_t axisNumber)
{
    return QStringLiteral("Axis %1 may still be enabled: the switch-off did not reach the module.").arg(axisNumber);
}

QString sdoErrorDetailText(std::int32_t kind)
{
    if (kind == 3)
        return "Could not install CAN-Adapter";
    if (kind == 4)
        return "Could not find a right baudrate";
    return {};
}

} // namespace korvane::shell
