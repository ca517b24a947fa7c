#include "chain_fixture.h"

#include "comm/error_history.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "sim/module/sdo_server.h"

#include <set>

namespace korvane::test {
namespace {

using sim::vok::DataType;
using sim::vok::SdoFault;

// Keeps forced and ordinary polls apart, because the number of forced ones tells how far an upload
// came: none after a failed node check, one for an unsupported device, two after a full upload.
class CountingMonitor final : public shell::MonitorServices {
public:
    void PollDevice(bool forced) override { forced ? ++forcedPolls : ++polls; }
    int forcedPolls = 0;
    int polls = 0;
};

// Starts out running, so a test can see both that a transfer stopped the timer, from stops, and
// that it was started again, from running.
class CountingTimer final : public shell::DisplayTimer {
public:
    void stop() override
    {
        running = false;
        ++stops;
    }
    void start() override { running = true; }
    bool running = true;
    int stops = 0;
};

// Objects that steer what the upload reads, or that the module computes.
bool steering(const sim::vok::Entry& e)
{
    // An onRead hook supplies the value itself, so a stored number would not show, and text
    // objects take no number.
    if (e.onRead || !sim::vok::isNumeric(e.type))
        return true;
    // Sub 0 of an array or record holds its number of entries, which decides how much is read. The
    // four indices named here carry a plain value there instead.
    if (e.sub == 0 && e.index != 0x100C && e.index != 0x100D && e.index != 0x100E && e.index != 0x1014)
        return true;
    // For these indices the subs above zero are left alone too, which the check before lets
    // through.
    switch (e.index) {
    case 0x1003: case 0x100B: case 0x100F: case 0x1004: case 0x1F50: return true;
    default: break;
    }
    if (e.index >= 0x1200 && e.index < 0x1300 && (e.sub == 1 || e.sub == 2))
        return true;   // the module's own SDO identifiers
    // Sub 3 of 0x2000 is the axis count the upload goes by; another number there would change
    // which axes are read.
    return (e.index == 0x2000 && e.sub >= 3) || e.index >= 0x2100;
}

// Every other numeric object gets a value of its own, so that a field mapped
// to the wrong object shows.
void giveDistinctValues(ServoModule& m)
{
    for (auto& [key, e] : m.dictionary().entries()) {
        if (steering(e))
            continue;
        // The remainder plus one lies between 1 and 200, so it fits a byte and is not zero. Index
        // 0x2010 sub 4 gives 106732, remainder 132, value 133; in a wider type the same object
        // gets 0x201004. Bytes of different objects may still coincide.
        const std::int64_t distinct = (e.index * 13 + e.sub * 7) % 200 + 1;
        e.setNumber(e.type == DataType::U8 ? distinct : e.index * 0x100 + e.sub);
    }
}

// Puts the counting monitor and timer in place of the real ones and catches the module identity
// that an upload hands on. The tests connect a module themselves, since many need their own
// options.
class TransferTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::installMonitorServices(&monitor);
        shell::installDisplayTimer(&timer);
        comm::installModuleIdentitySink([this](const comm::ModuleIdentity& read) {
            identity = read;
            ++identities;
        });
    }
    void TearDown() override
    {
        // The sink's lambda holds this fixture's pointer and the timer is one of its members, so
        // both are taken out before the fixture is destroyed.
        comm::installModuleIdentitySink({});
        shell::installDisplayTimer(nullptr);
        CommChainTest::TearDown();
    }

    // What the uploads handed on of the module's identity.
    comm::ModuleIdentity identity;
    int identities = 0;

