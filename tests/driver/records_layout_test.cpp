// The wire between library and driver: codes and record positions.
#include "driver/core/device_control.h"

#include <gtest/gtest.h>

// The definition is compiled as C, so C linkage is needed for the names to match when linking.
extern "C" uint32_t korvane_records_c_version_code(void);

TEST(DriverRecords, ControlCodesFollowTheDeviceTypeLayout)
{
    struct Code { uint32_t code; uint32_t expected; };
    // A code is the device type 0x22 shifted left by 16 plus the function number shifted left by
    // 2. Function 0x801 gives 0x222004, and function 0x840 gives 0x222100.
    const Code codes[] = {
        {IOCTL_CAN_INP_REG, 0x222004},      {IOCTL_CAN_OUT_REG, 0x222008},
        {IOCTL_CAN_RESET, 0x22200C},        {IOCTL_CAN_RESTART_NODE, 0x222010},
        {IOCTL_CAN_OPEN_NODE, 0x222014},    {IOCTL_CAN_CLOSE_NODE, 0x222018},
        {IOCTL_CAN_PUT_OBJ, 0x22201C},      {IOCTL_CAN_GET_OBJ, 0x222020},
        {IOCTL_CAN_GET_MSG, 0x222024},      {IOCTL_CAN_PUT_MSG, 0x222028},
        {IOCTL_CAN_TEST_NODE, 0x22202C},    {IOCTL_CAN_OPEN_OBJ, 0x222030},
        {IOCTL_CAN_CLOSE_OBJ, 0x222034},    {IOCTL_CAN_TEST_OBJ, 0x222038},
        {IOCTL_CAN_SET_OBJ_ID, 0x22203C},   {IOCTL_CAN_RQST_OBJ, 0x222040},
        {IOCTL_CAN_STATUS_NODE, 0x222044},  {IOCTL_CAN_STATUS_OBJ, 0x222048},
        {IOCTL_CAN_PUT_MASK, 0x22204C},     {IOCTL_CAN_GET_MASK, 0x222050},
        {IOCTL_CAN_TIMEOUT_NODE, 0x222054}, {IOCTL_CAN_TIMEOUT_OBJ, 0x222058},
        {IOCTL_CAN_CLEAR_FIFO, 0x22205C},   {IOCTL_CAN_LEVEL_FIFO, 0x222060},
        {IOCTL_CAN_INTERRUPT, 0x222064},    {IOCTL_CAN_GET_ENTRIES, 0x222068},
        {IOCTL_CAN_CANCEL_MSG, 0x22206C},
        {IOCTL_CAN_GET_VERSION, 0x222100},
    };
    for (const auto& c : codes)
        EXPECT_EQ(c.code, c.expected) << std::hex << c.expected;
    // The C side adds a message length of 8 to the version code: 0x222100 + 8 = 0x222108.
    EXPECT_EQ(korvane_records_c_version_code(), 0x222108u);
}

TEST(DriverRecords, MessageBytesSitWhereTheWireExpectsThem)
{
    tCANmsgIo io{};
    io.word = 17;
    io.msg.id = 0x12345678;
    io.msg.length = 8;
    io.msg.extended = 4;
    io.msg.data[0] = 0xA1;
    io.msg.data[7] = 0xA8;
    io.msg.timeStamp = 0xCAFEBABE;
    // The record is viewed as raw bytes because offsets are what both sides must agree on. The
    // data fills bytes 10 to 17 and the time stamp starts at 20, lowest byte first, so 0xCAFEBABE
    // begins with 0xBE and ends with 0xCA at 23.
    const auto* b = reinterpret_cast<const uint8_t*>(&io);
    EXPECT_EQ(b[0], 17);
    EXPECT_EQ(b[4], 0x78); // little-endian identifier at byte 4
    EXPECT_EQ(b[7], 0x12);
    EXPECT_EQ(b[8], 8);
    EXPECT_EQ(b[9], 4);
    EXPECT_EQ(b[10], 0xA1);
    EXPECT_EQ(b[17], 0xA8);
    EXPECT_EQ(b[20], 0xBE);
    EXPECT_EQ(b[23], 0xCA);
}
