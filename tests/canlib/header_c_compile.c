/* The library's public header is a C header: a C program can include it. */
#include "canlib/Tavlink32.h"

int korvane_tavlink32_header_in_c(void)
{
    tSDOchannelStat stat = {0};
    tCANcopyCtl ctl = {0};
    tSDOserverCallback callback = 0;
    return (int)stat.state + (int)ctl.sizeBytes + (callback != 0) + SDO_ERR_LENGTH + SDO_UPLOAD_FILE;
}