    // Every row the upload reads holds the module's value of its object.
    void expectImageMatches(ServoModule& m, const std::vector<comm::ParameterRow>& rows)
    {
        for (const comm::ParameterRow& row : rows) {
            // A row that is not read, or whose gate is closed, keeps whatever the image held
            // before, so comparing it would prove nothing.
            if (!(row.use & (comm::Read | comm::ReadPlain)) || !comm::GateOpen(row))
                continue;
            // The key packs the index above an eight-bit sub-index: 0x201004 is index 0x2010, sub
            // 4.
            const auto* e = m.dictionary().find(static_cast<std::uint16_t>(row.key >> 8), row.key & 0xFF);
            ASSERT_NE(e, nullptr) << std::hex << row.key;
            // The row's device pointer is untyped; the width says which type lies behind it, and a
            // cast that disagrees would read the wrong bytes. Split rows are not compared here.
            switch (row.width) {
            case comm::Width::B: EXPECT_EQ(*static_cast<std::uint8_t*>(row.device), e->number()) << std::hex << row.key; break;
            case comm::Width::I: EXPECT_EQ(*static_cast<std::int16_t*>(row.device), e->number()) << std::hex << row.key; break;
            // The cast brings an unsigned 32-bit value with its top bit set to the same negative
            // number that the image's signed field holds.
            case comm::Width::L: EXPECT_EQ(*static_cast<std::int32_t*>(row.device), static_cast<std::int32_t>(e->number())) << std::hex << row.key; break;
            case comm::Width::T:
            case comm::Width::T16:
                EXPECT_EQ(static_cast<QString*>(row.device)->trimmed().toStdString(), e->text()) << std::hex << row.key;
                break;
            case comm::Width::Split: break;
            }
        }
    }

    // (index, sub) of the SDO requests of one kind: 0x20 downloads, 0x40 uploads.
    std::multiset<std::pair<int, int>> requests(int command)
    {
        // A multiset, so that an object requested twice counts twice.
        std::multiset<std::pair<int, int>> out;
        // 0x601 carries the requests to node 1. The top three bits of byte 0 are the command:
        // 0x23, a four-byte expedited download, masks to 0x20. Later segments of a long text have
        // other command bits, so one transfer counts once. The index comes low byte first: 0x10,
        // 0x20 is 0x2010.
        for (const WireEntry& w : chain->wire())
            if (w.fromAdapter && w.frame.id == 0x601 && (w.frame.data[0] & 0xE0) == command)
                out.insert({w.frame.data[1] | w.frame.data[2] << 8, w.frame.data[3]});
        return out;
    }

    CountingMonitor monitor;
    CountingTimer timer;
};

// setEntries and motionEntries are the highest sub-indices the module offers in each axis's 0x2010
// and 0x2011 type of record, so lower numbers stand for devices that lack the last fields.
struct Variant {
    const char* name;
    std::uint32_t deviceType;
    int setEntries;
    int motionEntries;
    int axes;
};

class UploadVariantTest : public TransferTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(UploadVariantTest, DeviceImageEqualsTheModule)
{
    // The values are spread after connecting and before the upload. A negative mark in the two
    // optional fields tells a skipped read from one that was made.
    const Variant& v = GetParam();
    ModuleDescription d;
    d.axes = v.axes;
    d.options = {"DeviceType=" + std::to_string(v.deviceType), "SetEntries=" + std::to_string(v.setEntries),
                 "MotionEntries=" + std::to_string(v.motionEntries)};
    ServoModule& m = connect(d);
    giveDistinctValues(m);
    shell::model().DeviceAxes[0].VelocityControlIGainOff = -5;   // kept when the device lacks it
    shell::model().DeviceAxes[0].SwitchTime = -6;

    comm::UploadAllParameters();

