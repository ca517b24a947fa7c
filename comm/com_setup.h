#pragma once
// The communication setup's rules: the bit-rate list, and what taking a bit
// rate or a port does to the chosen values, the adapter settings and the
// connection.

#include <QString>

#include <cstdint>

namespace korvane::comm {

inline constexpr int BaudEntryCount = 8;

// "1000 k" ... "10 k"; the entry index is the bit-timing index.
QString BaudEntryText(int index);
std::int32_t BaudEntryRate(int index);
// The entry of a rate in kBaud, -1 for a rate not in the table.
int BaudEntryOf(std::int32_t kBaud);
QString PortEntryText(int port);

// The text of the status-bar panel "Baudrate" for the chosen rate and port.
QString BaudratePanelText();
// The node-ID change needs a supported module and the ID-Change option.
bool ChangeParamAllowed();

// The user took bit-rate entry `index` or port `port`: the chosen value, the
// adapter settings, the adapter reopened when online, then Online from the
// device check. Returns the new panel text.
QString TakeBaudrate(int index);
QString TakePort(int port);
// Whether entry `index` or port `port` may be taken: another rate or port
// than the chosen one moves the connection (shell::MayMoveConnection).
bool MayTakeBaudrate(int index);
bool MayTakePort(int port);

} // namespace korvane::comm
