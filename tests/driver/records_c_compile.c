/* The shared headers must compile as C: the library's public header includes them. */
#include "driver/core/device_control.h"

uint32_t korvane_records_c_version_code(void)
{
    tCANmsgIo io = {0};
    io.msg.length = 8;
    return IOCTL_CAN_GET_VERSION + io.msg.length;
}