    const shell::ModelData& md = shell::model();
    EXPECT_EQ(md.DeviceComm.DeviceType, static_cast<std::int32_t>(v.deviceType));
    EXPECT_EQ(md.WorkspaceComm.DeviceType, static_cast<std::int32_t>(v.deviceType));
    // The profile is the low half of the device type: 0x00020064 gives 0x64, which is 100.
    EXPECT_EQ(shell::shared().DeviceProfile, static_cast<std::int32_t>(v.deviceType & 0xFFFF));
    EXPECT_EQ(md.DeviceComm.NodeID, 1);
    EXPECT_EQ(md.WorkspaceComm.DeviceName, odText(m, 0x1008, 0));
    EXPECT_EQ(md.DeviceComm.SWVersion, odText(m, 0x100A, 0));
    EXPECT_EQ(md.DeviceComm.NumOfServerSdos, 2);
    EXPECT_EQ(md.DeviceComm.NumOfClientSdos, 0);
    EXPECT_EQ(md.DeviceComm.NumOfRxPdos, 4);
    EXPECT_EQ(md.DeviceComm.NumOfTxPdos, 4);
    // A few fields named outright, so the table itself is checked too.
    EXPECT_EQ(md.DeviceComm.GuardTime, odNumber(m, 0x100C, 0));
    EXPECT_EQ(md.DeviceComm.ReceivePdo[2].InhibitTime, odNumber(m, 0x1402, 3));
    EXPECT_EQ(md.DeviceComm.TransmitPdo[3].CMSpriorityGroup, odNumber(m, 0x1803, 4));
    EXPECT_EQ(md.DeviceComm.ServerSdoPar[1].NodeIDOfSDOs, odNumber(m, 0x1201, 3));
    EXPECT_EQ(md.DeviceModul.AnalogOut[5].Gain, odNumber(m, 0x2006, 3));
    EXPECT_EQ(md.DeviceModul.AxesNum, v.axes);
    // Axis records lie 0x10 apart, so the last of three axes is found at 0x2030.
    EXPECT_EQ(md.DeviceAxes[v.axes - 1].MotorTorqueLimit, odNumber(m, 0x2010 + 0x10 * (v.axes - 1), 8));
    EXPECT_EQ(md.DeviceAxes[0].CurrentControlGain, odNumber(m, 0x2010, 0x0E));
    EXPECT_EQ(md.DeviceAxes[0].NumOfSetEntries, v.setEntries);
    EXPECT_EQ(md.DeviceAxes[0].NumOfMotionCtrlEntries, v.motionEntries);
    // Sub 0x1C is entry 28, so the variant with 28 entries reads it and those with 26 and 27 keep
    // -5. In the same way sub 0x10 below is entry 16, which 13 and 14 do not reach.
    EXPECT_EQ(md.DeviceAxes[0].VelocityControlIGainOff, v.setEntries > 27 ? odNumber(m, 0x2010, 0x1C) : -5);
    EXPECT_EQ(md.DeviceAxes[0].SwitchTime, v.motionEntries > 15 ? odNumber(m, 0x2011, 0x10) : -6);
    EXPECT_EQ(md.DeviceAxes[0].Desc, "Axis 1");
    EXPECT_EQ(identities, 1);
    EXPECT_EQ(identity.DSPVersion, 308);
    EXPECT_EQ(identity.ModulText[2], QString("000001").leftJustified(16));

    expectImageMatches(m, comm::CommunicationRows());
    expectImageMatches(m, comm::ModuleRows());
    for (int a = 0; a < v.axes; ++a)
        expectImageMatches(m, comm::AxisRows(a));
    // The image has four axis records. Index 3 is free with three axes, index 2 with one or two.
    EXPECT_EQ(md.DeviceAxes[v.axes < 3 ? 2 : 3], shell::AxisData{}) << "axes beyond the device stay untouched";

    EXPECT_TRUE(errors().empty()) << errors().size() << " entries, first key " << std::hex
                                  << (errors().empty() ? 0 : errors()[0].ObjectKey);
    // The transfer has to leave the surroundings as it found them: polling on, the timer stopped
    // once and running again, the busy state set once and taken back.
    EXPECT_EQ(monitor.forcedPolls, 2);
    EXPECT_TRUE(shell::shared().PollEnabled);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(timer.stops, 1);
    EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
}

