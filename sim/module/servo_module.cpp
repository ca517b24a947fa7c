/*
 * Acts as a servo module on a CAN bus: it boots, answers network commands, guarding and SDO
 * requests, sends emergencies and process data, and keeps saved settings. Module time moves by the
 * `now` that callers pass in; receive and collect both run collectTimers first, so a due boot,
 * guard time-out or axis step comes before anything else. Answers are queued with a due time and
 * handed out by collect, and nextEvent tells when to call again. The object dictionary is the
 * shared state: hooks tie its entries to the code here, and finishBoot renews it and must attach
 * them again.
 */
#include "sim/module/servo_module.h"

#include "sim/module/abort_codes.h"

#include "platform/user/ini_file.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace korvane::sim::vok {
namespace {

constexpr uint32_t kSaveSignature = 0x65766173;    // "save"
constexpr uint32_t kRestoreSignature = 0x64616F6C; // "load"
constexpr uint32_t kCobInvalid = 0x80000000u;

struct IndexRange {
    uint16_t first;
    uint16_t last;
};

// The object ranges of a store/restore subindex 1..7.
std::vector<IndexRange> groupRanges(int group)
{
    switch (group) {
    case 1: return {{0x1000, 0xFFFF}};
    case 2: return {{0x1000, 0x1FFF}};
    case 3: return {{0x2000, 0xFFFF}};
    case 4: return {{0x2000, 0x2009}};
    // Groups 5 to 7 are the axes: group 6 gives the base 0x2020 and the range 0x2020 to 0x2022.
    default: {
        const auto base = uint16_t(0x2010 + 0x10 * (group - 5));
        return {{base, uint16_t(base + 2)}};
    }
    }
}

// COB-IDs whose factory value follows the node-ID.
bool followsNodeId(uint32_t key)
{
    // A key holds the subindex in its low 8 bits and the index above them. The list must match the
    // stored COB-IDs that buildDictionary derives from the node-ID, because finishBoot moves saved
    // values for these keys alone.
    const auto index = uint16_t(key >> 8);
    const auto sub = uint8_t(key);
    if (key == objectKey(0x100E, 0) || key == objectKey(0x1014, 0))
        return true;
    if (index == 0x1201)
        return sub == 1 || sub == 2;
    return sub == 1 && ((index >= 0x1400 && index <= 0x1403) || (index >= 0x1800 && index <= 0x1803));
}

// Gives no value for a missing or empty text, nor for one with anything after the number, so "5x"
// is refused rather than read as 5; "-5" gives -5.
std::optional<long> parseNumber(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol(text->c_str(), &end, 10);
    if (*end != '\0')
        return std::nullopt;
    return v;
}

// Seconds since 1970 on the module's scale: local standard time plus 8 hours.
int64_t wallClockOnDeviceScale()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff includes summer time, so an hour comes off while that is in force. In a UTC+1 zone
    // in summer, 7200 - 3600 + 28800 adds 32400 seconds to the UTC time.
    const long standardOffset = local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0);
    return int64_t(t) + standardOffset + 8 * 3600;
}

} // namespace

const char* modelName(Model model)
{
    switch (model) {
    case Model::Nerx: return "Nerx";
    case Model::Ners: return "Ners";
    case Model::Nerm: return "Nerm";
    }
    return "Nerx";
}

uint32_t familyDeviceType(Model model)
{
    return model == Model::Nerx ? 0x00000064 : 0x00000065;
}

int bitRateKbit(uint8_t index)
{
    static constexpr int rates[] = {1000, 800, 500, 250, 125, 50, 20, 10};
    return index < 8 ? rates[index] : 0;
}

