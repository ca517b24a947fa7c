/*
 * Runs the send, store and restore commands against a simulated module and compares the downloads
 * seen on the wire with the expected ones. A test starts connected, with the workspace copied from
 * the device image and the wire record empty, so a download appears only for a value the test
 * changed or a command issued. Sending writes the differing COB-IDs of one page and reads them
 * back into the image; storing stamps date and time before it sends the save request. The
 * workspace, the device image and the connection flags are shared objects of the shell, so the
 * order of connecting, copying, changing and clearing the wire matters in each test.
 */
#include "connection_fixture.h"

#include "comm/nmt_send.h"
#include "sim/module/sdo_server.h"

namespace korvane::test {
namespace {

using parameters::ComCommands;
using parameters::StoreRestoreButtons;
using parameters::StoreRestoreItem;

// The value expected in a store request to 0x1010; Load below is its counterpart for a restore
// request to 0x1011.
constexpr std::uint32_t Save = 0x65766173;
constexpr std::uint32_t Load = 0x64616F6C;

// Replaces the two outside ends of ComCommands, the clock and the last-store display, so that
// stamps are predictable and displayed texts can be checked.
class ComCommandsTest : public ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // The lambda reads the member at each call, so a test changes the time of the next stamp
        // just by assigning now.
        commands.clock = [this] { return now; };
        commands.showLastStore = [this](const QString& date, const QString& time) {
            lastStore.push_back({date, time});
        };
        connectTo(NerxNode);
        // With both records equal there is nothing to send until a test edits the workspace.
        shell::model().WorkspaceComm = shell::model().DeviceComm;
        // Connecting causes traffic of its own, which must not be counted among the command's
        // downloads.
        chain->clearWire();
    }

    // Every COB-ID of the send pages moved to a value the device does not
    // hold; each variant to other values.
    void changeEveryCobId(int variant = 0)
    {
        shell::CommData& w = shell::model().WorkspaceComm;
        // A step of 8 keeps the runs of four PDO identifiers apart: variant 1 gives receive PDOs
        // 0x258 to 0x25B, variant 2 gives 0x260 to 0x263. Even variant 10 stays within 11 bits,
        // with node guarding at 0x760.
        const int shift = 8 * variant;
        w.NodeGuardingID = 0x710 + shift;
        w.COBIDEmergencyMes = 0x90 + shift;
        // The first server SDO's identifiers are fixed by the device.
        w.ServerSdoPar[1].COBIDClientToServer = 0x641 + shift;
        w.ServerSdoPar[1].COBIDServertoClient = 0x5C1 + shift;
        for (std::size_t i = 0; i < 4; ++i) {
            w.ReceivePdo[i].COBIDusedByPDO = 0x250 + int(i) + shift;
            w.TransmitPdo[i].COBIDusedByPDO = 0x1D0 + int(i) + shift;
        }
    }

    // Constructed before SetUp connects and fills these records, so the commands have to work on
    // the shell's records themselves; a copy taken here would miss the later edits.
    ComCommands commands{shell::model().WorkspaceComm, shell::model().DeviceComm, shell::model().DeviceModul,
                         connection};
    // The 700 ms are there to show that the stamp and the displayed time drop the fraction of a
    // second.
    QDateTime now{QDate(2001, 3, 5), QTime(12, 34, 56, 700)};
    std::vector<std::pair<QString, QString>> lastStore;
};