const Variant variants[] = {
    {"type100_full", 0x00020064, 28, 16, 3},
    {"type101_older", 0x00000065, 26, 13, 2},
    {"type100_27_14", 0x00000064, 27, 14, 1},
};
INSTANTIATE_TEST_SUITE_P(Variants, UploadVariantTest, ::testing::ValuesIn(variants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, UnsupportedDeviceReadsTheCommunicationProfileOnly)
{
    ModuleDescription d;
    d.options = {"DeviceType=" + std::to_string(0x00020191)};
    ServoModule& m = connect(d);
    // A leftover from an earlier device; the zero below shows that the upload cleared it. Profile
    // 0x191, which is 401, is likewise reported as 0.
    shell::shared().ProfilesInDevice = 7;
    chain->clearWire();
    comm::UploadAllParameters();
    EXPECT_EQ(shell::shared().DeviceProfile, 0);
    EXPECT_EQ(shell::shared().ProfilesInDevice, 0);
    expectImageMatches(m, comm::CommunicationRows());
    for (const auto& [index, sub] : requests(0x40))
        EXPECT_LT(index, 0x2000) << std::hex << index;
    EXPECT_EQ(monitor.forcedPolls, 1);
}

TEST_F(TransferTest, SilentAndWrongNodesEndTheUploadWithTheirMessage)
{
    ServoModule& m = connect();
    // Silent module.
    m.setFault(0x1000, 0, {SdoFault::Kind::Silence});
    comm::UploadAllParameters();
    EXPECT_EQ(host.messages, QStringList{"No answer from Node-ID 1"});
    EXPECT_EQ(host.titles, QStringList{"CANopen SDO-Communication"});
    // A silent node takes the program offline, unlike the wrong node-ID further down, which leaves
    // it online.
    EXPECT_FALSE(shell::shared().Online);
    EXPECT_EQ(monitor.forcedPolls, 0);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_TRUE(shell::shared().PollEnabled);

    // Wrong node-ID answer.
    m.clearFaults();
    // Needed after the silent case: an offline upload sends nothing, so the node-ID would not even
    // be asked for.
    shell::shared().Online = true;
    host.messages.clear();
    // Answers node-ID 7, low byte first, where the workspace expects 1. The zero returned means no
    // abort.
    m.dictionary().find(0x100B, 0)->onRead = [](sim::vok::Entry&, sim::vok::Bytes& out) -> std::uint32_t {
        out = {7, 0, 0, 0};
        return 0;
    };
    chain->clearWire();
    comm::UploadAllParameters();
    EXPECT_EQ(host.messages, QStringList{"Device had not returned a correct NODE-ID 1"});
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 0);
    EXPECT_TRUE(shell::shared().Online);
    // The two reads are the device type and the node-ID.
    EXPECT_EQ(requests(0x40).size(), 2u) << "nothing read after the node-ID";
    EXPECT_EQ(monitor.forcedPolls, 0);

    // Offline: no traffic at all.
    shell::shared().Online = false;
    chain->clearWire();
    comm::UploadAllParameters();
    EXPECT_TRUE(chain->wire().empty());
}

TEST_F(TransferTest, MoreAxesThanRecordsStayInsideTheFour)
{
    ServoModule& m = connect();
    // The module claims six axes but still has the objects of three, so the upload meets both
    // limits: the model's four records and the module's missing fourth axis.
    m.dictionary().find(0x2000, 3)->setNumber(6);
    chain->clearWire();
    comm::UploadAllParameters();
    EXPECT_EQ(shell::model().DeviceModul.AxesNum, 6);
    std::set<int> axisObjects;
    // Each index is turned into its axis: 0x2041 lies 0x31 above 0x2010, which gives 3. Reads for
    // a fifth axis would add a 4 to the set.
    for (const auto& [index, sub] : requests(0x40))
        if (index >= 0x2010 && index < 0x2100)
            axisObjects.insert((index - 0x2010) / 0x10);
    EXPECT_EQ(axisObjects, (std::set<int>{0, 1, 2, 3}));
    int runtimeEntries = 0;
    for (const auto& e : errors())
        runtimeEntries += e.Kind == shell::SdoErrorRuntime;
    // The axis count beyond the records is noted by a single runtime entry, while the reads of the
    // missing axis add entries of other kinds.
    EXPECT_EQ(runtimeEntries, 1);
    EXPECT_EQ(shell::model().DeviceAxes[3].Desc, QString()) << "axis 3 is read and fails on a three-axis module";
    EXPECT_GT(errors().size(), 1u);
}