// The initialisers read config_, which therefore has to be declared ahead of the members that use
// it. The two lookups search faults_ at the time of a request, so a fault set later takes effect
// without touching the SDO servers. The body writes clamped values back into config_ before
// buildDictionary relies on them, and the hooks come last because they need the entries.
ServoModule::ServoModule(ModuleConfig config)
    : config_(std::move(config)),
      memory_(config_.memoryFile),
      sdo1_(dictionary_, [this](uint16_t i, uint8_t s) { auto it = faults_.find(objectKey(i, s)); return it == faults_.end() ? nullptr : &it->second; }),
      sdo2_(dictionary_, [this](uint16_t i, uint8_t s) { auto it = faults_.find(objectKey(i, s)); return it == faults_.end() ? nullptr : &it->second; }),
      nodeId_(std::clamp<uint8_t>(config_.nodeId, 1, 127)),
      bitRateIndex_(std::min<uint8_t>(config_.bitRateIndex, 7)),
      transmitPdos_(config_.transmitPdoPeriod, std::clamp(config_.axes, 0, 3)),
      drives_(config_.mechanics, std::clamp(config_.axes, 0, 3))
{
    config_.nodeId = nodeId_;
    config_.bitRateIndex = bitRateIndex_;
    config_.axes = std::clamp(config_.axes, 0, 3);
    config_.errorHistoryCapacity = std::clamp(config_.errorHistoryCapacity, 0, 254);
    config_.setParameterEntries = std::clamp(config_.setParameterEntries, 26, 28);
    config_.motionControlEntries = std::clamp(config_.motionControlEntries, 13, 16);
    config_.programSlots = std::clamp(config_.programSlots, 1, 254);
    // A module that stays silent for 7 s after a reset looks dead to the program.
    config_.bootTime = std::clamp(config_.bootTime, Nanoseconds{0}, Nanoseconds{std::chrono::milliseconds(6900)});
    setShortStringsExpedited(config_.shortStringsExpedited);
    axisModels_.resize(3);
    // Halving and doubling rounds an odd count down to whole pole pairs: 5 becomes 4, while 1
    // becomes 0 and is then raised to 2.
    config_.resolverPoles = std::clamp(config_.resolverPoles / 2 * 2, 2, 8);
    for (size_t a = 0; a < phasing_.size(); ++a)
        phasing_[a] = AutoPhasing(config_.phasingOffsets[a]);
    clockBase_ = wallClockOnDeviceScale();
    buildDictionary(dictionary_, nodeId_);
    addHooks();
}

void ServoModule::setShortStringsExpedited(bool on)
{
    config_.shortStringsExpedited = on;
    sdo1_.setShortStringsExpedited(on);
    sdo2_.setShortStringsExpedited(on);
}

void ServoModule::setFault(uint16_t index, uint8_t sub, SdoFault fault)
{
    faults_[objectKey(index, sub)] = fault;
}

void ServoModule::setAxisModel(int axis, std::shared_ptr<AxisModel> model)
{
    if (axis >= 0 && axis < 3)
        axisModels_[size_t(axis)] = std::move(model);
}

// --- power and boot -------------------------------------------------------

void ServoModule::powerOn(Nanoseconds now)
{
    if (powered_)
        return;
    powered_ = true;
    now_ = now;
    startBoot(Reset::PowerOn, now);
}

// Drops queued frames and transfers and disables the axes, but leaves dictionary_ and memory_
// alone; unsaved values go when finishBoot replaces the dictionary.
void ServoModule::powerOff()
{
    powered_ = false;
    state_ = NmtState::Booting;
    pending_.clear();
    sdo1_.reset();
    sdo2_.reset();
    transmitPdos_.stop();
    drives_.disableAll();
}

void ServoModule::powerCycle(Nanoseconds now)
{
    powerOff();
    powerOn(now);
}

// Begins a boot of the given kind; collectTimers calls finishBoot once bootDone_ has come, and
// that does the rest by bootKind_. Forgetting lastGuard_ means that life guarding rests until the
// next guard request.
void ServoModule::startBoot(Reset kind, Nanoseconds now)
{
    state_ = NmtState::Booting;
    bootKind_ = kind;
    bootDone_ = now + config_.bootTime;
    pending_.clear();
    transmitPdos_.stop();
    sdo1_.reset();
    sdo2_.reset();
    lastGuard_.reset();
    lifeGuardError_ = false;
    drives_.disableAll();
    // A communication reset leaves the axes alone.
    if (kind != Reset::Communication) {
        for (AutoPhasing& phasing : phasing_)
            phasing.reset();
        phasingDrives_ = {};
        drives_.reset();
    }
}

// The order matters: memory is loaded, node-ID and bit rate are taken over, the dictionary is
// built with them, saved values go over the factory ones, and the hooks are attached to the
// finished entries. Only a power-on loads the memory again; the other resets go on with what
// memory_ holds.
void ServoModule::finishBoot()
{
    if (bootKind_ == Reset::PowerOn)
        memory_.load();
    // A node-ID or bit rate written since the last boot takes effect now.
    const uint8_t oldNode = nodeId_;
    if (memory_.nodeId && *memory_.nodeId >= 1 && *memory_.nodeId <= 127)
        nodeId_ = *memory_.nodeId;
    if (memory_.bitRateIndex && *memory_.bitRateIndex <= 7)
        bitRateIndex_ = *memory_.bitRateIndex;
    if (nodeId_ != oldNode) {
        // Stored COB-IDs that were the old node's defaults move with the node.
        for (auto& [key, bytes] : memory_.parameters) {
            if (!followsNodeId(key) || bytes.size() != 4)
                continue;
            // Byte 0 is the lowest, and its low 7 bits hold the node-ID. Going from node 5 to 9, a
            // saved 0x185 has the byte 0x85, which becomes 0x89 and gives 0x189. A COB-ID whose
            // low bits are not the old node stays as it is.
            if ((bytes[0] & 0x7F) == oldNode)
                bytes[0] = uint8_t((bytes[0] & 0x80) | nodeId_);
        }
        memory_.flush();
    }

    ObjectDictionary fresh;
    buildDictionary(fresh, nodeId_);
    if (bootKind_ == Reset::Communication) {
        // A communication reset renews 0x1000 to 0x1FFF alone and keeps the entries of the error
        // history. The dereferenced find relies on both dictionaries having been built from the
        // same config_. The copies bring no hooks with them, so addHooks is needed in this case
        // too.
        for (Entry* e : dictionary_.range(0x1000, 0x1FFF))
            if (e->index != 0x1003)
                *e = *fresh.find(e->index, e->sub);
        loadParameters(0x1000, 0x1FFF);
    } else {
        dictionary_.entries() = std::move(fresh.entries());
        history_.clear();
        injectedRegister_ = 0;
        loadParameters(0x1000, 0xFFFF);
    }
    addHooks();
    guardToggle_ = false;
    state_ = NmtState::PreOperational;
    // The boot message is dated bootDone_, not the time of this call, and uses 0x700 plus the
    // node-ID even if 0x100E holds something else.
    queue(Frame::make(0x700 + nodeId_, {0x00}), bootDone_);
}

