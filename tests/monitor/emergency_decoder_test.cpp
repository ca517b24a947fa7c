// The emergency decoder: class texts of the error codes, the error-register
// and module/axis lines, the value labels, and the window CANErrorFrm that
// shows them (placement, the two kinds of entries, closing).
#include "shell_fixture.h"

#include "monitor/emergency_texts.h"
#include "monitor/windows/emergency_decoder_window.h"
#include "shell/core/text_tables.h"
#include "shell/ui/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using monitor::EmergencyData;

// Reads the items from top to bottom, so that one comparison covers the number of lines, their
// texts and their order.
QStringList itemsOf(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

TEST(EmergencyTexts, ClassTextOfEveryCode)
{
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // Some codes share a text by range and some have their own: 0x8110 to 0x8140 in the table are
    // named singly, while 0x8100 and 0x8150 get the general "Communication". A known first digit
    // is not enough, as 0x2400 has no text although 0x2000 has. 0x10000 must give nothing; cut to
    // 16 bits it would become 0 and read as "No Error".
    const Case cases[] = {
        {0x0000, "Error Reset or No Error"}, {0x00FF, "Error Reset or No Error"},
        {0x1000, "Generic Error"},           {0x2000, "Current"},
        {0x2101, "Current, device input side"}, {0x2200, "Current inside the device"},
        {0x23FF, "Current, deevice output side"}, {0x3000, "Voltage"},
        {0x3110, "Mains Voltage"},           {0x3200, "Voltage inside the device"},
        {0x3300, "Output Voltage"},          {0x4000, "Temperature"},
        {0x4100, "Ambient Temperature"},     {0x4210, "Device Temperature"},
        {0x5000, "Device Hardware"},         {0x6000, "Device Software"},
        {0x6100, "Internal Software"},       {0x6200, "User Software"},
        {0x6300, "Data set"},                {0x7000, "Additional Modules"},
        {0x8000, "Monitoring"},
        {0x8110, "CAN Overrun (Object lost)"}, {0x8120, "CAN in Error Passive Mode"},
        {0x8130, "Life Guard Error or Heartbeat Error"}, {0x8140, "recovered from bus off"},
        {0x8100, "Communication"},           {0x8150, "Communication"},
        {0x8210, "PDO not processed due to length error"}, {0x8220, "PDO length exceeded"},
        {0x8230, "Protocol Error"},          {0x8200, "Protocol Error"},
        {0x9000, "External Error"},          {0xF00F, "Additional Functions"},
        {0xFF00, "Device specific"},         {0xFFFF, "Device specific"},
        // Classes without a text.
        {0x5530, ""}, {0x1100, ""}, {0x2400, ""}, {0x8300, ""}, {0xFE00, ""}, {0x10000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::EmergencyCodeText(c.code).toStdString(), c.text) << std::hex << c.code;
}

TEST(EmergencyTexts, ErrorRegisterLines)
{
    struct Case {
        std::uint8_t reg;
        std::int32_t listIndex;
        QStringList lines;
    };
    // One line per set bit, lowest bit first. 0x11 has bits 0 and 4, giving the generic and the
    // communication line; 0x8C is 1000 1100 in binary, so bits 2, 3 and 7 give voltage,
    // temperature and manufacturer specific. A list index other than kEmergencyMessages gives no
    // lines, whatever the register holds.
    const Case cases[] = {
        {0x11, monitor::kEmergencyMessages, {"generic error", "communication error (overrun, error state)"}},
        {0xFF, monitor::kEmergencyMessages,
         {"generic error", "current", "voltage", "temperature", "communication error (overrun, error state)",
          "device profile specific", "Reserved (always 0)", "manufacturer specific"}},
        {0x8C, monitor::kEmergencyMessages, {"voltage", "temperature", "manufacturer specific"}},
        {0x00, monitor::kEmergencyMessages, {}},
        // The pre-defined error field has no register.
        {0x11, monitor::kPredefinedErrorField, {}},
        {0x11, 2, {}},
    };
    // The register is cast to int for the message, because a stream prints a std::uint8_t as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(monitor::EmergencyErrRegLines(c.reg, c.listIndex), c.lines) << int(c.reg) << " list " << c.listIndex;
}

TEST(EmergencyTexts, ModuleAndAxisLinesOfTheAdditionalBytes)
{
    // The class and register texts above are asked for without this call; the module and axis
    // lines are asked for only after the error texts are initialised.
    shell::InitErrorTexts();
    struct Case {
        const char* name;
        std::int32_t code;
        EmergencyData data;
        std::int32_t isVOKDevice;
        QStringList lines;
    };
    // The first two bytes form 16 flags, low byte first, and bit n is shown as error n + 1: {0x01,
    // 0x80} is 0x8001, so bits 0 and 15 give errors 01 and 16. Code 0x1000 stands for the module
    // and 0x1001 to 0x1003 for axes 1 to 3; codes on either side give no lines. A flag without a
    // text still gets its numbered line, as error 09 of axis 1 shows.
    const Case cases[] = {
        {"module bits 0 and 15", 0x1000, {0x01, 0x80, 0, 0, 0, 0}, 1,
         {"Module: Error 01: Recovery resistor circuit error", "Module: Error 16: Wrong DSP program version"}},
        {"another device type", 0x1000, {0x01, 0x80, 0, 0, 0, 0}, 0, {}},
        {"axis 2 bits 0 and 2", 0x1002, {0x05, 0x00, 0, 0, 0, 0}, 1,
         {"Axis 2: Error 01: Motor phase / IGBT power failure", "Axis 2: Error 03: Motor over temperature"}},
        {"axis 1, any non-zero flag", 0x1001, {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0}, -1,
         {"Axis 1: Error 09: "}},
        {"axis 3 high byte", 0x1003, {0x00, 0xC0, 0, 0, 0, 0}, 1,
         {"Axis 3: Error 15: Motor parameter wrong", "Axis 3: Error 16: Drive parameter wrong"}},
        {"no bit set", 0x1002, {0, 0, 0, 0, 0, 0}, 1, {}},
        {"code after the axes", 0x1004, {0xFF, 0xFF, 0, 0, 0, 0}, 1, {}},
        {"code before the module", 0x0FFF, {0xFF, 0xFF, 0, 0, 0, 0}, 1, {}},
        {"a CANopen code", 0x8110, {0x01, 0x02, 0x03, 0x04, 0x05, 0}, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::EmergencyAddLines(c.code, c.data, c.isVOKDevice), c.lines) << c.name;
}

TEST(EmergencyTexts, ValueLabelsOfBothHistories)
{
    struct Case {
        const char* name;
        std::int32_t code;
        std::uint8_t reg;
        EmergencyData data;
        std::int32_t listIndex;
        monitor::EmergencyLabels labels;
    };
    // The additional bytes are shown highest first, so {1, 2, 3, 4, 5} reads "05 04 03 02 01". The
    // index is the third byte, and the value is the next two with the low byte first: 4 + 5 * 256
    // = 1284. The value is signed and the index is not, so FF bytes give -1 and 255. A pre-defined
    // error field entry uses just the first two bytes, and its register, index and value stay
    // empty.
    const Case cases[] = {
        {"emergency message", 0x8110, 0x11, {1, 2, 3, 4, 5, 0}, monitor::kEmergencyMessages,
         {"8110", "11", "05 04 03 02 01", "3", "1284"}},
        {"value read as signed", 0x1000, 0x80, {0, 0, 0xFF, 0xFF, 0xFF, 0}, monitor::kEmergencyMessages,
         {"1000", "80", "FF FF FF 00 00", "255", "-1"}},
        {"error code 0 with two digits", 0, 0, {}, monitor::kEmergencyMessages, {"00", "00", "00 00 00 00 00", "0", "0"}},
        {"pre-defined error field", 0x2310, 0x11, {0x34, 0x12, 9, 9, 9, 0}, monitor::kPredefinedErrorField,
         {"2310", "", "12 34", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const monitor::EmergencyLabels got = monitor::EmergencyEntryLabels(c.code, c.reg, c.data, c.listIndex);
        EXPECT_EQ(got.code, c.labels.code);
        EXPECT_EQ(got.errorRegister, c.labels.errorRegister);
        EXPECT_EQ(got.additional, c.labels.additional);
        EXPECT_EQ(got.index, c.labels.index);
        EXPECT_EQ(got.value, c.labels.value);
    }
}

class DecoderWindowTest : public IsolatedTest {
protected:
    void SetUp() override { shell::InitErrorTexts(); }
    // The window's client area holds the control wholly.
    bool showsRow(const QWidget* control) const { return control->geometry().bottom() < window.height(); }

    // One window serves a whole test, so what an earlier entry left in its labels and lists is
    // still there when the next one is set.
    monitor::CANErrorFrm window;
};

TEST_F(DecoderWindowTest, EmergencyMessageThenPredefinedFieldEntry)
{
    window.IsVOKDevice = 1;
    window.SetEmergencyError(0x8110, 0x11, {1, 2, 3, 4, 5, 0}, monitor::kEmergencyMessages);
    EXPECT_EQ(window.Lbl(0)->text(), "8110");
    EXPECT_EQ(window.Lbl(3)->text(), "CAN Overrun (Object lost)");
    EXPECT_EQ(window.Lbl(1)->text(), "11");
    EXPECT_EQ(itemsOf(window.ErrLst(0)), QStringList({"generic error", "communication error (overrun, error state)"}));
    EXPECT_EQ(window.Lbl(2)->text(), "05 04 03 02 01");
    EXPECT_EQ(window.Lbl(4)->text(), "3");
    EXPECT_EQ(window.Lbl(5)->text(), "1284");
    EXPECT_TRUE(itemsOf(window.ErrLst(1)).isEmpty());
    // The window is not shown in this test, so isVisible() would be false for each control.
    // isHidden() tells whether the control itself was hidden.
    for (QWidget* w : {static_cast<QWidget*>(window.xLbl(1)), static_cast<QWidget*>(window.Lbl(1)),
                       static_cast<QWidget*>(window.ErrLst(0))})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(window.ErrLst(1)->y(), shell::twipsToPixels(900));
    EXPECT_TRUE(showsRow(window.Lbl(4)));
    EXPECT_TRUE(showsRow(window.ErrLst(1)));

    // An entry of the pre-defined error field: no register, the additional
    // information moves up and the index and value row leaves the window.
    window.SetEmergencyError(0x1003, 0x11, {0x05, 0x00, 7, 7, 7, 0}, monitor::kPredefinedErrorField);
    EXPECT_EQ(window.Lbl(0)->text(), "1003");
    EXPECT_EQ(window.Lbl(1)->text(), "");
    EXPECT_EQ(window.Lbl(2)->text(), "00 05");
    EXPECT_EQ(window.Lbl(3)->text(), "Generic Error");
    EXPECT_TRUE(itemsOf(window.ErrLst(0)).isEmpty());
    EXPECT_EQ(itemsOf(window.ErrLst(1)),
              QStringList({"Axis 3: Error 01: Motor phase / IGBT power failure", "Axis 3: Error 03: Motor over temperature"}));
    for (QWidget* w : {static_cast<QWidget*>(window.xLbl(1)), static_cast<QWidget*>(window.Lbl(1)),
                       static_cast<QWidget*>(window.ErrLst(0))})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(window.ErrLst(1)->y(), shell::twipsToPixels(240));
    EXPECT_EQ(window.xLbl(2)->y(), shell::twipsToPixels(240));
    EXPECT_TRUE(showsRow(window.ErrLst(1)));
    EXPECT_FALSE(showsRow(window.Lbl(4)));
    EXPECT_EQ(window.Lbl(4)->text(), "3") << "keeps its last text";
    EXPECT_EQ(window.Lbl(5)->text(), "1284");

    // Any other history changes only the class text and the lists.
    window.IsVOKDevice = 0;
    // Register 0xFF would fill the first list for an emergency message, and bit 0 would give a
    // module line if IsVOKDevice were set. Both lists must end up empty here, which also shows
    // that the axis lines of the entry before are removed.
    window.SetEmergencyError(0x1000, 0xFF, {0x01, 0, 0, 0, 0, 0}, 2);
    EXPECT_EQ(window.Lbl(0)->text(), "1003");
    EXPECT_EQ(window.Lbl(2)->text(), "00 05");
    EXPECT_EQ(window.Lbl(3)->text(), "Generic Error");
    EXPECT_TRUE(itemsOf(window.ErrLst(0)).isEmpty());
    EXPECT_TRUE(itemsOf(window.ErrLst(1)).isEmpty());

    // Back to an emergency message: the register row returns.
    window.IsVOKDevice = 1;
    window.SetEmergencyError(0x1000, 0x80, {0x01, 0x80, 0, 0, 0, 0}, monitor::kEmergencyMessages);
    EXPECT_FALSE(window.ErrLst(0)->isHidden());
    EXPECT_EQ(window.ErrLst(1)->y(), shell::twipsToPixels(900));
    EXPECT_TRUE(showsRow(window.Lbl(5)));
    EXPECT_EQ(itemsOf(window.ErrLst(0)), QStringList({"manufacturer specific"}));
    EXPECT_EQ(itemsOf(window.ErrLst(1)),
              QStringList({"Module: Error 01: Recovery resistor circuit error",
                           "Module: Error 16: Wrong DSP program version"}));
}

TEST_F(DecoderWindowTest, OpensAtItsStartPlaceAndClosesOnEscOrLostFocus)
{
    EXPECT_FALSE(window.Active());
    // The start place is given in twips and set before show(), which moves the window there; pos()
    // is in pixels.
    window.LeftStartup = 1500;
    window.TopStartup = 3000;
    window.show();
    EXPECT_TRUE(window.Active());
    EXPECT_EQ(window.pos(), QPoint(shell::twipsToPixels(1500), shell::twipsToPixels(3000)));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is sent to a list inside the window, not to the window itself, so the window has to
    // react to Esc while one of its controls receives the keys.
    QApplication::sendEvent(window.ErrLst(1), &esc);
    EXPECT_FALSE(window.Active());
    EXPECT_FALSE(window.isVisible());

    // Opened again at a new place; another window taking the focus closes it.
    window.LeftStartup = 300;
    window.TopStartup = 600;
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // Activation arrives through the event loop. If the window had not become active, it could not
    // lose the focus, and the checks below would say nothing about closing.
    ASSERT_TRUE(window.isActiveWindow());
    EXPECT_EQ(window.pos(), QPoint(shell::twipsToPixels(300), shell::twipsToPixels(600)));
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(window.Active());
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace korvane::test