TEST_F(TransferTest, ErrorHistoryIsReadOldestFirst)
{
    struct Case {
        int errors;
        int reads;
        int count;
        int writeIndex;
    };
    // With 200 errors, 129 reads go from sub 200 down to sub 72. That is one more than the ring
    // holds, so the count stays at 128 and the write index wraps to 1.
    for (const Case c : {Case{3, 3, 3, 3}, Case{200, 129, 128, 1}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.errors);
        // Each case needs a module without earlier errors, and an adapter that no longer refers to
        // the chain before it.
        chain.reset();
        comm::resetAdapter();
        ModuleDescription d;
        d.options = {"History=254"};
        connect(d);
        chain->node().withModule([&](ServoModule& m) {
            for (int i = 1; i <= c.errors; ++i)
                m.raiseEmergency(static_cast<std::uint16_t>(0x1000 + i), {static_cast<std::uint8_t>(i), 0xAB});
        });
        chain->clearWire();

        comm::ReadErrorField();
        // Collects the sub-indices asked of 0x1003 in wire order. Sub 0, the number of errors, is
        // left out, so the list holds the entries alone.
        std::vector<int> subs;
        for (const WireEntry& w : chain->wire())
            if (w.fromAdapter && w.frame.id == 0x601 && w.frame.data[1] == 0x03 && w.frame.data[2] == 0x10 && w.frame.data[3])
                subs.push_back(w.frame.data[3]);
        ASSERT_EQ(static_cast<int>(subs.size()), c.reads);
        if (c.reads) {
            // Sub 1 of the error field is the newest error, so starting at the highest sub brings
            // the oldest one first.
            EXPECT_EQ(subs.front(), c.errors);
            EXPECT_EQ(subs.back(), c.errors - c.reads + 1);
        }
        const comm::ErrorHistory& history = comm::errorHistories()[comm::FieldHistory];
        EXPECT_EQ(history.count(), c.count);
        EXPECT_EQ(history.writeIndex(), c.writeIndex);
        EXPECT_TRUE(history.changed());
        if (c.errors == 3) {
            EXPECT_EQ(history.at(0).ErrorCode, 0x1001) << "the oldest first";
            EXPECT_EQ(history.at(2).ErrorCode, 0x1003);
            EXPECT_EQ(history.at(2).Data[0], 3);
            EXPECT_EQ(history.at(2).Data[1], 0xAB);
        }
    }
}

// Index is the packed key, for example 0x201004 for 0x2010 sub 4. Type 0 is a number and 1 a text;
// a safety of 1 asks for the checked transfer.
shell::UserPar userPar(const QString& name, const QVariant& value, std::int32_t index, std::int32_t type,
                       std::int32_t safety)
{
    shell::UserPar p;
    p.Name = name;
    p.Value = value;
    p.Index = index;
    p.Type = type;
    p.Safety = safety;
    return p;
}

// Starts each test with workspace and device image equal, so that a write on the wire can be
// traced to the test's own edit.
class DownloadTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        module = &connect();
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_TRUE(errors().empty());
        // Comes last, so that the upload's many reads are not taken for those of the download.
        chain->clearWire();
    }
    ServoModule* module = nullptr;
};