void ServoModule::loadParameters(uint16_t first, uint16_t last)
{
    for (Entry* e : dictionary_.range(first, last)) {
        const uint32_t key = objectKey(e->index, e->sub);
        const auto& source = e->fileStore ? memory_.files : memory_.parameters;
        if (!e->stored && !e->fileStore)
            continue;
        auto it = source.find(key);
        if (it == source.end())
            continue;
        // A saved number of the wrong size is passed over and the factory value stays. Values go
        // in directly, without range checks or write hooks.
        if (isNumeric(e->type) && it->second.size() != numericSize(e->type))
            continue;
        e->value = it->second;
    }
}

// --- frames in and out ----------------------------------------------------

void ServoModule::queue(const Frame& frame, Nanoseconds due)
{
    // The running number keeps frames with the same due time in the order they were queued;
    // collect sorts by it second.
    pending_.push_back({due, order_++, frame});
}

void ServoModule::send(const Frame& frame, Nanoseconds due)
{
    if (onBus())
        queue(frame, due);
}

// Offers the frame to one consumer after the other, and the first that takes it ends the search:
// network commands, guarding, requests for process data, the drives, the two SDO channels and last
// pdo_. Timers run first, so a frame that comes after the boot time has passed meets a booted
// module.
void ServoModule::receive(const Frame& frame, Nanoseconds now)
{
    collectTimers(now);
    // Every identifier of the module is an 11-bit one; a 29-bit frame is never for it.
    if (!onBus() || frame.extended)
        return;
    if (frame.id == 0 && !frame.remote) {
        handleNmt(frame);
        return;
    }
    if (frame.remote && frame.id == (cobId(0x100E, 0) & 0x7FF)) {
        handleGuard(now);
        return;
    }
    if (frame.remote && state_ == NmtState::Operational)
        if (const auto pdo = transmitPdos_.answerRequest(dictionary_, frame.id)) {
            queue(*pdo, now + config_.guardAnswerDelay);
            return;
        }
    if (state_ == NmtState::Operational && drives_.receive(dictionary_, frame))
        return;
    if (!frame.remote && frame.id == (cobId(0x1200, 1) & 0x7FF)) {
        handleSdo(sdo1_, cobId(0x1200, 2) & 0x7FF, frame, now);
        return;
    }
    const uint32_t second = cobId(0x1201, 1);
    if (!frame.remote && !(second & kCobInvalid) && frame.id == (second & 0x7FF)) {
        handleSdo(sdo2_, cobId(0x1201, 2) & 0x7FF, frame, now);
        return;
    }
    if (pdo_)
        pdo_->receive(*this, frame, now);
}

void ServoModule::collectTimers(Nanoseconds now)
{
    // Module time does not run back: an older `now` leaves now_ as it is, and the steps below work
    // with now_.
    if (now > now_)
        now_ = now;
    if (!powered_)
        return;
    if (state_ == NmtState::Booting && bootDone_ <= now_)
        finishBoot();
    checkLifeGuarding(now_);
    for (int a = 0; a < config_.axes; ++a)
        runAutoPhasing(a);
    const auto raise = [this](int axis, uint32_t bits) {
        // New bits are added to those already in the axis error word, so one error does not erase
        // another.
        setAxisErrorWord(axis, uint32_t(dictionary_.find(uint16_t(0x2110 + 0x10 * axis), 1)->number()) | bits);
    };
    for (int a = 0; a < config_.axes; ++a) {
        if (axisModels_[size_t(a)])
            axisModels_[size_t(a)]->advance(*this, a, now_);
        else
            drives_.advance(a, dictionary_, now_, raise);
        transmitPdos_.setStatusFlags(a, drives_.statusFlags(a));
    }
    if (pdo_)
        pdo_->advance(*this, now_);
    // Process data is gathered last so that it can carry what the axes have just written.
    if (state_ == NmtState::Operational)
        transmitPdos_.collect(dictionary_, now_, [this](const Frame& f, Nanoseconds due) { queue(f, due); });
}

