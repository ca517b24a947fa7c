/*
 * Keeps the register state of a CAN controller and lets two sides work on it: the CPU through read
 * and write, the bus through nextTransmission, transmitted, received and busEvent. One mutex
 * guards the registers; methods that may change the interrupt state end in updateLine, which
 * releases that mutex before it reports a new line level. A write that makes an object ready to
 * send is passed to the bus as an offered frame. nextTransmission hands the frame out with a tag,
 * and transmitted uses the same tag to decide whether the object's request is done.
 */
#include "sim/i82527.h"

namespace korvane::sim {
namespace {

constexpr std::uint8_t Init = 0x01, IE = 0x02, SIE = 0x04, EIE = 0x08, CCE = 0x40;
constexpr std::uint8_t TXOK = 0x08, RXOK = 0x10, Warn = 0x40, BOff = 0x80;
constexpr std::uint8_t DSC = 0x40;

// Message control registers hold four flags as bit pairs: 10 set, 01 reset.
std::uint8_t renderPairs(bool p3, bool p2, bool p1, bool p0)
{
    auto pair = [](bool on) { return on ? 0b10 : 0b01; };
    return static_cast<std::uint8_t>(pair(p3) << 6 | pair(p2) << 4 | pair(p1) << 2 | pair(p0));
}

// Writing 10 sets a flag, 01 resets it, 11 (and 00) leaves it.
void applyPair(bool& flag, std::uint8_t value, int pair)
{
    // Pairs count from the low end. A write of 0xDF (11 01 11 11) to an object's first register
    // resets only txie, so the CPU can change one flag without reading the others first.
    switch ((value >> (2 * pair)) & 0b11) {
    case 0b10: flag = true; break;
    case 0b01: flag = false; break;
    default: break;
    }
}

// Left-aligns the identifier the way the four arbitration registers hold it: the standard
// identifier 0x123 becomes 0x24600000, so the first two registers read 0x24 and 0x60.
std::uint32_t rawArbitration(const CanFrame& frame)
{
    return frame.extended ? (frame.id & 0x1FFFFFFF) << 3 : (frame.id & 0x7FF) << 21;
}

// Which object sent, and which of its transmit requests the frame answered.
int transmitTag(unsigned object, std::uint32_t requests)
{
    // The object takes the low four bits and 23 bits of the count sit above it, so the tag is
    // never negative. Object 3 at its fifth request gives 5 << 4 | 3 = 83.
    return static_cast<int>((requests & 0x7FFFFF) << 4 | object);
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

} // namespace

I82527::I82527(CanBus& bus, std::uint32_t seed, Fault fault)
    : bus_(bus)
    , fault_(fault)
    , junk_(seed ? seed : 1)
{
    // Reset runs before attach, so the bus first meets a chip with Init set, which is not online.
    reset();
    bus_.attach(this);
}

// The destructor still calls the bus, so the bus has to outlive the chip.
I82527::~I82527()
{
    bus_.detach(this);
}

void I82527::reset()
{
    std::unique_lock lock(mutex_);
    auto next = [this] {
        junk_ ^= junk_ << 13;
        junk_ ^= junk_ >> 17;
        junk_ ^= junk_ << 5;
        return static_cast<std::uint8_t>(junk_);
    };
    // The order of the next() calls decides which byte lands where; changing it changes the junk
    // that a given seed produces. The masks and the bit timing live in plain_ and hold junk too
    // until the CPU writes them.
    for (auto& byte : plain_)
        byte = next();
    for (auto& object : objects_) {
        const std::uint8_t flags = next();
        object.msgVal = flags & 0x80;
        object.txie = flags & 0x40;
        object.rxie = flags & 0x20;
        object.intPnd = flags & 0x10;
        object.rmtPnd = flags & 0x08;
        object.txRqst = flags & 0x04;
        object.msgLst = flags & 0x02;
        object.newDat = flags & 0x01;
        for (auto& byte : object.arbitration)
            byte = next();
        object.configuration = next();
        for (auto& byte : object.data)
            byte = next();
    }
    message15Shadow_.reset();
    control_ = Init;
    status_ = 0;
    cpuInterface_ = 0x61;
    statusInterrupt_ = false;
    busOff_ = false;
    bus_.resetErrorState(this);
    // Control now lacks IE, so a line that was asserted falls here and its listener hears of it.
    updateLine(lock);
}

void I82527::setFault(Fault fault)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

std::uint8_t I82527::read(std::uint8_t address)
{
    std::unique_lock lock(mutex_);
    const std::uint8_t value = readLocked(address);
    // A read can move the line as well: reading Status clears the status interrupt.
    updateLine(lock);
    return value;
}

void I82527::write(std::uint8_t address, std::uint8_t value)
{
    std::unique_lock lock(mutex_);
    // The bus is told below with mutex_ held, so neither notice may call back into this chip on
    // the same thread.
    const BusNotice notice = writeLocked(address, value);
    // The bus hears of a new frame while the lock still hides it: a bus that
    // found the frame before its notice would take it for one that waited for
    // the frame before and start it at that frame's end, before its offer.
    if (notice == BusNotice::FrameOffered)
        bus_.notify(this);
    else if (notice == BusNotice::Change)
        bus_.notifyChange();
    updateLine(lock);
}

std::uint8_t I82527::readLocked(std::uint8_t address)
{
    // The high nibble picks the object and the low nibble its register: 0x36 is register 6 of
    // object 3. Offset 0x0F belongs to no object; registers such as BitTiming0 (0x3F) and
    // Interrupt (0x5F) lie there.
    const unsigned n = address >> 4;
    const unsigned offset = address & 0x0F;
    if (n >= 1 && offset <= 0x0E) {
        const MessageObject& o = objects_[n];
        switch (offset) {
        case 0: return renderPairs(o.msgVal, o.txie, o.rxie, o.intPnd);
        case 1: return renderPairs(o.rmtPnd, o.txRqst, o.msgLst, o.newDat);
        case 2: case 3: case 4: case 5: return o.arbitration[offset - 2];
        case 6: return o.configuration;
        default: return o.data[offset - 7];
        }
    }
    switch (address) {
    case Control:
        // Only the value read back lacks CCE. control_ keeps the bit, so bit timing writes still
        // take effect under this fault.
        return fault_ == Fault::BadControlReadback ? static_cast<std::uint8_t>(control_ & ~CCE) : control_;
    case Status:
        statusInterrupt_ = false; // reading the status acknowledges its interrupt
        return status_;
    case CpuInterface:
        return cpuInterface_;
    case Interrupt:
        return interruptRegister();
    default:
        return plain_[address];
    }
}

I82527::BusNotice I82527::writeLocked(std::uint8_t address, std::uint8_t value)
{
    const unsigned n = address >> 4;
    const unsigned offset = address & 0x0F;
    if (n >= 1 && offset <= 0x0E) {
        MessageObject& o = objects_[n];
        // The moment a write gives the object a frame to send is when the frame was offered.
        const bool couldSend = o.readyToSend();
        // Must be called after the flags have been applied, because it compares readyToSend now
        // with its value before the write. Setting the request again on an object that was already
        // ready is no new offer.
        const auto notice = [&](BusNotice otherwise) {
            return !couldSend && o.readyToSend() ? BusNotice::FrameOffered : otherwise;
        };
        switch (offset) {
        case 0:
            applyPair(o.msgVal, value, 3);
            applyPair(o.txie, value, 2);
            applyPair(o.rxie, value, 1);
            applyPair(o.intPnd, value, 0);
            return notice(BusNotice::Change);
        case 1: {
            const bool hadNewData = o.newDat;
            applyPair(o.rmtPnd, value, 3);
            applyPair(o.txRqst, value, 2);
            // Counts every write that sets the request, even if txRqst was set already, so that
            // transmitted can tell a fresh request from the one its frame answered.
            if (((value >> 4) & 0b11) == 0b10)
                ++o.requests;
            applyPair(o.msgLst, value, 1);
            applyPair(o.newDat, value, 0);
            // Message 15: releasing the registers brings in the buffered frame.
            if (n == 15 && hadNewData && !o.newDat && message15Shadow_) {
                // store finds newDat clear here, so it does not set msgLst, and it sets newDat
                // again: the CPU sees new data until it has released the second frame too.
                store(o, *message15Shadow_);
                message15Shadow_.reset();
            }
            return notice(BusNotice::Change);
        }
        case 2: case 3: case 4: case 5: o.arbitration[offset - 2] = value; return BusNotice::None;
        // The direction bit is part of readyToSend: a transmit object held back by msgLst becomes
        // ready when it is turned into a receive object.
        case 6: o.configuration = value; return notice(BusNotice::None);
        default: o.data[offset - 7] = value; return BusNotice::None;
        }
    }
    switch (address) {
    case Control: {
        const bool leavesInit = (control_ & Init) && !(value & Init);
        control_ = value & (Init | IE | SIE | EIE | CCE);
        // busEvent sets Init together with busOff_, so clearing Init is how the CPU returns from
        // bus-off. busOff_ must fall with it, or online() would stay false.
        if (leavesInit && busOff_) {
            busOff_ = false;
            status_ &= static_cast<std::uint8_t>(~(BOff | Warn));
            bus_.resetErrorState(this);
        }
        // Leaving initialisation offers every frame that was waiting for it.
        return leavesInit ? BusNotice::FrameOffered : BusNotice::Change;
    }
    case Status:
        // LEC, TXOK and RXOK are the CPU's to clear; Wake, Warn and BOff are the chip's.
        status_ = static_cast<std::uint8_t>((status_ & 0xE0) | (value & 0x1F));
        return BusNotice::None;
    case CpuInterface:
        cpuInterface_ = value & 0x7F;
        return BusNotice::Change;
    case BitTiming0:
    case BitTiming1:
        // Without both Init and CCE the value is dropped silently. Reset sets Init alone, so the
        // CPU has to set CCE before it can program the timing.
        if ((control_ & (Init | CCE)) == (Init | CCE))
            plain_[address] = value;
        return BusNotice::Change;
    case Interrupt:
        return BusNotice::None;
    default:
        plain_[address] = value;
        return BusNotice::None;
    }
}

// The caller holds mutex_. The order of the checks is the priority: status first, then object 15,
// then objects 1 to 14, which read as 3 to 16. A lower pending source shows once the higher one is
// cleared.
std::uint8_t I82527::interruptRegister() const
{
    if (statusInterrupt_)
        return 1;
    if (objects_[15].intPnd)
        return 2;
    for (unsigned n = 1; n <= 14; ++n)
        if (objects_[n].intPnd)
            return static_cast<std::uint8_t>(n + 2);
    return 0;
}

bool I82527::interruptLine() const
{
    std::lock_guard lock(mutex_);
    return line_;
}

void I82527::setInterruptLineListener(std::function<void(bool)> onChange)
{
    // An empty function becomes a null pointer, which updateLine skips. Shared ownership keeps a
    // replaced listener alive while another thread is still calling it.
    auto listener = onChange ? std::make_shared<const std::function<void(bool)>>(std::move(onChange)) : nullptr;
    std::lock_guard lock(listenerMutex_);
    lineListener_ = std::move(listener);
}

// Has to be the last step of a method, since it returns with the lock released and the registers
// open to other threads.
void I82527::updateLine(std::unique_lock<std::mutex>& lock)
{
    const bool level = (control_ & IE) && interruptRegister() != 0;
    const bool changed = level != line_;
    line_ = level;
    // Released before the listener runs, so the listener may call read and write without
    // deadlocking on mutex_.
    lock.unlock();
    if (!changed)
        return;
    std::shared_ptr<const std::function<void(bool)>> listener;
    {
        std::lock_guard guard(listenerMutex_);
        listener = lineListener_;
    }
    if (listener)
        (*listener)(level);
}

// With the reset value 0x61 DSC is set and the system clock is 8 MHz; BitTiming0 = 0x00 and
// BitTiming1 = 0x14 then give 8 MHz / (1 * (4 + 1 + 3)) = 1 Mbit/s. The divisor is at least 3, so
// junk in the registers cannot divide by zero.
double I82527::bitRateLocked() const
{
    const double systemClock = crystalHz / ((cpuInterface_ & DSC) ? 2 : 1);
    const unsigned prescaler = (plain_[BitTiming0] & 0x3F) + 1u;
    const unsigned tseg1 = plain_[BitTiming1] & 0x0F;
    const unsigned tseg2 = (plain_[BitTiming1] >> 4) & 0x07;
    return systemClock / (prescaler * (tseg1 + tseg2 + 3));
}

bool I82527::online() const
{
    return !(control_ & Init) && !busOff_;
}

double I82527::bitRate() const
{
    std::lock_guard lock(mutex_);
    return online() ? bitRateLocked() : 0;
}

std::optional<OutgoingFrame> I82527::nextTransmission()
{
    std::lock_guard lock(mutex_);
    if (!online())
        return std::nullopt;
    // The lowest-numbered ready object goes first, whatever its identifier; object 15 never sends.
    // No flag changes here, so the frame is offered again on the next call until transmitted
    // clears the request.
    for (unsigned n = 1; n <= 14; ++n) {
        const MessageObject& o = objects_[n];
        if (!o.readyToSend())
            continue;
        CanFrame frame;
        frame.extended = o.extended();
        const std::uint32_t raw = bigEndian32(o.arbitration.data());
        frame.id = frame.extended ? raw >> 3 : raw >> 21;
        // A receive object with a transmit request asks for its data with a remote frame.
        frame.remote = !o.transmits();
        frame.dlc = o.configuration >> 4;
        // dataBytes depends on remote and dlc, so both must be set before the copy.
        for (std::size_t i = 0; i < frame.dataBytes(); ++i)
            frame.data[i] = o.data[i];
        return OutgoingFrame{frame, transmitTag(n, o.requests)};
    }
    return std::nullopt;
}

void I82527::transmitted(int tag, Nanoseconds)
{
    std::unique_lock lock(mutex_);
    // If tag 83 went out for object 3 and the CPU sets the request again, the count is 6 and the
    // current tag 99. The two differ, so txRqst stays set for the next frame.
    const int n = tag & 0x0F;
    if (n >= 1 && n <= 14) {
        MessageObject& o = objects_[n];
        // The CPU may have reset the request while the frame was on the wire
        // and set a new one for the next frame: that one is still to go,
        // unless the chip forgets it.
        if (fault_ == Fault::ClearsRequestAtFrameEnd || tag == transmitTag(static_cast<unsigned>(n), o.requests))
            o.txRqst = false;
        if (o.transmits())
            o.rmtPnd = false;
        if (o.txie)
            o.intPnd = true;
    }
    setStatusBits(TXOK, 0);
    updateLine(lock);
}

// A mask bit of 1 must match, a 0 is ignored. With the mask 0xFF000000 an object set to the
// standard identifier 0x120 takes 0x120 to 0x127. The direction is not checked here; that is up to
// the caller.
bool I82527::accepts(const MessageObject& object, const CanFrame& frame, std::uint32_t mask) const
{
    if (!object.msgVal || object.extended() != frame.extended)
        return false;
    const std::uint32_t used = frame.extended ? 0xFFFFFFF8u : 0xFFE00000u;
    return ((rawArbitration(frame) ^ bigEndian32(object.arbitration.data())) & mask & used) == 0;
}

// Writes the received identifier into the object, since a mask may have let through one that
// differs from the CPU's. Register bits outside the identifier, the low half of the configuration
// and data bytes beyond the frame's length keep their values.
void I82527::store(MessageObject& o, const CanFrame& frame)
{
    const std::uint32_t raw = rawArbitration(frame);
    o.arbitration[0] = static_cast<std::uint8_t>(raw >> 24);
    if (frame.extended) {
        o.arbitration[1] = static_cast<std::uint8_t>(raw >> 16);
        o.arbitration[2] = static_cast<std::uint8_t>(raw >> 8);
        o.arbitration[3] = static_cast<std::uint8_t>((raw & 0xF8) | (o.arbitration[3] & 0x07));
    } else {
        o.arbitration[1] = static_cast<std::uint8_t>(((raw >> 16) & 0xE0) | (o.arbitration[1] & 0x1F));
    }
    o.configuration = static_cast<std::uint8_t>((frame.dlc & 0x0F) << 4 | (o.configuration & 0x0F));
    for (std::size_t i = 0; i < frame.dataBytes(); ++i)
        o.data[i] = frame.data[i];
    // Tested before newDat is set: a flag still set means the CPU had not released the previous
    // frame, which has just been overwritten.
    if (o.newDat)
        o.msgLst = true;
    o.newDat = true;
    o.txRqst = false; // a remote request of this object is answered
    if (o.rxie)
        o.intPnd = true;
}

void I82527::received(const CanFrame& frame, Nanoseconds)
{
    std::unique_lock lock(mutex_);
    setStatusBits(RXOK, 0);
    const std::uint32_t standardMask = std::uint32_t(plain_[GlobalMaskStandard]) << 24
                                     | std::uint32_t(plain_[GlobalMaskStandard + 1]) << 16;
    const std::uint32_t extendedMask = bigEndian32(&plain_[GlobalMaskExtended]);
    const std::uint32_t globalMask = frame.extended ? extendedMask : standardMask;

    bool taken = false;
    for (unsigned n = 1; n <= 14 && !taken; ++n) {
        MessageObject& o = objects_[n];
        // Data frames go to receive objects and remote frames to transmit objects. The first match
        // takes the frame, so a lower object hides a higher one with the same identifier.
        if (o.transmits() != frame.remote || !accepts(o, frame, globalMask))
            continue;
        taken = true;
        if (frame.remote) {
            // A transmit object answers with its own data.
            o.rmtPnd = true;
            o.txRqst = true;
            ++o.requests;
            if (o.rxie)
                o.intPnd = true;
        } else {
            store(o, frame);
        }
    }
    MessageObject& last = objects_[15];
    // Object 15 gets only data frames that no other object took. A bit counts only if both masks
    // have it set.
    if (!taken && !frame.remote && accepts(last, frame, globalMask & bigEndian32(&plain_[Message15Mask]))) {
        if (!last.newDat) {
            store(last, frame);
        } else {
            // The first frame stays in the registers and the second waits in the shadow. A third
            // replaces the second, and msgLst records the loss.
            if (message15Shadow_)
                last.msgLst = true;
            message15Shadow_ = frame;
        }
    }
    updateLine(lock);
}

void I82527::busEvent(BusError seen, const ErrorState& state)
{
    std::unique_lock lock(mutex_);
    if (seen != BusError::None)
        setStatusBits(0, static_cast<std::uint8_t>(seen));
    const std::uint8_t before = status_;
    status_ = static_cast<std::uint8_t>((status_ & ~(Warn | BOff)) | (state.warning() ? Warn : 0)
                                        | (state.busOff ? BOff : 0));
    // Fires on either edge, so the CPU also hears when a warning goes away.
    if ((before ^ status_) & (Warn | BOff) && (control_ & EIE))
        statusInterrupt_ = true;
    if (state.busOff && !busOff_) {
        busOff_ = true;
        control_ |= Init; // the chip stops itself at bus-off
    }
    updateLine(lock);
}

void I82527::setStatusBits(std::uint8_t set, std::uint8_t lec)
{
    // The error code in the low three bits is replaced, while TXOK and RXOK pile up until the CPU
    // clears them through Status.
    status_ = static_cast<std::uint8_t>((status_ & ~0x07) | set | lec);
    if (control_ & SIE)
        statusInterrupt_ = true;
}

} // namespace korvane::sim