TEST_F(DownloadTest, UnchangedWorkspaceOnlyReadsTheReadOnlyValues)
{
    comm::DownloadAllParameters();
    EXPECT_TRUE(requests(0x20).empty());
    // Device type and node-ID are read once; subs 0x10 and 0x11 are read in two rounds for each of
    // three axes. That makes 2 + 3 * 2 * 2 = 14 reads.
    std::multiset<std::pair<int, int>> expected{{0x1000, 0}, {0x100B, 0}};
    for (int a = 0; a < 3; ++a)
        for (int round = 0; round < 2; ++round)
            for (int sub : {0x10, 0x11})
                expected.insert({0x2010 + 0x10 * a, sub});
    EXPECT_EQ(requests(0x40), expected);
    EXPECT_TRUE(host.motorFiles.empty());
    EXPECT_TRUE(host.driveFiles.empty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(DownloadTest, ChangedWorkspaceWritesExactlyTheChangedObjects)
{
    shell::ModelData& md = shell::model();
    md.WorkspaceComm.GuardTime = 250;
    md.WorkspaceComm.ReceivePdo[2].InhibitTime = 40;
    md.WorkspaceComm.NodeGuardingID = 0x123;   // never written
    md.WorkspaceModul.AnalogOut[4].Gain = 90;
    md.WorkspaceAxes[0].Desc = "Spindle";
    md.WorkspaceAxes[1].MaxMotorVelocity = 2000;
    md.WorkspaceAxes[1].MotorType = "MT-NEW";
    md.WorkspaceAxes[2].Shape = 2;
    md.WorkspaceAxes[2].Profile[3].Name = "Cut";
    md.WorkspaceAxes[2].ResolverPoles = 9;     // read-only: read back, never written

    comm::DownloadAllParameters();

    // Eight of the ten edits appear here, each at its own object: ReceivePdo[2] is 0x1402, and
    // axis 2 has its records from 0x2030 on. The ninth request, 0x1010 sub 6, stores the
    // parameters in the device. A multiset does not check the order.
    const std::multiset<std::pair<int, int>> writes{
        {0x100C, 0}, {0x1402, 3}, {0x2005, 3}, {0x2010, 1}, {0x2020, 4}, {0x2031, 0x0F}, {0x2032, 0x31},
        {0x2020, 3}, {0x1010, 6},
    };
    EXPECT_EQ(requests(0x20), writes);
    EXPECT_EQ(md.DeviceComm.GuardTime, 250);
    EXPECT_EQ(odNumber(*module, 0x100C, 0), 250);
    EXPECT_EQ(md.DeviceAxes[1].MotorType, "MT-NEW");
    EXPECT_EQ(odText(*module, 0x2020, 3), "MT-NEW");
    EXPECT_EQ(odText(*module, 0x2032, 0x31), "Cut");
    EXPECT_EQ(md.WorkspaceAxes[2].ResolverPoles, 2) << "the device's read-only value replaces the edit";
    // The changed motor name is handed to the host in one call, at the position of its axis.
    ASSERT_EQ(host.motorFiles.size(), 1u);
    EXPECT_EQ(host.motorFiles[0][1], "MT-NEW");
    EXPECT_TRUE(host.driveFiles.empty());
    EXPECT_TRUE(errors().empty()) << errors().size();
    EXPECT_EQ(md.WorkspaceComm.NodeID, 1);
    EXPECT_TRUE(shell::shared().PollEnabled);
    EXPECT_TRUE(timer.running);
}

TEST_F(DownloadTest, RefusedMotorFileKeepsTheNamesButStillStores)
{
    // The host's refusal stops the write of the motor name to 0x2020 sub 3; the store request is
    // sent all the same.
    host.motorFileResult = false;
    shell::model().WorkspaceAxes[1].MotorType = "MT-NEW";
    comm::DownloadAllParameters();
    EXPECT_EQ(requests(0x20), (std::multiset<std::pair<int, int>>{{0x1010, 6}}));
    shell::shared().SendMotorFile = 0;
}

TEST_F(DownloadTest, WrongNodeAnswerLeavesTheWorkspaceNode)
{
    module->dictionary().find(0x100B, 0)->onRead = [](sim::vok::Entry&, sim::vok::Bytes& out) -> std::uint32_t {
        out = {9, 0, 0, 0};
        return 0;
    };
    // Gives the download something to write, so that the empty list of writes shows it ended at
    // the node check.
    shell::model().WorkspaceComm.GuardTime = 250;
    comm::DownloadAllParameters();
    EXPECT_EQ(host.messages, QStringList{"Device had not returned a correct NODE-ID 1"});
    EXPECT_TRUE(requests(0x20).empty());
    // The workspace keeps the node it is meant for, while the device image loses its node-ID.
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 0);
}

TEST_F(DownloadTest, UserValuesWithAndWithoutSafety)
{
    shell::ModelData& md = shell::model();
    // The two lists are matched by position, so they get the same length. Each pair below starts
    // with different values, which makes the download send it.
    md.UserParReWrite.renew(3);
    md.UserParReWriteDevice.renew(3);
    // A safe number, an unchecked number on a node that answers neither, a text.
    md.UserParReWrite[0] = userPar("Vmax", 2100.0, 0x201004, 0, 1);
    md.UserParReWriteDevice[0].Value = 3000.0;
    md.UserParReWrite[1] = userPar("Ghost", 7.0, 0x5000001, 0, 0);
    md.UserParReWriteDevice[1].Value = 1.0;
    md.UserParReWrite[2] = userPar("Name", 5.0, 0x201001, 1, 0);
    md.UserParReWriteDevice[2].Value = QString("Axis 1");

    comm::DownloadAllParameters();

    EXPECT_EQ(md.UserParReWriteDevice[0].Value.toDouble(), 2100.0);
    EXPECT_EQ(odNumber(*module, 0x2010, 4), 2100);
    EXPECT_EQ(md.UserParReWriteDevice[1].Value.toDouble(), 1.0) << "no read-back, no new device value";
    // A number entered for a text object is turned into text: 5.0 becomes "5" in both lists and in
    // the module.
    EXPECT_EQ(md.UserParReWrite[2].Value.toString(), "5");
    EXPECT_EQ(md.UserParReWriteDevice[2].Value.toString(), "5");
    EXPECT_EQ(odText(*module, 0x2010, 1), "5");
    EXPECT_TRUE(errors().empty()) << "unchecked transfers record nothing";
}

TEST_F(DownloadTest, SendAndActualize)
{
    shell::ModelData& md = shell::model();
    md.WorkspaceComm.LifeTimeFactor = 3;
    // Cleared first, so that the flag seen afterwards was set by the send itself.
    shell::shared().WorkspaceChanged = false;
    comm::SendWorkspaceToDevice();
    EXPECT_EQ(odNumber(*module, 0x100D, 0), 3);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_TRUE(timer.running);

    // Actualize makes the workspace the device image, but never its node-ID.
    md.DeviceComm.TransmitPdo[1].CMSpriorityGroup = 6;
    md.DeviceComm.NodeID = 9;
    // Axis 3 lies beyond the module's three axes, so Actualize does not copy it and the workspace
    // keeps its 0.
    md.DeviceAxes[3].MaxMotorVelocity = 77;
    shell::shared().WorkspaceChanged = false;
    comm::ActualizeWorkspace();
    EXPECT_EQ(md.WorkspaceComm.TransmitPdo[1].CMSpriorityGroup, 6);
    EXPECT_EQ(md.WorkspaceComm.NodeID, 1);
    EXPECT_EQ(md.WorkspaceAxes[3].MaxMotorVelocity, 0);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);

    // Offline: Actualize does nothing.
    shell::shared().Online = false;
    shell::shared().WorkspaceChanged = false;
    // A value the workspace does not have, so a copy made while offline would show.
    md.DeviceComm.GuardTime = 999;
    comm::ActualizeWorkspace();
    EXPECT_NE(md.WorkspaceComm.GuardTime, 999);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
}

} // namespace
} // namespace korvane::test