std::vector<Frame> ServoModule::collect(Nanoseconds now)
{
    collectTimers(now);
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > now_)
            return false;
        due.push_back(p);
        return true;
    });
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    std::vector<Frame> frames;
    frames.reserve(due.size());
    for (const Pending& p : due)
        frames.push_back(p.frame);
    return frames;
}

// Gives the earliest time at which one of these is due, or nothing while the power is off. An
// expired life guard is not reported again, because lifeDeadline gives none while its error
// stands.
std::optional<Nanoseconds> ServoModule::nextEvent() const
{
    if (!powered_)
        return std::nullopt;
    std::optional<Nanoseconds> next;
    auto consider = [&](Nanoseconds t) {
        if (!next || t < *next)
            next = t;
    };
    for (const Pending& p : pending_)
        consider(p.due);
    if (state_ == NmtState::Booting)
        consider(bootDone_);
    if (auto deadline = lifeDeadline())
        consider(*deadline);
    if (auto pdo = transmitPdos_.nextEvent(); pdo && state_ == NmtState::Operational)
        consider(*pdo);
    if (auto axes = drives_.nextEvent(now_))
        consider(*axes);
    return next;
}

uint32_t ServoModule::cobId(uint16_t index, uint8_t sub) const
{
    const Entry* e = dictionary_.find(index, sub);
    return e ? uint32_t(e->number()) : kCobInvalid;
}

// --- NMT and guarding -----------------------------------------------------

void ServoModule::handleNmt(const Frame& frame)
{
    if (frame.length < 2)
        return;
    const uint8_t command = frame.data[0];
    const uint8_t node = frame.data[1];
    if (node != 0 && node != nodeId_)
        return;
    // Tests the state before the switch below changes it, so a repeated start command does not
    // call start again.
    if (command == 0x01 && state_ != NmtState::Operational) {
        transmitPdos_.start(now_);
    } else if (command == 0x02 || command == 0x80) {
        transmitPdos_.stop();
        // Without process data nobody commands the axes any more.
        drives_.disableAll();
    }
    switch (command) {
    case 0x01: state_ = NmtState::Operational; break;
    case 0x02: state_ = NmtState::Stopped; break;
    case 0x80: state_ = NmtState::PreOperational; break;
    case 0x81: startBoot(Reset::Node, now_); break;
    case 0x82: startBoot(Reset::Communication, now_); break;
    default: break; // not a command (the bit-rate probe [0, 0] among them)
    }
}

// Bit 7 of the answer alternates from one to the next, beginning with 0 after a boot; the state
// goes below it. A guard request also ends a standing life guarding error, and an emergency of
// code 0 reports it gone.
void ServoModule::handleGuard(Nanoseconds now)
{
    const uint8_t answer = uint8_t((guardToggle_ ? 0x80 : 0) | uint8_t(state_));
    guardToggle_ = !guardToggle_;
    queue(Frame::make(cobId(0x100E, 0) & 0x7FF, {answer}), now + config_.guardAnswerDelay);
    lastGuard_ = now;
    if (lifeGuardError_) {
        lifeGuardError_ = false;
        emitEmergency(0x0000, errorRegister(), {}, false);
    }
}

std::optional<Nanoseconds> ServoModule::lifeDeadline() const
{
    if (!lastGuard_ || lifeGuardError_ || state_ == NmtState::Booting)
        return std::nullopt;
    const Entry* guardTime = dictionary_.find(0x100C, 0);
    const Entry* factor = dictionary_.find(0x100D, 0);
    // Guard time times factor: 500 ms and 3 give a deadline 1500 ms after the last guard request.
    // If either is 0, the supervision is off.
    const int64_t lifeMs = guardTime && factor ? guardTime->number() * factor->number() : 0;
    if (lifeMs <= 0)
        return std::nullopt;
    return *lastGuard_ + std::chrono::milliseconds(lifeMs);
}

void ServoModule::checkLifeGuarding(Nanoseconds now)
{
    const auto deadline = lifeDeadline();
    if (!deadline || now < *deadline)
        return;
    // Set before the emergency is built, so that errorRegister already counts it, giving 0x11 if
    // nothing else is wrong. From then on lifeDeadline reports no deadline, so the error is raised
    // once.
    lifeGuardError_ = true;
    emitEmergency(0x8130, errorRegister(), {}, true);
}

// --- SDO ------------------------------------------------------------------

