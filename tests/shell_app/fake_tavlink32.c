/* A stand-in CAN library for the start tests until the real one is built: the
 * two exports the start procedure binds. */
#include <stdint.h>

__attribute__((visibility("default"))) int16_t InpCANreg(int16_t reg)
{
    return (int16_t)(reg & 0xFF);
}

__attribute__((visibility("default"))) int16_t CloseAllCANnodes(void)
{
    return 0;
}
