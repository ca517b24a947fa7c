/*
 * Checks a C library of bit, shift, half, copy and bit-field functions against fixed numbers,
 * first by direct calls and then through the built shared library. Tables of named cases drive the
 * parameterised tests. The macro list BITWERK_FUNCTIONS links the last two tests: it yields the
 * pointer table, the names looked up at run time and the set of symbols the library may export.
 * Two tests map their own memory pages, so that a shortened address or a read past the end shows
 * up.
 */
#include "bitops/bitwerk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Defined in a C source file, so the declaration needs C linkage to find the unmangled name.
extern "C" uint16_t bitwerk_fill_from_c(void);

namespace {

TEST(Bitwerk, HeaderServesCPrograms)
{
    // Only the low byte of each argument counts: 0x34 becomes the high byte and 0x78 the low one.
    EXPECT_EQ(bitwerk_fill_from_c(), 0x3478);
}

// One input with the expected results of reading and of writing the same bit. The read result
// keeps the bit in its place, so bit 31 reads as 0x80000000 and not as 1.
struct BitCase {
    const char* name;
    uint32_t value;
    int32_t bit;
    int32_t flag;
    uint32_t get;   // dwGetBit(value, bit)
    uint32_t set;   // dwSetBit(&value, bit, flag)
};

// GoogleTest finds this overload by argument type and prints the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const BitCase& c, std::ostream* os) { *os << c.name; }

class BitwerkBits : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitwerkBits, GetAndSetOf32BitValues)
{
    const auto& c = GetParam();
    EXPECT_EQ(dwGetBit(c.value, c.bit), c.get);
    uint32_t variable = c.value;
    // The setter both changes the variable and returns the new value, so the two are checked
    // apart.
    EXPECT_EQ(dwSetBit(&variable, c.bit, c.flag), c.set);
    EXPECT_EQ(variable, c.set);
}

