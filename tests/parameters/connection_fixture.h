#pragma once
// The communication window's logic over the simulated chain with the main
// window around it (status panels, the emergency decoder): a Nerx module at
// node 2 and a drive of another make at node 5 on one 500 kbit/s bus, and
// helpers that read the SDO downloads the adapter sent.

#include "main_window_chain_fixture.h"

#include "parameters/com_commands.h"
#include "parameters/node_connection.h"
#include "shell/core/program_state.h"
#include "shell/windows/status_panel.h"

#include <QLocale>

#include <tuple>
#include <vector>

namespace korvane::test {

// One expedited or segmented download's initiate: object, sub-index, value.
struct Download {
    int node = 0;
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
    std::uint32_t value = 0;
    bool operator==(const Download&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Download& d)
{
    return out << "node " << d.node << " 0x" << std::hex << d.index << " sub " << int(d.sub) << " = 0x" << d.value
               << std::dec;
}

class ConnectionTest : public MainWindowChainTest {
protected:
    static constexpr int NerxNode = 2;
    static constexpr int ForeignNode = 5;
    static constexpr std::size_t NerxModule = 0;
    static constexpr std::size_t ForeignModule = 1;

    void SetUp() override
    {
        MainWindowChainTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        shell::shared().Settings.MaxNumOfNodes = 8;
        connection.refreshForm = [this] { ++refreshes; };
        connection.showSearchButton = [this](const parameters::ButtonTexts& t) { buttonTexts.push_back(t); };
        build(ChainDescription{{{.node = NerxNode, .options = {"Memory=node2.nvm"}},
                                {.node = ForeignNode, .options = {"DeviceType=401", "Name=Other make drive"}}}});
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        MainWindowChainTest::TearDown();
    }

    // The window's Search with the question answered, once connected.
    void connectTo(int node)
    {
        shell::model().WorkspaceComm.NodeID = node;
        connection.SearchDevice(true);
        ASSERT_TRUE(shell::shared().Online);
        ASSERT_EQ(shell::model().DeviceComm.NodeID, node);
    }

    QString panel(const char* key) const { return window->panel(QLatin1String(key))->text(); }

    // The list entry a module's own name gives.
    QString entryOf(int node, std::size_t module)
    {
        return QStringLiteral("%1 ").arg(node, 3, 10, QLatin1Char('0')) + odText(0x1008, 0, module).trimmed();
    }

    // Downloads the adapter initiated since the last clearWire().
    std::vector<Download> downloads()
    {
        std::vector<Download> out;
        for (const WireEntry& f : chain->wire()) {
            const auto& d = f.frame.data;
            if (f.fromAdapter && (f.frame.id & 0x780) == 0x600 && (d[0] & 0xE0) == 0x20)
                out.push_back({int(f.frame.id & 0x7F), std::uint16_t(d[1] | d[2] << 8), d[3],
                               d[4] | d[5] << 8 | d[6] << 16 | std::uint32_t(d[7]) << 24});
        }
        return out;
    }
    // Nodes the adapter sent an SDO request to, in order, each once.
    std::vector<int> sdoNodes()
    {
        std::vector<int> out;
        for (const WireEntry& f : chain->wire())
            if (f.fromAdapter && (f.frame.id & 0x780) == 0x600
                && std::find(out.begin(), out.end(), int(f.frame.id & 0x7F)) == out.end())
                out.push_back(int(f.frame.id & 0x7F));
        return out;
    }
    std::size_t adapterFrames()
    {
        const auto wire = chain->wire();
        return std::size_t(std::count_if(wire.begin(), wire.end(), [](const WireEntry& f) { return f.fromAdapter; }));
    }

    parameters::NodeConnection connection{comm::nodeList(), shell::model(), shell::shared(), comm::commState().ComFrm,
                                          monitor::configurationWordReads()};
    int refreshes = 0;
    std::vector<parameters::ButtonTexts> buttonTexts;
};

} // namespace korvane::test
