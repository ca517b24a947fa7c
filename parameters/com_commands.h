#pragma once
// The commands of the communication window that write to the connected node
// at once: sending the COB-IDs of a tab, storing and restoring parameters,
// and the choice of what to store or restore.
//
// Every write goes through comm::WriteObject: a value equal to the device
// image is not written, failures are recorded in the SDO error list, and
// written COB-IDs and the configuration date and time are read back into the
// device image.

#include "comm/held_objects.h"
#include "shell/core/workspace_data.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::parameters {

class NodeConnection;

// Pages of the window's tab control.
enum ComTab : int {
    TabNodeGuarding = 0,
    TabStoreRestore = 1,
    TabEmergency = 2,
    TabSdo = 3,
    TabRxPdo = 4,
    TabTxPdo = 5,
};

// Signatures of the store and restore objects: "save" and "load".
inline constexpr std::int32_t SaveSignature = comm::StoreSignature;
inline constexpr std::int32_t LoadSignature = 0x64616F6C;
inline constexpr std::int32_t StoreKey = 0x101001;     // + StoreRestorePar
inline constexpr std::int32_t RestoreKey = 0x101101;   // + StoreRestorePar
inline constexpr std::int32_t ConfigDateKey = 0x102001;
inline constexpr std::int32_t ConfigTimeKey = 0x102002;
inline constexpr double SignatureTimeout = 5.0;

// The configuration date: days since 1 January 1984.
std::int32_t ConfigDateOf(const QDate& date);
// The configuration time: milliseconds of the whole seconds since midnight.
std::int32_t ConfigTimeOf(const QTime& time);
// The last store as the window shows it: "d. MMM., yyyy" in the user's
// language and "hh:mm:ss".
QString LastStoreDateText(std::int32_t configDate);
QString LastStoreTimeText(std::int32_t configTime);

// An entry of the store and restore list: its text and code.
struct StoreRestoreItem {
    QString text;
    int code = 0;
    bool operator==(const StoreRestoreItem&) const = default;
};

// Enabled states of StoreBtn and RestoreBtn.
struct StoreRestoreButtons {
    bool store = false;
    bool restore = false;
    bool operator==(const StoreRestoreButtons&) const = default;
};

class ComCommands {
public:
    // Over the workspace's COB-IDs, the device image (its entries, written
    // back after each write), the device image's module (its axes) and the
    // connection.
    ComCommands(const shell::CommData& workspace, shell::CommData& device, const shell::ModulData& deviceModul,
                const NodeConnection& connection);

    // The code of the chosen store and restore entry: 0 all, 1 communication,
    // 2 application, 3 module, 3 + n axis n. The window's public member.
    std::int16_t StoreRestorePar = 0;

    // The PC's local date and time (tests set their own).
    std::function<QDateTime()> clock;
    // Status-bar panel "Status"; preset to the window services.
    std::function<void(const QString&)> showStatus;
    // LastAllStoreDateLbl and LastAllStoreTimeLbl, after every store.
    std::function<void(const QString& date, const QString& time)> showLastStore;

    // Writes the COB-IDs of the tab that the device has and that differ from
    // the device image; nothing unless Online.
    void SendCOBIDBtn_Click(int tab);
    // The date, the time and then "save" to sub-index 1 (all parameters) or
    // 1 + StoreRestorePar; a failed write ends the sequence. The success text
    // only when all three were written; the last-store texts in every case.
    // Refused, with nothing written, while the start-up window holds off the
    // load-level protection of an axis whose parameters it would store.
    void StoreAllBtn_Click();
    void StoreBtn_Click();
    // "load" to sub-index 1 + StoreRestorePar.
    void RestoreBtn_Click();
    // StoreRestorePar := code. For codes 0 to 2 the buttons' enabled states
    // from the device's store and restore entries; for the module and axes
    // nullopt: both buttons keep their state.
    std::optional<StoreRestoreButtons> StoreRestoreCbo_Click(int code);

    // The entries the device image offers, in list order ("all parameters",
    // "communication parameters", "application parameters", "  Modul parameters",
    // "  Axis<n> parameters").
    std::vector<StoreRestoreItem> StoreRestoreItems() const;

private:
    void store(std::int32_t signatureKey);
    void status(const QString& text) const;

    const shell::CommData& workspace_;
    shell::CommData& device_;
    const shell::ModulData& deviceModul_;
    const NodeConnection& connection_;
};

} // namespace korvane::parameters
