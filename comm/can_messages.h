#pragma once
// CAN-message access: the CAN objects the program opens for the node it talks
// to, and the time-stamped read of the recorder and the process-data cycles.
// Objects with one identifier (the recorder's and a reader's) each get every
// frame of it: the driver hands a copy to every receive object that carries it.

#include "canlib/Tavlink32.h"
#include "shell/core/can_objects.h"

#include <cstdint>
#include <optional>

namespace korvane::comm {

// The CAN objects by role, as the shell names them.
using shell::CanObject;
using enum shell::CanObject;

// Reads the oldest frame of CAN object 1..15 with its time stamp, `length`
// bytes of it into `message`. Result: the library's, the frames held before
// the read (0: none).
std::int16_t GetCanMessageTm(std::int16_t object, tCANmsg* message, std::int32_t length = sizeof(tCANmsg));
// The result of the calls below when the library is not bound.
constexpr std::int16_t NoLibrary = -1;

// The data bytes of the object's newest frame into data[8]: the library's
// result (above 0 a fresh frame, 0 none since the last read).
std::int16_t ReadCanObject(std::int16_t object, std::uint8_t* data);
// One frame with the object's identifier and length: the library's result,
// the free FIFO entries before the append; 0 means the FIFO was full and the
// frame was not queued.
std::int16_t WriteCanObject(std::int16_t object, std::uint8_t* data);

// The axes' command objects (ObjRxPdo1..3). The drive acts on the last
// command it takes, so a command that switches an axis off must not wait
// behind earlier ones: the frames the adapter took on these objects are
// remembered while they may still wait for the bus (in the object's FIFO or
// in the controller), so that they can be taken back.
bool IsAxisCommandObject(std::int16_t object);
// Bit 7 of a command's byte 0 enables the axis (both windows' commands).
inline constexpr std::uint8_t AxisEnableBit = 0x80;
// Takes the frame data[8] of the object back where it still waits: from the
// object's FIFO, and from the controller unless its transmission has
// started. The frames taken back, or the library's error.
std::int16_t CancelCanObject(std::int16_t object, const std::uint8_t* data);
// A command that switches an axis off: first every earlier command still
// waiting on the object is taken back, so none reaches the drive after it,
// then it is handed over as WriteCanObject does (above 0 taken, 0 refused).
std::int16_t WriteDisablingCommand(std::int16_t object, std::uint8_t* data);
// The adapter's close: when the last command offered on an axis command
// object switches the axis off, the enabling commands still waiting there
// are taken back and a disabling one the adapter refused is handed over
// again, so that only disabling commands are left to leave.
void LeaveOnlyDisablingCommands(std::int16_t object);
// The NMT frame [command, node] from the NMT object (node 0: every node).
std::int16_t PutNmtFrame(std::uint8_t command, std::uint8_t node);

// Gives a CAN object a new identifier through the library (a negative object
// number as the library takes it) and keeps the object table in step.
void SetCanObjectId(std::int16_t object, std::uint32_t id);
// Empties the object's receive FIFO; false when there is no library or it refused.
bool ClearCanFifo(std::int16_t object);
// Whether the object's FIFO overflowed or the controller lost a frame since
// the last look (a look clears both marks).
bool CanObjectLostFrames(std::int16_t object);
// Program start (tests): the command logs and the process-data guard.
void resetCanMessageState();

// ---- Process data stays with its node, rate and port ----
// A command on the receive-PDO objects (the axes' process data) goes only to
// the adapter opening it was switched on at: while a bus search or the
// bit-rate detection has the adapter open for another node, rate or port, no
// process-data frame leaves, and an enabling frame never follows the
// connection to another node while the axis it switched on was not switched
// off. WriteCanObject then refuses the frame with ProcessDataWithheld, which
// the senders count as not sent.
constexpr std::int16_t ProcessDataWithheld = -2;
// Where the adapter is open: the node-ID, the bit-timing row, the port.
struct AdapterOpening {
    std::int16_t node = 0;
    std::int16_t baudIndex = 0;
    std::int16_t port = 0;   // 0 to 3 for LPT1 to LPT4
    bool operator==(const AdapterOpening&) const = default;
};
// OpenCan and CloseCan report here.
void AdapterOpened(const AdapterOpening& opening);
void AdapterClosed();
// The last opening that was the connection's, not a search's; none before the first.
std::optional<AdapterOpening> LastConnection();
// Whether the adapter is open at that connection now.
bool AdapterAtConnection();
// While one lives, the adapter's openings are a search's (a probe, the
// bit-rate detection), not the connection's.
class SearchOpenings {
public:
    SearchOpenings();
    ~SearchOpenings();
    SearchOpenings(const SearchOpenings&) = delete;
    SearchOpenings& operator=(const SearchOpenings&) = delete;
};
// Program start (tests): the command logs and the process-data guard.
void resetProcessDataGuard();
// ---- end of process data stays with its node ----

} // namespace korvane::comm
