/* The header as a C program sees it: declarations and the pointer types. */
#include "bitops/bitwerk.h"

uint16_t bitwerk_fill_from_c(void)
{
    wFillHiLo_fn fill = wFillHiLo;
    return fill(0x1234, 0x5678);
}