// The bit number is taken modulo 32: 33 means bit 1 and -1 means bit 31. Any non-zero flag sets
// the bit, as the -1 in SetBitZero shows.
INSTANTIATE_TEST_SUITE_P(Bitwerk, BitwerkBits, ::testing::Values(
    BitCase{"TopBitInPlace", 0x80000000u, 31, 0, 0x80000000u, 0u},
    BitCase{"BitNumberModulo32", 0x00000002u, 33, 1, 0x00000002u, 0x00000002u},
    BitCase{"ClearBitNotSet", 0x00000001u, 4, 0, 0u, 0x00000001u},
    BitCase{"SetBitZero", 0xFFFFFFF0u, 0, -1, 0u, 0xFFFFFFF1u},
    BitCase{"NegativeBitNumber", 0x80000000u, -1, 0, 0x80000000u, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

// The 16-bit counterpart of BitCase, with results cut to 16 bits.
struct WordBitCase {
    const char* name;
    uint16_t value;
    int32_t bit;
    int32_t flag;
    uint16_t get;
    uint16_t set;
};

void PrintTo(const WordBitCase& c, std::ostream* os) { *os << c.name; }

class BitwerkWordBits : public ::testing::TestWithParam<WordBitCase> {};

TEST_P(BitwerkWordBits, GetAndSetOf16BitValues)
{
    const auto& c = GetParam();
    EXPECT_EQ(wGetBit(c.value, c.bit), c.get);
    uint16_t variable = c.value;
    EXPECT_EQ(wSetBit(&variable, c.bit, c.flag), c.set);
    EXPECT_EQ(variable, c.set);
}

// Bit numbers still wrap at 32 and not at 16. So 34 means bit 2, while 16 stays 16, lies above the
// word, reads as 0 and leaves the variable as it was.
INSTANTIATE_TEST_SUITE_P(Bitwerk, BitwerkWordBits, ::testing::Values(
    WordBitCase{"TopBit", 0x8000, 15, 0, 0x8000, 0x0000},
    WordBitCase{"SetLowBit", 0x1200, 1, 1, 0x0000, 0x1202},
    WordBitCase{"BitsAbove15ReadAsZeroAndChangeNothing", 0xFFFF, 16, 0, 0x0000, 0xFFFF},
    WordBitCase{"BitNumberModulo32", 0x0004, 34, 0, 0x0004, 0x0000}),
    [](const auto& info) { return std::string(info.param.name); });

// A positive count shifts left and a negative one right. The two results differ only when a value
// with its top bit set moves right.
struct ShiftCase {
    const char* name;
    uint32_t value;
    int32_t count;
    uint32_t logical;    // dwShift
    uint32_t arithmetic; // lgShift, as its bit pattern
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class BitwerkShifts : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(BitwerkShifts, LogicalAndArithmetic)
{
    const auto& c = GetParam();
    EXPECT_EQ(dwShift(c.value, c.count), c.logical);
    // The signed result is compared as a bit pattern, so both columns of the table can be written
    // in hex.
    EXPECT_EQ(static_cast<uint32_t>(lgShift(static_cast<int32_t>(c.value), c.count)), c.arithmetic);
}

// The size of the count is taken modulo 32 in both directions: 33 shifts left by 1 and -33 shifts
// right by 1. Bits pushed out on the left are lost, so 0xC0000001 by 1 gives 0x80000002.
INSTANTIATE_TEST_SUITE_P(Bitwerk, BitwerkShifts, ::testing::Values(
    ShiftCase{"RightOfTopBit", 0x80000000u, -4, 0x08000000u, 0xF8000000u},
    ShiftCase{"Left", 0x00000003u, 4, 0x00000030u, 0x00000030u},
    ShiftCase{"LeftOutOfTheWord", 0xC0000001u, 1, 0x80000002u, 0x80000002u},
    ShiftCase{"RightOfPositive", 0x70000000u, -28, 0x00000007u, 0x00000007u},
    ShiftCase{"Zero", 0x12345678u, 0, 0x12345678u, 0x12345678u},
    ShiftCase{"CountModulo32", 0x00000001u, 33, 0x00000002u, 0x00000002u},
    ShiftCase{"RightCountModulo32", 0x80000000u, -33, 0x40000000u, 0xC0000000u}),
    [](const auto& info) { return std::string(info.param.name); });

// The value becomes 32 bits wide before it moves, so bits leaving the low half are kept: 0x4000 by
// 2 is 0x10000. The widening decides the rest: -2 is 0xFFFE with zeros in front and gives 0x7FFF
// when shifted right by 1, but stays negative and gives -1 with its sign extended.
TEST(Bitwerk, SixteenBitShiftsWidenFirst)
{
    const struct {
        int16_t value;
        int32_t count;
        uint32_t zeroWidened; // wShift
        int32_t signWidened;  // shShift
    } cases[] = {
        {-2, -1, 0x7FFF, -1},
        {-2, 4, 0xFFFE0, -32},
        {0x4000, 2, 0x10000, 0x10000},
        {-32768, -15, 0x1, -1},
        {1, 31, 0x80000000u, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " by " << c.count);
        EXPECT_EQ(wShift(static_cast<uint16_t>(c.value), c.count), c.zeroWidened);
        EXPECT_EQ(shShift(c.value, c.count), c.signWidened);
    }
}

TEST(Bitwerk, HalvesOf32BitValues)
{
    EXPECT_EQ(dwFillHiLo(0x1234, 0x5678), 0x12345678u);
    EXPECT_EQ(dwFillHiLo(0xABCD1234, 0xFFFF5678), 0x12345678u) << "only the low halves count";
    EXPECT_EQ(dwGetHi(0x87654321u), 0x8765u) << "zeros shifted in";
    EXPECT_EQ(dwGetLo(0x87654321u), 0x4321u);

    // The setters OR the new half into the old one. With 0x0001 in the high half, setting 0x0004
    // leaves 0x0005, and setting 0 over ones changes nothing. A caller who wants a plain
    // replacement must clear the half first.
    const struct {
        uint32_t before;
        uint32_t half;
        uint32_t afterHi;
        uint32_t afterLo;
    } cases[] = {
        {0x00010002u, 0x0004u, 0x00050002u, 0x00010006u}, // old halves are not cleared
        {0x00000000u, 0xFFFF1234u, 0x12340000u, 0x00001234u},
        {0xFFFFFFFFu, 0x0000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        // Each setter works on its own copy, as the first would otherwise change the input of the
        // second.
        uint32_t hi = c.before;
        uint32_t lo = c.before;
        EXPECT_EQ(dwSetHi(&hi, c.half), c.afterHi);
        EXPECT_EQ(hi, c.afterHi);
        EXPECT_EQ(dwSetLo(&lo, c.half), c.afterLo);
        EXPECT_EQ(lo, c.afterLo);
    }
}

TEST(Bitwerk, BytesOf16BitValues)
{
    EXPECT_EQ(wFillHiLo(0x1234, 0x5678), 0x3478);
    EXPECT_EQ(wGetHi(0x12345678u), 0x3456) << "the low 16 bits of value >> 8";
    EXPECT_EQ(wGetLo(0x12345678u), 0x78);

    // The same OR on bytes: 0x01 and 0x04 make 0x05. Only the low byte of the new value is used,
    // so 0xFF12 contributes 0x12.
    const struct {
        uint16_t before;
        uint32_t half;
        uint16_t afterHi;
        uint16_t afterLo;
    } cases[] = {
        {0x0102, 0x04, 0x0502, 0x0106},
        {0x0000, 0xFF12, 0x1200, 0x0012},
    };
    for (const auto& c : cases) {
        uint16_t hi = c.before;
        uint16_t lo = c.before;
        EXPECT_EQ(wSetHi(&hi, c.half), c.afterHi);
        EXPECT_EQ(hi, c.afterHi);
        EXPECT_EQ(wSetLo(&lo, c.half), c.afterLo);
        EXPECT_EQ(lo, c.afterLo);
    }
}

TEST(Bitwerk, MemoryCopyWordsThenBytes)
{
    // The lengths cover bytes only (1, 3), whole words (4, 8), words with a rest (5, 11) and
    // nothing at all (0 and the negative -7).
    for (int32_t length : {0, 1, 3, 4, 5, 8, 11, -7}) {
        SCOPED_TRACE(length);
        std::array<uint8_t, 16> source{};
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i + 1);
        std::array<uint8_t, 16> destination{};
        // The filler does not occur in the source, which holds 1 to 16, so a byte written before
        // or behind the target range is noticed.
        destination.fill(0xEE);
        const auto to = reinterpret_cast<uintptr_t>(destination.data() + 1); // unaligned on purpose
        EXPECT_EQ(cmemcpy(to, reinterpret_cast<uintptr_t>(source.data()), length), to);
        // A negative length must count as 0 here, since a plain cast to size_t would make it huge.
        const std::size_t copied = length > 0 ? static_cast<std::size_t>(length) : 0;
        for (std::size_t i = 0; i < destination.size(); ++i)
            EXPECT_EQ(destination[i], (i >= 1 && i <= copied) ? source[i - 1] : 0xEE) << "byte " << i;
    }
}

TEST(Bitwerk, MemoryCopyOverlapIsForwardWordWise)
{
    // Forward by one word: each word is read before it is written, so the
    // pattern repeats, as the word-wise forward copy always did.
    std::array<uint32_t, 4> words{1, 2, 3, 4};
    const auto base = reinterpret_cast<uintptr_t>(words.data());
    // Source and target overlap by two words. Copying forward, the 1 is carried into each next
    // word; a copy that preserved the overlapping source, such as memmove, would leave 1, 1, 2, 3.
    cmemcpy(base + 4, base, 12);
    EXPECT_EQ(words, (std::array<uint32_t, 4>{1, 1, 1, 1}));
}

// On a 64-bit system addresses above 4 GiB are the rule; a copy through an
// address cut to 32 bits would land elsewhere or fault.
TEST(Bitwerk, AddressesAreKeptWhole)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // The address is only a hint without MAP_FIXED, and the kernel may place the page elsewhere.
    // The check below therefore confirms that it lies above 4 GiB before the test relies on it.
    void* high = ::mmap(reinterpret_cast<void*>(uintptr_t{0x5a0000000000}), static_cast<std::size_t>(page),
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(high, MAP_FAILED);
    ASSERT_GT(reinterpret_cast<uintptr_t>(high), uintptr_t{0xFFFFFFFF}) << "the test needs an address above 4 GiB";

    EXPECT_EQ(ptraslong(high), reinterpret_cast<uintptr_t>(high));
    uint32_t local = 0;
    EXPECT_EQ(ptraslong(&local), reinterpret_cast<uintptr_t>(&local));

    const char text[] = "CAN frame";
    // The size includes the terminating zero, 10 bytes in all, so the copy ends with a rest
    // shorter than a word.
    EXPECT_EQ(cmemcpy(ptraslong(high), ptraslong(text), sizeof text), reinterpret_cast<uintptr_t>(high));
    EXPECT_STREQ(static_cast<const char*>(high), text);
    ::munmap(high, static_cast<std::size_t>(page));
}

// Bits are numbered through the words from bit 0 of the first, so position 54 is bit 22 of the
// second word. With isSigned set, the top bit of the field itself is the sign.
struct FieldCase {
    const char* name;
    std::vector<uint32_t> words;
    uint32_t position;
    int32_t count;
    int32_t isSigned;
    int32_t expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class BitwerkFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BitwerkFields, ExtractsTheField)
{
    const auto& c = GetParam();
    EXPECT_EQ(GetValueFromMem(c.words.data(), c.position, c.count, c.isSigned), c.expected);
}

// From position 28, the top four bits of the first word form the low end of the field and the
// second word supplies the rest. Five bits give 0x1F, whose top bit is set, so the signed result
// is -1. Eight bits give the same 0x1F with a clear top bit, so it stays 31.
INSTANTIATE_TEST_SUITE_P(Bitwerk, BitwerkFields, ::testing::Values(
    FieldCase{"AcrossWordsUnsignedSign", {0xF0000000u, 0x1u}, 28, 8, 1, 31},
    FieldCase{"AcrossWordsNegative", {0xF0000000u, 0x1u}, 28, 5, 1, -1},
    FieldCase{"AcrossWordsUnsigned", {0xF0000000u, 0x1u}, 28, 5, 0, 0x1F},
    FieldCase{"InsideFirstWord", {0x00000A50u}, 4, 8, 0, 0xA5},
    FieldCase{"InsideFirstWordSigned", {0x00000A50u}, 4, 8, 1, static_cast<int32_t>(0xFFFFFFA5u)},
    FieldCase{"SecondWord", {0u, 0x00C00000u}, 54, 2, 0, 3},
    FieldCase{"WholeWord", {0xDEADBEEFu}, 0, 32, 0, static_cast<int32_t>(0xDEADBEEFu)},
    FieldCase{"WholeWordAcross", {0xAD000000u, 0x00BEEFDEu}, 24, 32, 1, static_cast<int32_t>(0xBEEFDEADu)},
    FieldCase{"SingleBitSigned", {0x8u}, 3, 1, 1, -1},
    FieldCase{"TopBitOfWord", {0x80000000u}, 31, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A field at the very end of the caller's words is read without touching the
// memory behind them: the words end at a page that may not be read.
TEST(Bitwerk, FieldAtTheEndReadsNothingBehindIt)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Both pages come from one mapping, which guarantees that the second directly follows the
    // first. Taking away its access rights turns a read past the end into a crash.
    auto* area = static_cast<uint8_t*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::mprotect(area + page, page, PROT_NONE), 0);
    // The last four readable bytes; the next address is already in the locked page.
    auto* last = reinterpret_cast<uint32_t*>(area + page - 4);
    *last = 0x80000001u;
    EXPECT_EQ(GetValueFromMem(last, 0, 32, 0), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(GetValueFromMem(last, 31, 1, 1), -1);
    // Starting one word earlier, position 63 is again the top bit of the last word, now reached as
    // the second word of the field's memory.
    EXPECT_EQ(GetValueFromMem(last - 1, 63, 1, 0), 1);
    ::munmap(area, 2 * page);
}

// Collects the function names by expanding the header's list, so a function added there is
// expected in the tests below without a second list to maintain.
std::set<std::string> tableNames()
{
    std::set<std::string> names;
#define BITWERK_NAME(result, name, parameters) names.insert(#name);
    BITWERK_FUNCTIONS(BITWERK_NAME)
#undef BITWERK_NAME
    return names;
}

// The program binds every export by name through a table of pointers.
TEST(Bitwerk, BindsByNameThroughThePointerTable)
{
    // RTLD_NOW resolves the library's function references at load time, so an unresolved one fails
    // here and not at a later call.
    void* library = ::dlopen(BITWERK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    struct {
// The list generates one pointer per function, each with the type the header declares for it.
#define BITWERK_MEMBER(result, name, parameters) name##_fn name = nullptr;
        BITWERK_FUNCTIONS(BITWERK_MEMBER)
#undef BITWERK_MEMBER
    } table;
// A missing name is reported without stopping, so one run lists them all.
#define BITWERK_BIND(result, name, parameters) \
    table.name = reinterpret_cast<name##_fn>(::dlsym(library, #name)); \
    EXPECT_NE(table.name, nullptr) << #name;
    BITWERK_FUNCTIONS(BITWERK_BIND)
#undef BITWERK_BIND
    EXPECT_EQ(tableNames().size(), 21u);
    // Stops the test before a call through a null pointer.
    ASSERT_NE(table.wFillHiLo, nullptr);
    EXPECT_EQ(table.wFillHiLo(0x1234, 0x5678), 0x3478);
    ::dlclose(library);
}

TEST(Bitwerk, ExportsNothingButTheTable)
{
    // The posix format puts the symbol name first on the line, which is why the loop below cuts at
    // the first space.
    const std::string command = std::string("nm -D --defined-only --format=posix '") + BITWERK_LIBRARY_PATH + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line, std::strcspn(line, " "));
        // The linker's own markers are not ours.
        if (name != "_init" && name != "_fini" && name != "_edata" && name != "_end" && name != "__bss_start")
            exported.insert(name);
    }
    // The exit status tells a failed nm run apart from a library with wrong exports.
    ASSERT_EQ(::pclose(pipe), 0) << command;
    // Equality works both ways: an extra symbol fails the test, and so does a missing one.
    EXPECT_EQ(exported, tableNames());
}

} // namespace