void ServoModule::handleSdo(SdoServer& server, uint32_t answerId, const Frame& frame, Nanoseconds now)
{
    if (state_ != NmtState::PreOperational && state_ != NmtState::Operational)
        return;
    // Hooks run inside server.handle and may set hookDelay_, as saveGroup does with the store
    // time. It is cleared here so that a delay does not carry over to the next request.
    hookDelay_ = Nanoseconds{0};
    const auto reply = server.handle(frame);
    if (!reply)
        return;
    Frame answer;
    answer.id = answerId;
    answer.length = 8;
    answer.data = reply->data;
    queue(answer, now + config_.answerLatency + reply->extraDelay + hookDelay_);
}

// --- emergency ------------------------------------------------------------

uint8_t ServoModule::errorRegister() const
{
    // Worked out afresh from the injected bits, the error words and the guarding error. Bit 0 is
    // set whenever another bit is: an axis error alone gives 0x81, together with a guarding error
    // 0x91.
    uint8_t reg = injectedRegister_;
    bool manufacturer = false;
    if (const Entry* e = dictionary_.find(0x2100, 1))
        manufacturer |= e->number() != 0;
    for (int a = 0; a < config_.axes; ++a)
        if (const Entry* e = dictionary_.find(uint16_t(0x2110 + 0x10 * a), 1))
            manufacturer |= e->number() != 0;
    if (manufacturer)
        reg |= 0x80;
    if (lifeGuardError_)
        reg |= 0x10;
    if (reg)
        reg |= 0x01;
    return reg;
}

void ServoModule::emitEmergency(uint16_t code, uint8_t reg, const std::array<uint8_t, 5>& info, bool record)
{
    if (record && config_.errorHistoryCapacity > 0) {
        // The newest error goes to the front, with the code in the low 16 bits and the first two
        // info bytes above: code 0x1001 with a first info byte of 4 gives 0x00041001. It is
        // recorded even when the frame below is not sent.
        history_.insert(history_.begin(), uint32_t(code) | uint32_t(info[0]) << 16 | uint32_t(info[1]) << 24);
        if (history_.size() > size_t(config_.errorHistoryCapacity))
            history_.resize(size_t(config_.errorHistoryCapacity));
    }
    const uint32_t cob = cobId(0x1014, 0);
    if ((state_ != NmtState::PreOperational && state_ != NmtState::Operational) || (cob & kCobInvalid))
        return;
    queue(Frame::make(cob & 0x7FF, {uint8_t(code), uint8_t(code >> 8), reg, info[0], info[1], info[2], info[3], info[4]}),
          now_);
}

void ServoModule::raiseEmergency(uint16_t code, std::array<uint8_t, 5> info, uint8_t registerBits)
{
    // These bits stay set until a client clears the module error word at 0x2100, or until a boot
    // other than a communication reset ends. Code 0 is not put into the history.
    injectedRegister_ |= registerBits;
    emitEmergency(code, errorRegister(), info, code != 0);
}

void ServoModule::emergencyBurst(int count, uint16_t code)
{
    for (int i = 0; i < count; ++i)
        raiseEmergency(code, {uint8_t(i), uint8_t(i >> 8), 0, 0, 0}, 0x01);
}

// Callers store the new word before the call, as errorRegister reads it from the dictionary. An
// unchanged word sends nothing, 0 sends code 0 without a history entry, and any other word goes
// out low byte first in the info bytes.
void ServoModule::errorWordChanged(uint16_t code, uint32_t oldWord, uint32_t newWord)
{
    if (newWord == oldWord)
        return;
    if (newWord == 0) {
        emitEmergency(0x0000, errorRegister(), {}, false);
        return;
    }
    emitEmergency(code, errorRegister(),
                  {uint8_t(newWord), uint8_t(newWord >> 8), uint8_t(newWord >> 16), uint8_t(newWord >> 24), 0}, true);
}

void ServoModule::setModuleErrorWord(uint32_t word)
{
    Entry* e = dictionary_.find(0x2100, 1);
    const auto old = uint32_t(e->number());
    // The entry is an I32, so a word with bit 31 set is held as a negative number; the casts keep
    // the bits.
    e->setNumber(int32_t(word));
    errorWordChanged(0x1000, old, word);
}

void ServoModule::setModuleWarningWord(uint32_t word)
{
    dictionary_.find(0x2100, 2)->setNumber(int32_t(word));
}

void ServoModule::setAxisErrorWord(int axis, uint32_t word)
{
    Entry* e = dictionary_.find(uint16_t(0x2110 + 0x10 * axis), 1);
    if (!e)
        return;
    const auto old = uint32_t(e->number());
    e->setNumber(int32_t(word));
    showAxisError(axis);
    errorWordChanged(uint16_t(0x1001 + axis), old, word);
    // An axis error stops a running auto-phasing at once.
    runAutoPhasing(axis);
}

