/*
 * Bitwerk: stateless bit and word helpers with a C interface.
 *
 * The program binds these by name at the first call (dlopen of libBitwerk.so),
 * so besides the declarations this header gives, for every export NAME, the
 * pointer type NAME_fn, and the list BITWERK_FUNCTIONS(X), which calls
 * X(result, NAME, (parameters)) once per export, for building a table of
 * pointers.
 *
 * Addresses are full machine addresses (uintptr_t): cutting them to 32 bits
 * would break every copy on a 64-bit system. Bit numbers and shift counts are
 * taken modulo 32. The 16-bit "Hi/Lo" setters OR the new half in and leave the
 * old bits set, as the callers expect.
 */
#ifndef KORVANE_BITOPS_BITWERK_H
#define KORVANE_BITOPS_BITWERK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BITWERK_FUNCTIONS(X) \
    /* Copies length / 4 32-bit words forward, then length % 4 bytes; overlap is */ \
    /* not treated specially. A length <= 0 copies nothing. Returns destination. */ \
    X(uintptr_t, cmemcpy, (uintptr_t destination, uintptr_t source, int32_t length)) \
    /* The address of the variable. */ \
    X(uintptr_t, ptraslong, (const void* variable)) \
    /* value & (1 << bit): the bit in place. */ \
    X(uint32_t, dwGetBit, (uint32_t value, int32_t bit)) \
    /* Sets (flag != 0) or clears the bit; returns the new value. */ \
    X(uint32_t, dwSetBit, (uint32_t* variable, int32_t bit, int32_t flag)) \
    /* count >= 0: left shift; count < 0: right shift by -count shifting in zeros. */ \
    X(uint32_t, dwShift, (uint32_t value, int32_t count)) \
    /* As dwShift, but a right shift copies the sign bit. */ \
    X(int32_t, lgShift, (int32_t value, int32_t count)) \
    X(uint32_t, dwFillHiLo, (uint32_t high, uint32_t low)) \
    X(uint32_t, dwGetHi, (uint32_t value)) \
    X(uint16_t, dwGetLo, (uint32_t value)) \
    X(uint32_t, dwSetHi, (uint32_t* variable, uint32_t high)) \
    X(uint32_t, dwSetLo, (uint32_t* variable, uint32_t low)) \
    /* The 16-bit value is widened with zeros: bits 16 to 31 read as 0. */ \
    X(uint16_t, wGetBit, (uint16_t value, int32_t bit)) \
    X(uint16_t, wSetBit, (uint16_t* variable, int32_t bit, int32_t flag)) \
    /* The value widened with zeros, then shifted as by dwShift. */ \
    X(uint32_t, wShift, (uint16_t value, int32_t count)) \
    /* The value widened with its sign, then shifted as by lgShift. */ \
    X(int32_t, shShift, (int16_t value, int32_t count)) \
    X(uint16_t, wFillHiLo, (uint32_t high, uint32_t low)) \
    X(uint16_t, wGetHi, (uint32_t value)) \
    X(uint8_t, wGetLo, (uint32_t value)) \
    X(uint16_t, wSetHi, (uint16_t* variable, uint32_t high)) \
    X(uint16_t, wSetLo, (uint16_t* variable, uint32_t low)) \
    /* The bit field of `count` bits at bit `position` of an array of */ \
    /* little-endian 32-bit words, sign-extended when isSigned != 0. Reads */ \
    /* words[position / 32] and, when the field crosses into it, the next word; */ \
    /* C++ callers use bitops/bit_field.h, which checks the position and count. */ \
    X(int32_t, GetValueFromMem, (const uint32_t* words, uint32_t position, int32_t count, int32_t isSigned))

#define BITWERK_DECLARE_(result, name, parameters) \
    __attribute__((visibility("default"))) result name parameters; \
    typedef result(*name##_fn) parameters;
BITWERK_FUNCTIONS(BITWERK_DECLARE_)
#undef BITWERK_DECLARE_

#ifdef __cplusplus
}
#endif

#endif
