#include "module_fixture.h"

#include <cstdio>

namespace korvane::test {

std::string describe(const Frame& f)
{
    char buf[64];
    if (f.remote) {
        std::snprintf(buf, sizeof buf, "%03X R%d", unsigned(f.id), f.length);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%03X", unsigned(f.id));
    std::string s = buf;
    for (int i = 0; i < f.length; ++i) {
        std::snprintf(buf, sizeof buf, " %02X", f.data[size_t(i)]);
        s += buf;
    }
    return s;
}

std::string describe(const std::vector<Frame>& frames)
{
    std::string s;
    for (const Frame& f : frames)
        s += (s.empty() ? "" : " | ") + describe(f);
    return s;
}

uint32_t ModuleTest::readValue(uint16_t index, uint8_t sub, uint32_t* abortCode)
{
    const auto a = sdo(0x40, index, sub);
    if (abortCode)
        *abortCode = a.size() == 8 && a[0] == 0x80 ? uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24) : 0;
    if (a.size() != 8 || (a[0] & 0xF3) != 0x43)
        return 0xDEADBEEF;
    return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
}

uint32_t ModuleTest::writeValue(uint16_t index, uint8_t sub, uint32_t value, Nanoseconds within)
{
    const auto a = single(exchange(sdoRequest(sdoId(), 0x23, index, sub, value), within));
    if (a.size() == 8 && a[0] == 0x60)
        return 0;
    if (a.size() == 8 && a[0] == 0x80)
        return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
    return 0xDEADBEEF;
}

std::string ModuleTest::upload(uint16_t index, uint8_t sub, uint32_t* abortCode)
{
    if (abortCode)
        *abortCode = 0;
    auto a = sdo(0x40, index, sub);
    if (a.size() != 8)
        return "<no answer>";
    if (a[0] == 0x80) {
        if (abortCode)
            *abortCode = uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
        return "<abort>";
    }
    if ((a[0] & 0x02) != 0) {
        const size_t n = (a[0] & 0x01) ? 4 - ((a[0] >> 2) & 3) : 4;
        return std::string(a.begin() + 4, a.begin() + 4 + long(n));
    }
    std::string data;
    bool toggle = false;
    for (int guardCount = 0; guardCount < 100000; ++guardCount) {
        a = single(exchange(frame(sdoId(), {uint8_t(0x60 | (toggle ? 0x10 : 0)), 0, 0, 0, 0, 0, 0, 0})));
        if (a.size() != 8 || (a[0] & 0xE0) != 0x00 || bool(a[0] & 0x10) != toggle)
            return "<bad segment>";
        const size_t n = 7 - ((a[0] >> 1) & 7);
        data.append(a.begin() + 1, a.begin() + 1 + long(n));
        if (a[0] & 0x01)
            return data;
        toggle = !toggle;
    }
    return "<endless>";
}

uint32_t ModuleTest::download(uint16_t index, uint8_t sub, const std::string& data)
{
    auto a = sdo(0x21, index, sub, uint32_t(data.size()));
    if (a.size() != 8)
        return 0xDEADBEEF;
    if (a[0] == 0x80)
        return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
    bool toggle = false;
    size_t offset = 0;
    do {
        const size_t n = std::min<size_t>(7, data.size() - offset);
        const bool last = offset + n == data.size();
        std::vector<uint8_t> bytes{uint8_t((toggle ? 0x10 : 0) | (7 - n) << 1 | (last ? 1 : 0))};
        bytes.insert(bytes.end(), data.begin() + long(offset), data.begin() + long(offset + n));
        bytes.resize(8, 0);
        a = single(exchange(frame(sdoId(), bytes), 200ms));
        offset += n;
        if (a.size() != 8)
            return 0xDEADBEEF;
        if (a[0] == 0x80)
            return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
        toggle = !toggle;
    } while (offset < data.size());
    return 0;
}

} // namespace korvane::test