void ServoModule::showAxisError(int axis)
{
    Entry* outputs = dictionary_.find(0x2100, 4);
    if (!outputs)
        return;
    // Bits 3 to 5 are the axes' fault lines and go low on a fault: axis 1 uses bit 4, which takes
    // 0x3F to 0x2F.
    const int64_t line = int64_t(1) << (axis + 3);
    outputs->setNumber(axisFault(axis) ? outputs->number() & ~line : outputs->number() | line);
}

ServoModule::AxisView ServoModule::axisView(int axis) const
{
    const auto number = [this](uint16_t index, uint8_t sub) {
        const Entry* e = dictionary_.find(index, sub);
        return e ? e->number() : 0;
    };
    // A stored scale as the entry would read it back.
    const auto stored = [this](uint16_t index, uint8_t sub) -> std::optional<int64_t> {
        const auto kept = memory_.parameters.find(objectKey(index, sub));
        const Entry* e = dictionary_.find(index, sub);
        if (kept == memory_.parameters.end() || !e)
            return std::nullopt;
        // Decodes the saved bytes in a copy with the entry's own type, so the value in the
        // dictionary is left alone.
        Entry copy = *e;
        copy.value = kept->second;
        return copy.number();
    };
    const auto set = uint16_t(0x2010 + 0x10 * axis);
    AxisView view;
    view.enabled = (number(0x2100, 4) >> axis & 1) == 0;   // active-low output line
    view.velocityTorqueMode = number(set, 0x15);
    view.setValue = number(uint16_t(set + 1), 4);
    view.driveScale = number(set, 0x16);
    view.motorScale = number(set, 0x17);
    view.storedDriveScale = stored(set, 0x16);
    view.storedMotorScale = stored(set, 0x17);
    return view;
}

bool ServoModule::axisFault(int axis) const
{
    const Entry* e = dictionary_.find(uint16_t(0x2110 + 0x10 * axis), 1);
    return e && e->number() != 0;
}

// Advances the phasing and copies its state into the objects of the axis. It runs with the timers,
// after a phasing command and after a new axis error word, so the objects are up to date at once
// in these cases.
void ServoModule::runAutoPhasing(int axis)
{
    AutoPhasing& phasing = phasing_[size_t(axis)];
    phasing.advance(now_, axisFault(axis));
    const auto index = uint16_t(0x2111 + 0x10 * axis);
    const int32_t words[] = {phasing.state(), phasing.step(), phasing.result(), phasing.offset()};
    for (uint8_t sub = 1; sub <= 4; ++sub)
        if (Entry* e = dictionary_.find(index, sub))
            e->setNumber(words[sub - 1]);
    // The torque belongs to the phasing while it runs; once more at its end to drop it.
    bool& drives = phasingDrives_[size_t(axis)];
    // `drives` still holds the state of the previous pass, so the values are written one last time
    // after the phasing stops; without that the last torque would stay in the status object.
    if (!phasing.running() && !drives)
        return;
    drives = phasing.running();
    const auto status = uint16_t(0x2110 + 0x10 * axis);
    const int32_t actual[] = {phasing.torque(), phasing.motorLoad(), phasing.driveLoad()};
    for (uint8_t sub = 5; sub <= 7; ++sub)
        if (Entry* e = dictionary_.find(status, sub))
            e->setNumber(actual[sub - 5]);
}

void ServoModule::setAxisWarningWord(int axis, uint32_t word)
{
    if (Entry* e = dictionary_.find(uint16_t(0x2110 + 0x10 * axis), 2))
        e->setNumber(int32_t(word));
}

// --- non-volatile memory --------------------------------------------------

uint32_t ServoModule::saveGroup(int group)
{
    // Copies the stored entries of the group into memory_; what was saved for other groups stays.
    // If flush fails, the earlier map comes back and the client gets an abort, so a failed save
    // leaves memory_ as it was.
    hookDelay_ = config_.storeTime;
    const auto before = memory_.parameters;
    for (const IndexRange& r : groupRanges(group))
        for (Entry* e : dictionary_.range(r.first, r.last))
            if (e->stored)
                memory_.parameters[objectKey(e->index, e->sub)] = e->value;
    if (!memory_.flush()) {
        memory_.parameters = before;
        return abort::kHardware;
    }
    return abort::kNone;
}

uint32_t ServoModule::restoreGroup(int group)
{
    hookDelay_ = config_.storeTime;
    const auto before = memory_.parameters;
    for (const IndexRange& r : groupRanges(group))
        std::erase_if(memory_.parameters, [&](const auto& kv) {
            const auto index = uint16_t(kv.first >> 8);
            return index >= r.first && index <= r.last;
        });
    if (!memory_.flush()) {
        memory_.parameters = before;
        return abort::kHardware;
    }
    return abort::kNone;
}

