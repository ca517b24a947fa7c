// The object table of a VOK module: every object with its type, access, factory
// value and limits, for the node-ID the module boots with. Behaviour beyond
// storing values is attached by ServoModule::addHooks.

#include "sim/module/servo_module.h"

#include <algorithm>
#include <string>

namespace korvane::sim::vok {
namespace {

// One row of the axis tables below. Builder::ranged makes a stored I32 entry of it, so the range
// and the factory value must fit a signed 32-bit number.
struct Param {
    uint8_t sub;
    int64_t min;
    int64_t max;
    int64_t value;
};

// Set parameters of an axis: subindex, range, factory value. The load-level
// scales (0x16, 0x17) are negative while the protection is off; their size
// stays within 600 to 2000 (a hook sees to the gap around 0).
constexpr Param kSetParameters[] = {
    {0x04, 0, 30000, 3000},    {0x05, 0, 30000, 3000},   {0x06, -3000, 3000, 100}, {0x07, -3000, 3000, 100},
    {0x08, 0, 100, 100},       {0x09, -100, 100, 100},   {0x0A, 0, 30, 2},         {0x0B, 0, 30, 2},
    {0x0C, 0, 30, 10},         {0x0D, 0, 30, 5},         {0x0E, 0, 3, 1},          {0x0F, -32768, 32767, 0},
    {0x12, 0, 3, 2},           {0x13, 0, 7, 3},          {0x14, 0, 1, 0},          {0x15, 0, 1, 0},
    {0x16, -2000, 2000, 1000}, {0x17, -2000, 2000, 1000},  {0x18, 0, 1000, 0},       {0x19, 0, 1000, 0},
    {0x1A, 0, 1000, 0},        {0x1B, 0, 30, 0},         {0x1C, 0, 30, 0},
};

// Motion-control parameters of an axis.
constexpr Param kMotionParameters[] = {
    {0x01, 0, 7, 0},          {0x02, -2147483647, 2147483647, 0}, {0x03, 0, 2147483647, 100},
    {0x04, -32767, 32767, 0}, {0x05, 0, 1000, 100},               {0x06, 0, 10000, 100},
    {0x07, 0, 10000, 100},    {0x08, 5, 1000, 50},                {0x09, 0, 1, 0},
    {0x0A, 0, 3, 0},          {0x0B, 0, 100, 100},                {0x0C, 0, 255, 0},
    {0x0D, 0, 10000, 0},      {0x0E, 0, 7, 0},                    {0x0F, 0, 3, 0},
    {0x10, 0, 10000, 0},
};

// These names are the section headings of driveFile, the drive lines of hardwareDefinition and the
// factory text of subindex 2 of an axis, so the three agree as long as they share this array. Axis
// a picks its name by a % 3, which needs three names here.
const char* const kDriveTypes[] = {"NX-5", "NX-10", "NX-20"};
const char* const kMotorTypes[] = {"MT-1500", "MT-3000", "MT-4500"};

// The model's code in the hardware definition file (hwcode).
int hardwareCode(Model model)
{
    switch (model) {
    case Model::Nerx: return 0;
    case Model::Ners: return 1;
    case Model::Nerm: return 2;
    }
    return 0;
}

// The module type of object 0x2000 sub 2, as the program's type list numbers
// it: 1 Nerm 3 kHz, 2 Ners 3 kHz, 3 Ners 9 kHz DSP sampling. The list names
// no Nerx; the simulated Nerx reports the type no other model takes, so that
// every entry has a model.
int moduleType(Model model)
{
    switch (model) {
    case Model::Nerx: return 3;
    case Model::Ners: return 2;
    case Model::Nerm: return 1;
    }
    return 1;
}

// The gain of an analog output: 1, within the 0 to 31 the program accepts.
constexpr int64_t kAnalogOutputGain = 1;

// Builds the factory text of object 0x2000 sub 5 as an INI file with CR LF line ends. The node-ID
// is written with a minus sign, node 5 as "node_id=-5"; ServoModule::commitFile takes the absolute
// value when such a file is written back.
std::string hardwareDefinition(const ModuleConfig& c, uint8_t node, uint8_t rate)
{
    std::string s = "[Common]\r\nhwcode=" + std::to_string(hardwareCode(c.model)) + "\r\ndate=7/2003\r\n"
        "customer=" + c.customerName + "\r\nserienr=" + c.serialNumber + "\r\n\r\n[Can]\r\nnode_id=-"
        + std::to_string(node) + "\r\nnode_br=" + std::to_string(rate) + "\r\n\r\n[Nerx]\r\naxes="
        + std::to_string(c.axes) + "\r\n";
    // Three drive lines and three motor lines are written whatever the number of axes; with two
    // axes "drive3=" stays empty.
    for (int a = 0; a < 3; ++a)
        s += "drive" + std::to_string(a + 1) + "=" + (a < c.axes ? kDriveTypes[a % 3] : "") + "\r\n";
    for (int a = 0; a < 3; ++a)
        s += "motor" + std::to_string(a + 1) + "=" + (a < c.axes ? kMotorTypes[a % 3] : "") + "\r\n";
    return s;
}

std::string driveFile()
{
    std::string s;
    int nominal = 50;
    for (const char* name : kDriveTypes) {
        s += std::string("[") + name + "]\r\nI_nom=" + std::to_string(nominal) + "\r\nI_max="
            + std::to_string(2 * nominal) + "\r\n\r\n";
        // Doubling gives I_nom 50, 100 and 200 for the three drives, and I_max, twice the nominal,
        // 100, 200 and 400.
        nominal *= 2;
    }
    return s;
}

std::string motorFile()
{
    std::string s;
    int speed = 1500;
    for (const char* name : kMotorTypes) {
        s += std::string("[") + name + "]\r\nn_nom=" + std::to_string(speed)
            + "\r\nI_nom=40\r\nM_nom=25\r\nM_max=75\r\nkt=620\r\ninertia=12\r\nrespol=2\r\nmotres=3\r\n"
              "PlCu=80\r\nPlFe=20\r\nPvAir=0\r\nPvWater=0\r\nPh_n_angle=0\r\nPh_n_offset=0\r\n"
              "Ph_M_angle=0\r\nPh_M_offset=0\r\nMc_M_cutoff=0\r\nMc_n_offset=0\r\nP_cont=1200\r\n"
              "R2winding=2500\r\n\r\n";
        // n_nom runs 1500, 3000, 4500 in step with the numbers in kMotorTypes, so a new or
        // reordered name needs this step changed with it.
        speed += 1500;
    }
    return s;
}

// Adds entries to one dictionary and hands back a reference for settings the call has no argument
// for. buildDictionary is done with a reference before it adds the next entry; keep to that unless
// the container behind ObjectDictionary::add is known to leave its entries in place.
class Builder {
public:
    explicit Builder(ObjectDictionary& od) : od_(od) {}