TEST_F(ComCommandsTest, SendWritesExactlyTheCobIdsOfTheChosenPageThatTheDeviceHas)
{
    const shell::CommData& w = shell::model().WorkspaceComm;
    // Not const, because the arrange steps change what the device is said to support.
    shell::CommData& d = shell::model().DeviceComm;
    struct Case {
        const char* what;
        int tab;
        std::function<void()> arrange;
        // Index and sub-index in the order of sending; the comparison fails on a different order
        // as well as on an extra or missing write.
        std::vector<std::pair<std::uint16_t, std::uint8_t>> written;
    };
    const std::vector<Case> cases = {
        {"node guarding", parameters::TabNodeGuarding, [] {}, {{0x100E, 0}}},
        {"store page", parameters::TabStoreRestore, [] {}, {}},
        {"emergency", parameters::TabEmergency, [] {}, {{0x1014, 0}}},
        {"SDOs of an own module", parameters::TabSdo, [] {}, {{0x1201, 1}, {0x1201, 2}}},
        {"second SDO with one entry", parameters::TabSdo, [&] { d.ServerSdoPar[1].NumOfSupEntries = 1; },
         {{0x1201, 1}}},
        {"second SDO without entries", parameters::TabSdo, [&] { d.ServerSdoPar[1].NumOfSupEntries = 0; }, {}},
        {"another make reporting one server", parameters::TabSdo,
         [&] {
             shell::shared().DeviceProfile = 0;
             // Server SDO 0x1201 is the second one, so a count of 1 excludes it. With profile 100
             // the count is not what decides; the number of entries of the SDO is.
             d.NumOfServerSdos = 1;
         },
         {}},
        {"another make reporting two servers", parameters::TabSdo,
         [&] {
             shell::shared().DeviceProfile = 0;
             d.NumOfServerSdos = 2;
         },
         {{0x1201, 1}, {0x1201, 2}}},
        {"receive PDOs of an own module, one without entries", parameters::TabRxPdo,
         [&] {
             // A count of 0 does not stop the writes to an own module: PDOs 0, 1 and 3 are still
             // sent. PDO 2 drops out because it has no entries.
             d.NumOfRxPdos = 0;
             d.ReceivePdo[2].NumOfSupportedEntries = 0;
         },
         {{0x1400, 1}, {0x1401, 1}, {0x1403, 1}}},
        {"transmit PDOs of another make reporting two", parameters::TabTxPdo,
         [&] {
             shell::shared().DeviceProfile = 0;
             // Two PDOs means indexes 0x1800 and 0x1801; the workspace differs in the other two as
             // well, but they must not be sent.
             d.NumOfTxPdos = 2;
         },
         {{0x1800, 1}, {0x1801, 1}}},
    };
    // The module keeps what earlier cases wrote, so repeating the same values would leave nothing
    // different to send. A new variant per case prevents that.
    int variant = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image read afresh, the workspace differing everywhere.
        connectTo(NerxNode);
        shell::model().WorkspaceComm = d;
        changeEveryCobId(++variant);
        // Must follow the connection, which reads the image again, and the copy to the workspace,
        // so that the changed counts stand in the device image alone.
        c.arrange();
        chain->clearWire();
        // Errors are compared by count, so entries from before the command do not disturb the
        // case.
        const std::size_t errorsBefore = errors().size();

        commands.SendCOBIDBtn_Click(c.tab);

        std::vector<std::pair<std::uint16_t, std::uint8_t>> written;
        for (const Download& dl : downloads())
            written.emplace_back(dl.index, dl.sub);
        EXPECT_EQ(written, c.written);
        for (const auto& [index, sub] : c.written) {
            // The module holds the workspace value and the image read it back.
            const std::int32_t module = std::int32_t(odNumber(index, sub, NerxModule));
            const std::int32_t* expected = nullptr;
            const std::int32_t* image = nullptr;
            if (index == 0x100E) {
                expected = &w.NodeGuardingID;
                image = &d.NodeGuardingID;
            } else if (index == 0x1014) {
                expected = &w.COBIDEmergencyMes;
                image = &d.COBIDEmergencyMes;
            } else if (index < 0x1400) {
                // Object 0x1201 maps to array entry 1. Sub-index 1 is the client-to-server
                // identifier and 2 the server-to-client one; PDO objects map in the same way from
                // 0x1400 and 0x1800.
                const std::size_t i = index - 0x1200;
                expected = sub == 1 ? &w.ServerSdoPar[i].COBIDClientToServer : &w.ServerSdoPar[i].COBIDServertoClient;
                image = sub == 1 ? &d.ServerSdoPar[i].COBIDClientToServer : &d.ServerSdoPar[i].COBIDServertoClient;
            } else if (index < 0x1800) {
                expected = &w.ReceivePdo[index - 0x1400u].COBIDusedByPDO;
                image = &d.ReceivePdo[index - 0x1400u].COBIDusedByPDO;
            } else {
                expected = &w.TransmitPdo[index - 0x1800u].COBIDusedByPDO;
                image = &d.TransmitPdo[index - 0x1800u].COBIDusedByPDO;
            }
            EXPECT_EQ(module, *expected) << std::hex << index << " sub " << int(sub);
            EXPECT_EQ(*image, *expected) << std::hex << index << " sub " << int(sub);
        }
        EXPECT_EQ(errors().size(), errorsBefore);
        // Some arrange steps set the shared profile to 0; without this it would still be 0 when
        // the next case begins.
        shell::shared().DeviceProfile = 100;
    }
}