uint32_t ServoModule::commitFile(Entry& entry, const Bytes& data)
{
    const uint32_t key = objectKey(entry.index, entry.sub);
    // The whole memory is copied, not just the files, because a hardware definition may change
    // node-ID and bit rate too and a failed flush has to undo that as well. The entry takes the
    // data only after the flush succeeded.
    const auto before = memory_;
    memory_.files[key] = data;
    if (key == objectKey(0x2000, 5)) {
        // The hardware definition names the node-ID and bit rate of the next boot.
        const auto ini = platform::IniDocument::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        const auto node = parseNumber(ini.value("Can", "node_id"));
        const auto rate = parseNumber(ini.value("Can", "node_br"));
        // The sign is dropped, since hardwareDefinition writes the node-ID as a negative number. A
        // missing or out-of-range value leaves the earlier setting; a new one counts from the next
        // boot.
        if (node && std::labs(*node) >= 1 && std::labs(*node) <= 127)
            memory_.nodeId = uint8_t(std::labs(*node));
        if (rate && *rate >= 0 && *rate <= 7)
            memory_.bitRateIndex = uint8_t(*rate);
    }
    if (!memory_.flush()) {
        memory_ = before;
        return abort::kHardware;
    }
    entry.value = data;
    return abort::kNone;
}

int64_t ServoModule::deviceClock() const
{
    return clockBase_ + std::chrono::duration_cast<std::chrono::seconds>(now_ - clockSetAt_).count();
}

// --- behaviour of single objects -------------------------------------------