    Entry& number(uint16_t index, uint8_t sub, DataType type, Access access, int64_t value)
    {
        Entry e;
        e.index = index;
        e.sub = sub;
        e.type = type;
        e.access = access;
        e.setNumber(value);
        return od_.add(std::move(e));
    }
    Entry& ro(uint16_t index, uint8_t sub, DataType type, int64_t value)
    {
        return number(index, sub, type, Access::ReadOnly, value);
    }
    Entry& rw(uint16_t index, uint8_t sub, DataType type, int64_t value)
    {
        return number(index, sub, type, Access::ReadWrite, value);
    }
    // A read-write value that "save" keeps.
    Entry& param(uint16_t index, uint8_t sub, DataType type, int64_t value)
    {
        Entry& e = rw(index, sub, type, value);
        // saveGroup passes over entries without this flag, so a plain rw value is back at its
        // factory value after a node reset.
        e.stored = true;
        return e;
    }
    Entry& ranged(uint16_t index, uint8_t sub, int64_t min, int64_t max, int64_t value, bool clamp)
    {
        Entry& e = param(index, sub, DataType::I32, value);
        e.min = min;
        e.max = max;
        e.clamp = clamp;
        return e;
    }
    Entry& text(uint16_t index, uint8_t sub, Access access, const std::string& value, size_t maxSize)
    {
        Entry e;
        e.index = index;
        e.sub = sub;
        e.type = DataType::VisibleString;
        e.access = access;
        // Factory text longer than maxSize is cut, not refused: a 20-character customer name keeps
        // its first 16 at 0x2101 sub 2, while hardwareDefinition carries it whole.
        e.setText(value.substr(0, maxSize));
        e.maxSize = maxSize;
        e.stored = access == Access::ReadWrite;
        return od_.add(std::move(e));
    }
    // A domain is kept in one of two ways. With fileStore, commitFile puts it into non-volatile
    // memory at the write itself; otherwise it is marked as stored and lasts only if a save
    // follows. loadParameters reads the two kinds from separate maps, so the flags must not both
    // be set.
    Entry& domain(uint16_t index, uint8_t sub, const std::string& value, size_t maxSize, bool fileStore)
    {
        Entry e;
        e.index = index;
        e.sub = sub;
        e.type = DataType::Domain;
        e.access = Access::ReadWrite;
        e.setText(value);
        e.maxSize = maxSize;
        e.fileStore = fileStore;
        e.stored = !fileStore;
        return od_.add(std::move(e));
    }

private:
    ObjectDictionary& od_;
};

} // namespace

// Fills od from config_ and node-ID n, for the constructor and for finishBoot. bitRateIndex_ is
// read from the module, so finishBoot has to take over a new rate before the call. Which entries
// exist must follow from config_ alone: after a communication reset finishBoot looks up the old
// communication entries in the new dictionary and dereferences the result.
void ServoModule::buildDictionary(ObjectDictionary& od, uint8_t n) const
{
    const ModuleConfig& c = config_;
    Builder b(od);
    using enum DataType;

    // Communication profile.
    b.ro(0x1000, 0, U32, c.deviceType ? c.deviceType : familyDeviceType(c.model));
    // A placeholder: the read hook works out the error register at the time of the read.
    b.ro(0x1001, 0, U8, 0);
    b.rw(0x1003, 0, U8, 0);
    for (int i = 1; i <= c.errorHistoryCapacity; ++i)
        b.ro(0x1003, uint8_t(i), U32, 0);
    b.ro(0x1004, 0, U32, 0x00040004);
    b.ro(0x1004, 1, U32, 0);
    b.ro(0x1004, 2, U32, 0x00040004);
    b.text(0x1008, 0, Access::ReadOnly,
           c.deviceName.empty() ? std::string("VOK ") + modelName(c.model) : c.deviceName, 64);
    b.text(0x1009, 0, Access::ReadOnly, c.hardwareVersion, 64);
    b.text(0x100A, 0, Access::ReadOnly, c.softwareVersion, 64);
    b.rw(0x100B, 0, U32, 0);
    b.param(0x100C, 0, U16, 0);
    b.param(0x100D, 0, U8, 0);
    // Node 5 gets 0x705. A stored COB-ID built from n must also be listed in followsNodeId, or a
    // saved one keeps pointing at the old node after a node-ID change.
    b.param(0x100E, 0, U32, 0x700 + n);
    b.ro(0x100F, 0, U32, 0x00000002);
    for (uint16_t index : {uint16_t(0x1010), uint16_t(0x1011)}) {
        b.ro(index, 0, U8, 7);
        for (uint8_t sub = 1; sub <= 7; ++sub)
            b.rw(index, sub, U32, 1);
    }
    b.param(0x1014, 0, U32, 0x80 + n);
    b.ro(0x1020, 0, U8, 2);
    b.param(0x1020, 1, U32, 0);
    b.param(0x1020, 2, U32, 0);
    b.ro(0x1200, 0, U8, 2);
    b.ro(0x1200, 1, U32, 0x600 + n);
    b.ro(0x1200, 2, U32, 0x580 + n);
    b.ro(0x1201, 0, U8, 3);
    b.param(0x1201, 1, U32, 0x780 + n);
    b.param(0x1201, 2, U32, 0x680 + n);
    b.param(0x1201, 3, U8, 0).max = 127;
    for (uint16_t i = 0; i < 4; ++i) {
        // Bit 31 marks a COB-ID as not in use, so the fourth pair exists but starts switched off.
        const uint32_t invalid = i == 3 ? 0x80000000u : 0;
        for (auto [base, cob] : {std::pair{uint16_t(0x1400), 0x200u}, std::pair{uint16_t(0x1800), 0x180u}}) {
            const auto index = uint16_t(base + i);
            b.ro(index, 0, U8, 4);
            // With node 5 the second pair gets 0x305 for receiving and 0x285 for sending, the
            // fourth 0x80000505 and 0x80000485.
            b.param(index, 1, U32, invalid | (cob + 0x100 * i + n));
            // Asynchronous, manufacturer-specific: the type the program offers for its own modules.
            b.param(index, 2, U8, 0xFE);
            b.param(index, 3, U16, 0);
            b.param(index, 4, U8, 0);
        }
    }
    b.ro(0x1F50, 0, U8, c.programSlots);
    for (int i = 1; i <= c.programSlots; ++i)
        b.domain(0x1F50, uint8_t(i), "", c.maxFileSize, true);

    // Module.
    b.ro(0x2000, 0, U8, 7);
    b.text(0x2000, 1, Access::ReadWrite, std::string(modelName(c.model)) + " servo module", 32);
    b.param(0x2000, 2, I32, moduleType(c.model));
    Entry& axes = b.param(0x2000, 3, U8, c.axes);
    // The range limits what can be written; the axis objects below are built for c.axes, not for
    // this entry's value.
    axes.min = 1;
    axes.max = 3;
    b.rw(0x2000, 4, I32, 0);
    b.domain(0x2000, 5, hardwareDefinition(c, n, bitRateIndex_), c.maxFileSize, true);
    b.domain(0x2000, 6, driveFile(), c.maxFileSize, true);
    b.domain(0x2000, 7, motorFile(), c.maxFileSize, true);
    for (uint16_t index = 0x2001; index <= 0x2006; ++index) {
        b.ro(index, 0, U8, 3);
        b.param(index, 1, I32, 0);
        b.param(index, 2, I32, index - 0x2001);
        b.param(index, 3, I32, kAnalogOutputGain);
    }
    b.ro(0x2007, 0, U8, 4);
    for (uint8_t sub = 1; sub <= 4; ++sub)
        b.param(0x2007, sub, I32, 0);
    b.ro(0x2008, 0, U8, 6);
    for (uint8_t sub = 1; sub <= 6; ++sub)
        b.param(0x2008, sub, I32, 0);
    if (c.softwareInputs) {
        b.ro(0x2009, 0, U8, 1);
        b.param(0x2009, 1, I32, 0);
    }

    // Axes.
    for (int a = 0; a < c.axes; ++a) {
        // The objects of one axis lie 0x10 above those of the axis before: a = 1 has 0x2020 to
        // 0x2022. groupRanges and the hooks use the same spacing.
        const auto set = uint16_t(0x2010 + 0x10 * a);
        const auto motion = uint16_t(0x2011 + 0x10 * a);
        const auto profiles = uint16_t(0x2012 + 0x10 * a);
        b.ro(set, 0, U8, c.setParameterEntries);
        b.text(set, 1, Access::ReadWrite, "Axis " + std::to_string(a + 1), 32);
        b.text(set, 2, Access::ReadWrite, kDriveTypes[a % 3], 32);
        b.text(set, 3, Access::ReadWrite, kMotorTypes[a % 3], 32);
        for (const Param& p : kSetParameters)
            if (p.sub <= c.setParameterEntries)
                b.ranged(set, p.sub, p.min, p.max, p.value, c.clampParameters);
        // Subindexes 0x10 and 0x11 are left out of kSetParameters because they are read-only and
        // are not saved.
        b.ro(set, 0x10, I32, c.resolverPoles);
        b.ro(set, 0x11, I32, 2);

        // Position and its tolerance window stay within one turn's counts times the pole pairs.
        const int64_t positionLimit = 2147483647 / std::max(c.resolverPoles / 2, 1);
        b.ro(motion, 0, U8, c.motionControlEntries);
        for (const Param& p : kMotionParameters) {
            if (p.sub > c.motionControlEntries)
                continue;
            const bool position = p.sub == 0x02 || p.sub == 0x03;
            // With 2 poles the position limit is the full 2147483647, with 8 poles 536870911.
            // Subindex 0x02 has a negative minimum and gets limits of both signs, while 0x03 keeps
            // its minimum of 0.
            b.ranged(motion, p.sub, position && p.min ? -positionLimit : p.min, position ? positionLimit : p.max,
                     p.value, c.clampParameters);
        }

        b.ro(profiles, 0, U8, 0x3F);
        // A profile takes up 0x10 subindexes: name at 0x01, point count at 0x02, points at 0x0F.
        // The points of the fourth are at 0x3F, the highest subindex announced above.
        for (uint8_t p = 0; p < 4; ++p) {
            b.text(profiles, uint8_t(0x01 + 0x10 * p), Access::ReadWrite, "", 16);
            // Read-only to a client but saved along with the points, since loadParameters puts
            // bytes straight into the entries and runs no hook that would count the points again.
            b.ro(profiles, uint8_t(0x02 + 0x10 * p), I32, 0).stored = true;
            b.domain(profiles, uint8_t(0x0F + 0x10 * p), "", c.maxFileSize, false);
        }
    }

    // Module status.
    b.ro(0x2100, 0, U8, 5);
    Entry& errorWord = b.rw(0x2100, 1, I32, 0);
    errorWord.min = errorWord.max = 0; // only 0 (clear) may be written
    b.ro(0x2100, 2, I32, 0);
    b.ro(0x2100, 3, I32, c.dspVersion);
    // The low three bits are the axes' active-low enable lines and the next three their active-low
    // fault lines, so 0x3F means that no axis is enabled and none has a fault.
    b.ro(0x2100, 4, I32, 0x3F);
    b.ro(0x2100, 5, I32, 0);
    b.ro(0x2101, 0, U8, 3);
    b.text(0x2101, 1, Access::ReadOnly, c.startupDate, 16);
    b.text(0x2101, 2, Access::ReadOnly, c.customerName, 16);
    b.text(0x2101, 3, Access::ReadOnly, c.serialNumber, 16);

    // Axis status and auto-phasing.
    for (int a = 0; a < c.axes; ++a) {
        const auto status = uint16_t(0x2110 + 0x10 * a);
        const auto phasing = uint16_t(0x2111 + 0x10 * a);
        b.ro(status, 0, U8, 9);
        Entry& axisError = b.rw(status, 1, I32, 0);
        axisError.min = axisError.max = 0;
        for (uint8_t sub = 2; sub <= 8; ++sub)
            b.ro(status, sub, I32, 0);
        b.ro(status, 9, I32, 4096);
        b.ro(phasing, 0, U8, 4);
        // A write goes to the phasing through its hook; what reads back is the state that
        // runAutoPhasing puts here, not the last command.
        Entry& command = b.rw(phasing, 1, I32, 0);
        command.min = 0;
        command.max = 2;
        b.ro(phasing, 2, I32, 0);
        b.ro(phasing, 3, I32, 0);
        b.ro(phasing, 4, I32, 0);
    }
}

} // namespace korvane::sim::vok