TEST_F(ComCommandsTest, SendWritesNothingOfflineOrWhenTheWorkspaceEqualsTheDevice)
{
    // SetUp left the workspace equal to the device, so none of the six pages has a difference to
    // write.
    for (int tab = 0; tab < 6; ++tab)
        commands.SendCOBIDBtn_Click(tab);
    EXPECT_TRUE(downloads().empty());

    changeEveryCobId();
    // The workspace now differs on the send pages, which leaves the offline state as the reason
    // for the empty wire.
    shell::shared().Online = false;
    for (int tab = 0; tab < 6; ++tab)
        commands.SendCOBIDBtn_Click(tab);
    EXPECT_TRUE(downloads().empty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(ComCommandsTest, StoreStampsDateAndTimeThenSavesAndShowsTheLastStore)
{
    commands.StoreAllBtn_Click();

    // For 5 March 2001 this is 6273 days. The time is in milliseconds but built from whole
    // seconds: 12:34:56 is 45296 s, giving 45296000.
    const std::int32_t date = QDate(1984, 1, 1).daysTo(now.date());
    const std::int32_t time = ((12 * 60 + 34) * 60 + 56) * 1000;
    // The save request comes last so that the fresh stamps are part of what the module stores.
    EXPECT_EQ(downloads(), (std::vector<Download>{{NerxNode, 0x1020, 1, std::uint32_t(date)},
                                                  {NerxNode, 0x1020, 2, std::uint32_t(time)},
                                                  {NerxNode, 0x1010, 1, Save}}));
    EXPECT_EQ(shell::model().DeviceComm.ConfigDate, date);   // read back
    EXPECT_EQ(shell::model().DeviceComm.ConfigTime, time);
    EXPECT_EQ(panel("Status"), QStringLiteral("Parameter stored successfully"));
    ASSERT_EQ(lastStore.size(), 1u);
    EXPECT_EQ(lastStore[0].first, QStringLiteral("5. Mar., 2001"));
    EXPECT_EQ(lastStore[0].second, QStringLiteral("12:34:56"));

    // Store and restore of a chosen entry: sub-index 1 + the entry's code.
    chain->clearWire();
    now = now.addDays(1);
    commands.StoreRestorePar = 5;   // axis 2
    commands.StoreBtn_Click();
    // Code 1 becomes sub-index 2 of 0x1011. A restore sends its request alone, without stamping a
    // date or time.
    commands.StoreRestorePar = 1;   // communication parameters
    commands.RestoreBtn_Click();
    const std::vector<Download> sent = downloads();
    // The time of day equals the image's: only the date is stamped again.
    EXPECT_EQ(sent, (std::vector<Download>{{NerxNode, 0x1020, 1, std::uint32_t(date + 1)},
                                           {NerxNode, 0x1010, 6, Save},
                                           {NerxNode, 0x1011, 2, Load}}));
    EXPECT_EQ(panel("Status"), QStringLiteral("Parameter restored successfully"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ComCommandsTest, AFailedWriteEndsTheStoreButTheLastStoreIsShownFromTheImage)
{
    struct Case {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        // Counts the refused download too: a refused time means the date went through, the time
        // was attempted and the save was not sent.
        std::size_t downloadsSent;
    };
    // The order of the rows matters. The time of day stays the same, so once the module has
    // accepted it, it would not be sent again; the first two rows both end before that happens,
    // and the save row is the first to get it through.
    const Case cases[] = {
        {"date refused", 0x1020, 1, 1},
        {"time refused", 0x1020, 2, 2},
        {"save refused", 0x1010, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives a date the image does not hold, otherwise the date write would be skipped and the
        // counts would be one lower.
        now = now.addDays(1);
        clearFaults();
        setFault(c.index, c.sub, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000020});
        // Emptied so that an earlier success message cannot pass for one from this store; it has
        // to stay empty after the failure.
        window->SetStatusText(QString());
        lastStore.clear();
        const shell::CommData before = shell::model().DeviceComm;
        chain->clearWire();

        commands.StoreAllBtn_Click();

        EXPECT_EQ(downloads().size(), c.downloadsSent);
        EXPECT_EQ(panel("Status"), QString());
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back().Kind, shell::SdoErrorWrite);
        // The key packs index and sub-index: 0x1010 sub 1 becomes 0x101001. The shift binds
        // tighter than the or, so no brackets are needed.
        EXPECT_EQ(errors().back().ObjectKey, std::int32_t(c.index) << 8 | c.sub);
        ASSERT_EQ(lastStore.size(), 1u);
        const shell::CommData& d = shell::model().DeviceComm;
        EXPECT_EQ(lastStore[0].first, parameters::LastStoreDateText(d.ConfigDate));
        if (c.index == 0x1020 && c.sub == 1) {
            EXPECT_EQ(d.ConfigDate, before.ConfigDate);
        }
    }
}

TEST_F(ComCommandsTest, StoredValuesSurviveAModuleResetAndUnstoredOnesDoNot)
{
    // Taken before the test changes anything; it is the value a reset has to bring back for the
    // unstored field.
    const std::int64_t guardingDefault = odNumber(0x100E, 0, NerxModule);
    const std::pair<const char*, std::function<void()>> resets[] = {
        {"NMT reset node", [] { comm::SendNmtCommand(comm::NmtModeResetNode); }},
        {"power cycle", [this] {
             chain->node(NerxModule).powerCycle();
             // Advances the simulation by three seconds so the module can start up before its
             // values are read.
             chain->step(std::chrono::seconds(3));
         }},
    };
    std::int32_t emergency = 0x91;
    for (const auto& [what, reset] : resets) {
        SCOPED_TRACE(what);
        connectTo(NerxNode);
        shell::CommData& w = shell::model().WorkspaceComm;
        w = shell::model().DeviceComm;
        // The first round uses 0x92 and the second 0x93, so the second cannot pass on the value
        // stored by the first.
        w.COBIDEmergencyMes = ++emergency;
        commands.SendCOBIDBtn_Click(parameters::TabEmergency);
        now = now.addDays(1);
        commands.StoreAllBtn_Click();
        ASSERT_EQ(panel("Status"), QStringLiteral("Parameter stored successfully"));
        // Changed after the store, so the new value lives in the running module without having
        // been saved.
        w.NodeGuardingID = 0x711;
        commands.SendCOBIDBtn_Click(parameters::TabNodeGuarding);
        // Makes sure 0x711 really arrived; if it had not, finding the default after the reset
        // would prove nothing.
        ASSERT_EQ(odNumber(0x100E, 0, NerxModule), 0x711);

        reset();

        EXPECT_EQ(odNumber(0x1014, 0, NerxModule), emergency);
        EXPECT_EQ(odNumber(0x1020, 1, NerxModule), parameters::ConfigDateOf(now.date()));
        EXPECT_EQ(odNumber(0x100E, 0, NerxModule), guardingDefault);
        // And the program reads them back after reconnecting.
        connectTo(NerxNode);
        EXPECT_EQ(shell::model().DeviceComm.COBIDEmergencyMes, emergency);
        EXPECT_EQ(shell::model().DeviceComm.ConfigTime, parameters::ConfigTimeOf(now.time()));
    }
}

TEST_F(ComCommandsTest, DateAndTimeDropTheTenthsAndCountFromTheFirstOf1984)
{
    struct Case {
        QDateTime at;
        std::int32_t date;
        std::int32_t time;
        const char* dateText;
        const char* timeText;
    };
    // One day after the first of 1984 is 1, and 23:59:59.900 counts as 86399 s. For 29 February
    // 2000, sixteen years with four leap days give 5844, plus 31 and 28 makes 5903.
    const Case cases[] = {
        {{QDate(1984, 1, 2), QTime(23, 59, 59, 900)}, 1, 86399000, "2. Jan., 1984", "23:59:59"},
        {{QDate(1984, 1, 1), QTime(0, 0)}, 0, 0, "1. Jan., 1984", "00:00:00"},
        {{QDate(2000, 2, 29), QTime(0, 0, 1, 999)}, 5903, 1000, "29. Feb., 2000", "00:00:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateText);
        now = c.at;
        lastStore.clear();
        chain->clearWire();
        commands.StoreAllBtn_Click();
        const std::vector<Download> sent = downloads();
        // A value the image already holds is not written again.
        const auto sentValue = [&](std::uint8_t sub) -> std::optional<std::uint32_t> {
            for (const Download& d : sent)
                if (d.index == 0x1020 && d.sub == sub)
                    return d.value;
            return std::nullopt;
        };
        // When the stamp was not sent, the image value takes its place, so a skipped write passes
        // only if the right number was already there.
        EXPECT_EQ(sentValue(1).value_or(std::uint32_t(shell::model().DeviceComm.ConfigDate)), std::uint32_t(c.date));
        EXPECT_EQ(sentValue(2).value_or(std::uint32_t(shell::model().DeviceComm.ConfigTime)), std::uint32_t(c.time));
        EXPECT_EQ(odNumber(0x1020, 1, NerxModule), c.date);
        EXPECT_EQ(odNumber(0x1020, 2, NerxModule), c.time);
        ASSERT_EQ(lastStore.size(), 1u);
        EXPECT_EQ(lastStore[0].first, QLatin1String(c.dateText));
        EXPECT_EQ(lastStore[0].second, QLatin1String(c.timeText));
    }
}

TEST_F(ComCommandsTest, TheStoreListAndItsButtonRule)
{
    shell::CommData& d = shell::model().DeviceComm;
    shell::model().DeviceModul.AxesNum = 2;
    // Save or restore alone is enough for an entry to be listed: SaveAll brings in code 0 and
    // RestoreApp code 2. The communication entry, code 1, is missing because its one set value has
    // bit 31.
    d.SaveAll = 1;
    d.RestoreAll = 0;
    d.SaveCom = std::int32_t(0x80000001);   // bit 31: counts as not offered
    d.RestoreCom = 0;
    d.SaveApp = 0;
    d.RestoreApp = 1;
    EXPECT_EQ(commands.StoreRestoreItems(),
              (std::vector<StoreRestoreItem>{{QStringLiteral("all parameters"), 0},
                                             {QStringLiteral("application parameters"), 2},
                                             {QStringLiteral("  Modul parameters"), 3},
                                             {QStringLiteral("  Axis1 parameters"), 4},
                                             {QStringLiteral("  Axis2 parameters"), 5}}));
    // With another profile the module and axis entries go, leaving codes 0 and 2.
    shell::shared().DeviceProfile = 0;
    EXPECT_EQ(commands.StoreRestoreItems().size(), 2u);

    struct Case {
        int code;
        std::optional<StoreRestoreButtons> buttons;
    };
    // The first flag is for the store button, the second for restore. Codes 3 and 6 return no
    // button state at all.
    const Case cases[] = {
        {0, StoreRestoreButtons{true, false}},
        {1, StoreRestoreButtons{true, false}},   // any non-zero entry enables
        {2, StoreRestoreButtons{false, true}},
        {3, std::nullopt},
        {6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(commands.StoreRestoreCbo_Click(c.code), c.buttons);
        // The code is remembered even when no button state is returned; it later selects the
        // sub-index used by store and restore.
        EXPECT_EQ(commands.StoreRestorePar, c.code);
    }
}

} // namespace
} // namespace korvane::test