void ServoModule::addHooks()
{
    using abort::kNone;
    // The hooks have to be attached again after a rebuild, because new entries come without them.
    // A hook returns an abort code, or kNone when it went well, and a write hook that changes its
    // entry stores the value itself. Hooks capture `this`, so the module must stay at one address.
    // The list is copied into a vector because the array behind an initializer_list does not
    // outlive the call.
    auto inState = [this](std::initializer_list<NmtState> states) {
        return [this, allowed = std::vector<NmtState>(states)](Entry&) {
            return std::find(allowed.begin(), allowed.end(), state_) != allowed.end() ? kNone : abort::kDeviceState;
        };
    };
    // Little-endian, with missing high bytes as 0: a single byte 0xFF is 255, not -1.
    auto numberOf = [](const Bytes& data) {
        uint32_t v = 0;
        for (size_t i = 0; i < data.size() && i < 4; ++i)
            v |= uint32_t(data[i]) << (8 * i);
        return v;
    };
    auto readNumber = [](DataType type, int64_t v) {
        Entry probe;
        probe.type = type;
        probe.setNumber(v);
        return probe.value;
    };

    dictionary_.find(0x1001, 0)->onRead = [this, readNumber](Entry&, Bytes& out) {
        out = readNumber(DataType::U8, errorRegister());
        return kNone;
    };
    Entry* historyCount = dictionary_.find(0x1003, 0);
    historyCount->onRead = [this, readNumber](Entry&, Bytes& out) {
        out = readNumber(DataType::U8, int64_t(history_.size()));
        return kNone;
    };
    historyCount->onWrite = [this, numberOf](Entry&, const Bytes& data) {
        if (numberOf(data) != 0)
            return abort::kValueRange;
        history_.clear();
        return kNone;
    };
    for (int i = 1; i <= config_.errorHistoryCapacity; ++i)
        dictionary_.find(0x1003, uint8_t(i))->onRead = [this, i, readNumber](Entry&, Bytes& out) {
            // Entries exist up to the configured capacity, but a read past the errors recorded so
            // far is answered as a missing subindex. Subindex 1 is the newest error.
            if (size_t(i) > history_.size())
                return abort::kNoSubindex;
            out = readNumber(DataType::U32, history_[size_t(i - 1)]);
            return kNone;
        };

    Entry* nodeAndRate = dictionary_.find(0x100B, 0);
    nodeAndRate->onRead = [this, readNumber](Entry&, Bytes& out) {
        // The rate is in bits 8 to 15 and the node-ID below: rate 3 and node 5 read 0x0305. These
        // are the values in force; a write goes to memory_ and shows here after the next boot.
        out = readNumber(DataType::U32, uint32_t(bitRateIndex_) << 8 | nodeId_);
        return kNone;
    };
    nodeAndRate->writeGate = inState({NmtState::PreOperational});
    nodeAndRate->onWrite = [this, numberOf](Entry&, const Bytes& data) {
        const uint32_t v = numberOf(data);
        const uint32_t node = v & 0xFF;
        const uint32_t rate = (v >> 8) & 0xFF;
        if (node < 1 || node > 127 || rate > 7 || v >> 16)
            return abort::kValueRange;
        const auto before = memory_;
        memory_.nodeId = uint8_t(node);
        memory_.bitRateIndex = uint8_t(rate);
        if (!memory_.flush()) {
            memory_ = before;
            return abort::kHardware;
        }
        return kNone;
    };

    for (int group = 1; group <= 7; ++group) {
        dictionary_.find(0x1010, uint8_t(group))->onWrite = [this, group, numberOf](Entry&, const Bytes& data) {
            return numberOf(data) == kSaveSignature ? saveGroup(group) : abort::kCannotStore;
        };
        dictionary_.find(0x1011, uint8_t(group))->onWrite = [this, group, numberOf](Entry&, const Bytes& data) {
            return numberOf(data) == kRestoreSignature ? restoreGroup(group) : abort::kCannotStore;
        };
    }

    auto readFile = [](Entry& e, Bytes& out) {
        if (e.value.empty())
            return abort::kCannotStore; // never written
        out = e.value;
        return kNone;
    };
    auto writeFile = [this](Entry& e, const Bytes& data) { return commitFile(e, data); };
    for (int i = 1; i <= config_.programSlots; ++i) {
        Entry* slot = dictionary_.find(0x1F50, uint8_t(i));
        slot->onRead = readFile;
        slot->onWrite = writeFile;
        // The first slot has no gate of its own; the others take a write in the pre-operational
        // state alone.
        if (i >= 2)
            slot->writeGate = inState({NmtState::PreOperational});
    }

    Entry* clock = dictionary_.find(0x2000, 4);
    clock->onRead = [this, readNumber](Entry&, Bytes& out) {
        out = readNumber(DataType::I32, int32_t(deviceClock()));
        return kNone;
    };
    clock->onWrite = [this, numberOf](Entry&, const Bytes& data) {
        clockBase_ = int32_t(numberOf(data));
        clockSetAt_ = now_;
        return kNone;
    };
    for (uint8_t sub = 5; sub <= 7; ++sub) {
        Entry* file = dictionary_.find(0x2000, sub);
        file->writeGate = inState({NmtState::PreOperational, NmtState::Stopped});
        file->onWrite = writeFile;
    }

    auto clearError = [this](uint16_t code, Entry& e) {
        const auto old = uint32_t(e.number());
        e.setNumber(0);
        // The injected bits go first, so that the emergency sent next shows the register without
        // them. An emergency of code 0 goes out even if the word was already 0.
        if (code == 0x1000)
            injectedRegister_ = 0;
        if (old != 0)
            errorWordChanged(code, old, 0);
        else
            emitEmergency(0x0000, errorRegister(), {}, false);
        return kNone;
    };
    dictionary_.find(0x2100, 1)->onWrite = [clearError](Entry& e, const Bytes&) { return clearError(0x1000, e); };

    for (int a = 0; a < config_.axes; ++a) {
        const auto profiles = uint16_t(0x2012 + 0x10 * a);
        for (int p = 0; p < 4; ++p) {
            Entry* points = dictionary_.find(profiles, uint8_t(0x0F + 0x10 * p));
            points->onRead = readFile;
            points->onWrite = [this, profiles, p](Entry& e, const Bytes& data) {
                constexpr size_t kRecord = 12;
                // A record is 12 bytes, so 36 bytes make 3 points, and a length that leaves a
                // remainder is refused before anything is stored. An empty write passes and sets
                // the count to 0; after it readFile answers as for a file never written.
                if (data.size() % kRecord)
                    return abort::kValueRange;
                e.value = data;
                dictionary_.find(profiles, uint8_t(0x02 + 0x10 * p))->setNumber(int64_t(data.size() / kRecord));
                return kNone;
            };
        }
        for (const uint8_t sub : {uint8_t(0x16), uint8_t(0x17)})
            if (Entry* scale = dictionary_.find(uint16_t(0x2010 + 0x10 * a), sub))
                scale->onWrite = [numberOf](Entry& e, const Bytes& data) {
                    constexpr int32_t kSmallest = 600;
                    int32_t v = int32_t(numberOf(data));
                    // With clamping, -200 becomes -600 and 0 becomes 600; without it both are
                    // refused.
                    if (std::abs(v) < kSmallest) {
                        if (!e.clamp)
                            return abort::kValueRange;
                        v = v < 0 ? -kSmallest : kSmallest;
                    }
                    e.setNumber(v);
                    return kNone;
                };
        dictionary_.find(uint16_t(0x2110 + 0x10 * a), 1)->onWrite = [this, clearError, a](Entry& e, const Bytes&) {
            const uint32_t result = clearError(uint16_t(0x1001 + a), e);
            // Has to follow clearError, which sets the word to 0; before that it would still see
            // the fault and hold the line low.
            showAxisError(a);
            return result;
        };
        dictionary_.find(uint16_t(0x2111 + 0x10 * a), 1)->onWrite = [this, a, numberOf](Entry&, const Bytes& data) {
            phasing_[size_t(a)].command(int32_t(numberOf(data)), now_, axisFault(a));
            // Brings the phasing objects up to date before the reply, so a read that follows
            // directly sees the effect of the command.
            runAutoPhasing(a);
            return kNone;
        };
    }
}

} // namespace korvane::sim::vok
