/*
 * Plays the part of a phone on a simulated USB bus, either as a command interface or as a modem
 * port. Control requests enter at handleRequest(), where commands queue replies that status
 * requests count and fetch requests take away; port writes enter at takeWrite() and are cut into
 * AT lines. Key-press commands also feed the multi-tap text entry, whose pending letter ends by a
 * bus event or the next key. Injected faults are spent along these paths, and the bus's clock
 * alone decides when replies are ready, letters end and stalls finish. What happens is recorded in
 * bounded lists and told to the listener.
 */
#include "host/sim/VirtualPhone.h"

#include <algorithm>

#include "host/sim/VirtualBus.h"
#include "phonekeys/PhoneKeys.h"
#include "usb/ByteOrder.h"
#include "usb/USBCtrls.h"

namespace dialdeck::sim {

namespace {

constexpr std::uint16_t kKeyPressCommand = 0x0013;
// A reply in a fetch answer: its size, then sequence, command, result, reserved, data length
// and reserved (the 12 bytes that its size counts besides the data), then the data.
constexpr std::size_t kCountedHeaderSize = 12;

// Goes by the first two bytes alone. Anything under 8 bytes is Other, which lets handleRequest()
// read the fields at offsets 2 and 6 of a status or fetch request unchecked.
RequestKind classify(std::span<const std::uint8_t> input) {
    if (input.size() < 8) return RequestKind::Other;
    if (input[0] == 0x41 && input[1] == 0x02) return RequestKind::Command;
    if (input[0] == 0xC1 && input[1] == 0x00) return RequestKind::Status;
    if (input[0] == 0xC1 && input[1] == 0x01) return RequestKind::Fetch;
    return RequestKind::Other;
}

// Writes an answer as a device does: no more than the request asked for, and never past
// the buffer the host handed over.
std::uint32_t writeAnswer(const std::vector<std::uint8_t>& answer, std::span<std::uint8_t> output,
                          std::uint16_t length) {
    // An answer of 8 bytes to a request for 6 with a 64-byte buffer writes 6; the rest is dropped,
    // not kept for a later request.
    const std::size_t count = std::min({answer.size(), output.size(), std::size_t{length}});
    std::copy_n(answer.begin(), count, output.begin());
    return static_cast<std::uint32_t>(count);
}

// How the phone's devices describe themselves.
constexpr const char* kCompositeDevice = "USB Composite Device";
constexpr const char* kP2KInterface = "Motorola Test Command Interface";
constexpr const char* kModemDevice = "Motorola USB Modem";

}  // namespace

// --- plugging

void VirtualPhone::plug(PhoneMode mode) {
    // Pulling first also drops a scheduled return, so a phone plugged by hand during its switch
    // delay is not plugged a second time later.
    unplug();
    if (mode == PhoneMode::Gone) return;

    using Role = VirtualBus::Role;
    auto attach = [this](usb::DeviceKind kind, Role role, const char* description) {
        VirtualBus::Device device;
        device.kind = kind;
        device.role = role;
        device.phone = this;
        device.description = description;
        return bus_.addDevice(std::move(device));
    };
    if (mode == PhoneMode::P2K) {
        usbDevice_ = attach(usb::DeviceKind::ModemPort, Role::PhoneDevice, kCompositeDevice);
        p2kDevice_ = attach(usb::DeviceKind::P2KInterface, Role::P2KInterface, kP2KInterface);
    } else {
        usbDevice_ = attach(usb::DeviceKind::ModemPort, Role::Modem, kModemDevice);
    }
    // Comes after the devices are attached, so a listener that hears of the new mode can already
    // ask for their ids and paths.
    setMode(mode);
}

// Unlike leave(), this cancels the phone's scheduled events too, and does so even when the phone
// is already Gone: one that is away after "AT+Mode=8" then stays away.
void VirtualPhone::unplug() {
    bus_.cancelScheduled(*this);
    leave();
}

// Takes the devices off the bus and drops what belongs to the connection: queued replies and an
// unfinished AT line. Scripted replies, faults, records and typed text stay. Scheduled events are
// left alone.
void VirtualPhone::leave() {
    if (mode_ == PhoneMode::Gone) return;
    if (p2kDevice_ != 0) bus_.removeDevice(p2kDevice_);
    bus_.removeDevice(usbDevice_);
    p2kDevice_ = 0;
    usbDevice_ = 0;
    replies_.clear();
    partialLine_.clear();
    setMode(PhoneMode::Gone);
}

std::string VirtualPhone::usbId() const {
    return VirtualBus::idOf(usbDevice_);
}

std::string VirtualPhone::p2kId() const {
    return VirtualBus::idOf(p2kDevice_);
}

std::string VirtualPhone::p2kPath() const {
    const VirtualBus::Device* device = bus_.findDevice(p2kDevice_);
    return device != nullptr ? device->path : std::string();
}

std::string VirtualPhone::modemPath() const {
    const VirtualBus::Device* device = bus_.findDevice(usbDevice_);
    // The mode must be checked as well, because in P2K mode usbDevice_ is the composite device,
    // which is no port.
    return device != nullptr && mode_ == PhoneMode::Modem ? device->path : std::string();
}

std::optional<usb::CommTimeouts> VirtualPhone::portTimeouts() const {
    const VirtualBus::Device* device = bus_.findDevice(usbDevice_);
    if (device == nullptr || mode_ != PhoneMode::Modem) return std::nullopt;
    return device->timeouts;
}

void VirtualPhone::setReply(std::uint16_t command, std::vector<std::uint8_t> data) {
    scripted_[command] = std::move(data);
}

// --- faults and observers

void VirtualPhone::injectOn(RequestKind on, Fault fault, int times) {
    // A fault has one charge at a time: a new injection replaces the old count and request kind,
    // and 0 times removes it. A negative count such as kForever never runs out.
    if (times == 0) {
        faults_.erase(fault);
        return;
    }
    faults_[fault] = {on, times};
}

void VirtualPhone::clearFaults() {
    faults_.clear();
    vanishCountdown_ = 0;
}

// Tells whether the fault strikes now and uses up one occasion if so. A caller that gives no kind
// passes Any, which matches only charges made for Any; a charge tied to one kind needs a caller
// that names that kind.
bool VirtualPhone::spend(Fault fault, RequestKind kind) {
    const auto it = faults_.find(fault);
    if (it == faults_.end()) return false;
    Charge& charge = it->second;
    if (charge.on != RequestKind::Any && charge.on != kind) return false;
    // With 2 occasions the first call leaves 1 and the second erases the charge; a negative count
    // skips the decrement and stays.
    if (charge.remaining > 0 && --charge.remaining == 0) faults_.erase(it);
    return true;
}

void VirtualPhone::clearRecords() {
    keys_.clear();
    atLines_.clear();
    requests_.clear();
    written_.clear();
}

// How many of the oldest entries to drop. With a window of 1000, 1999 entries give 0 and 2000 give
// 1000, so the record shrinks back to the window only on reaching twice its size. The min() keeps
// the unsigned subtraction from wrapping while the record is shorter than the window.
std::size_t VirtualPhone::excess(std::size_t entries) const {
    // Dropping the older half at once keeps the cost per entry constant.
    if (!recordWindow_ || entries - std::min(entries, *recordWindow_) < *recordWindow_) return 0;
    return entries - *recordWindow_;
}

template <typename Record>
void VirtualPhone::trim(Record& record) const {
    record.erase(record.begin(),
                 record.begin() + static_cast<std::ptrdiff_t>(excess(record.size())));
}

void VirtualPhone::report(PhoneEvent event) {
    if (listener_) listener_(event);
}

// The mode is stored before the listener is called, so mode() already agrees with the event.
// Setting the same mode again reports nothing.
void VirtualPhone::setMode(PhoneMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    PhoneEvent event;
    event.kind = PhoneEvent::Kind::Mode;
    event.mode = mode;
    report(std::move(event));
}

// --- the P2K interface

bool VirtualPhone::isReady(const Reply& reply) const {
    // The signed difference keeps the order right when the 32-bit tick count wraps: ready at
    // 0xFFFFFFF0 and now 0x10 differ by 32, so the reply is ready. This holds for gaps below 2^31
    // ms.
    return reply.readyAt &&
           static_cast<std::int32_t>(bus_.clock_.tickCount() - *reply.readyAt) >= 0;
}

// The order matters: the request is recorded first, then the countdown to vanishing, then the
// faults, and only then the answer. A request lost to a fault is therefore still in requests(),
// but its command is never carried out and queues no reply.
usb::ControlResult VirtualPhone::handleRequest(std::span<const std::uint8_t> input,
                                               std::span<std::uint8_t> output,
                                               std::uint32_t waitLimitMs) {
    PhoneEvent event;
    event.kind = PhoneEvent::Kind::Request;
    event.bytes.assign(input.begin(), input.end());
    requests_.push_back(event.bytes);
    trim(requests_);
    report(std::move(event));

    if (vanishCountdown_ > 0 && --vanishCountdown_ == 0) {
        unplug();
        return {usb::RequestOutcome::WaitFailed, false, 0};
    }
    const RequestKind kind = classify(input);
    // When this fault strikes, the short circuit below leaves a NeverCompletesAccepted charge
    // unspent. The flag also decides what the submitting call is said to have answered.
    const bool neverCompletes = spend(Fault::NeverCompletes, kind);
    if (neverCompletes || spend(Fault::NeverCompletesAccepted, kind)) {
        // The host waits out the whole limit, then cancels the request before returning.
        bus_.clock_.sleep(waitLimitMs);
        ++bus_.cancelledRequests_;
        return {usb::RequestOutcome::TimedOut, !neverCompletes, 0};
    }
    if (spend(Fault::WaitFails, kind)) return {usb::RequestOutcome::WaitFailed, false, 0};

    switch (kind) {
        case RequestKind::Command:
            takeCommand(input);
            return {usb::RequestOutcome::Completed, true, 0};
        case RequestKind::Status:
            return {usb::RequestOutcome::Completed, true,
                    answerStatus(output, usb::getLittleEndian16(input, 6))};
        case RequestKind::Fetch:
            return {usb::RequestOutcome::Completed, true,
                    answerFetch(usb::getLittleEndian16(input, 2), output,
                                usb::getLittleEndian16(input, 6))};
        case RequestKind::Any:
        case RequestKind::Other:
            break;
    }
    return {usb::RequestOutcome::Completed, false, 0};  // stalled: the phone knows no such request
}

// The header fields from byte 8 on are big-endian, while the request's own fields before them are
// little-endian. Bytes 8 to 15 of 00 01 00 13 00 01 00 00 mean sequence 1, command 0x0013 and one
// data byte, found at byte 16.
void VirtualPhone::takeCommand(std::span<const std::uint8_t> input) {
    if (input.size() < 16) return;  // no P2K header: nothing to act on
    Reply reply;
    reply.sequence = usb::getBigEndian16(input, 8);
    reply.command = usb::getBigEndian16(input, 10);
    const std::size_t stated = usb::getBigEndian16(input, 12);
    // The stated length may exceed what was sent, so the data is cut to the bytes present.
    const auto data = input.subspan(16, std::min(stated, input.size() - 16));

    if (reply.command == kKeyPressCommand && stated == 1 && data.size() == 1) {
        keys_.push_back(data[0]);
        trim(keys_);
        PhoneEvent event;
        event.kind = PhoneEvent::Kind::Key;
        event.key = data[0];
        report(std::move(event));
        // The Key event goes out before any Text event that the key causes.
        typeKey(data[0]);
        reply.data = {0x00};
    } else if (const auto it = scripted_.find(reply.command); it != scripted_.end()) {
        reply.data = it->second;
    }
    // Replaces the data only after the command has taken effect, so a key press still counts.
    if (spend(Fault::TwoDataBytes)) reply.data = {0x00, 0x00};

    const std::uint32_t now = bus_.clock_.tickCount();
    // ReplyNever is tried first; while it strikes, a ReplyLate charge is kept for a later command.
    if (spend(Fault::ReplyNever)) {
        reply.readyAt = std::nullopt;
    } else if (spend(Fault::ReplyLate)) {
        reply.readyAt = now + lateReplyMs_;
    } else {
        reply.readyAt = now;
    }
    replies_.push_back(std::move(reply));
}

// Counts ready replies without removing them, so polling changes nothing in the queue. One ready
// key-press reply has size 12 + 1, giving 00 00 00 00 00 01 00 0D.
std::uint32_t VirtualPhone::answerStatus(std::span<std::uint8_t> output, std::uint16_t length) {
    std::size_t count = 0;
    std::size_t size = 0;
    for (const Reply& reply : replies_) {
        if (!isReady(reply)) continue;
        ++count;
        size += kCountedHeaderSize + reply.data.size();
    }
    // Only the count is changed; the size still describes the replies really ready.
    if (spend(Fault::ReplyCountThree, RequestKind::Status)) count = 3;
    std::vector<std::uint8_t> answer = {0, 0, 0, 0};
    usb::appendBigEndian16(answer, count);  // byte 5 holds its low byte
    usb::appendBigEndian16(answer, size);
    return writeAnswer(answer, output, length);
}

// Takes up to count ready replies off the queue, oldest first. Replies not yet ready are passed
// over and stay, so a later one can overtake them. Taken replies are gone even if the answer is
// cut short by the buffer. One key-press reply makes 4 + 2 + 12 + 1 = 19 bytes.
std::uint32_t VirtualPhone::answerFetch(std::uint16_t count, std::span<std::uint8_t> output,
                                        std::uint16_t length) {
    std::vector<Reply> taken;
    for (auto it = replies_.begin(); it != replies_.end() && taken.size() < count;) {
        if (isReady(*it)) {
            taken.push_back(std::move(*it));
            it = replies_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::uint8_t> answer;
    usb::appendBigEndian16(answer, taken.size());
    usb::appendBigEndian16(answer, 0);
    for (const Reply& reply : taken) {
        usb::appendBigEndian16(answer, kCountedHeaderSize + reply.data.size());
        usb::appendBigEndian16(answer, reply.sequence);
        usb::appendBigEndian16(answer, reply.command);
        usb::appendBigEndian16(answer, 0);  // result: done
        usb::appendBigEndian16(answer, 0);
        usb::appendBigEndian16(answer, reply.data.size());
        usb::appendBigEndian16(answer, 0);
        answer.insert(answer.end(), reply.data.begin(), reply.data.end());
    }
    return writeAnswer(answer, output, length);
}

// --- multi-tap text entry

void VirtualPhone::typeKey(std::uint8_t code) {
    // A code with no known key types nothing, though takeCommand() has already recorded and
    // acknowledged it.
    const phonekeys::PhoneKey* key = phonekeys::keyOfP2KCode(code);
    if (key == nullptr) return;
    // A letter that ended by time is reported before the key that follows it.
    endLetter(false);
    if (!tapEntry_.press(key->keyIndex, bus_.clock_.tickCount())) return;
    // The finished text is cut back to kTextWindow characters only when it reaches twice that, so
    // the costly trimming is rare.
    if (const std::size_t done = tapEntry_.doneCount(); done >= 2 * kTextWindow) {
        tapEntry_.forgetOldest(done - kTextWindow);
    }
    // Each accepted press moves the pending letter's end, so the bus is given the new time, or
    // nothing if no letter is pending.
    bus_.scheduleLetterEnd(*this, tapEntry_.pendingEndsAt());
    reportText();
}

// With evenEarly the letter is settled as of its own end time instead of the current tick, so it
// ends without the clock moving. Nothing is reported when no letter is pending or its time has not
// come.
void VirtualPhone::endLetter(bool evenEarly) {
    const auto endsAt = tapEntry_.pendingEndsAt();
    if (!endsAt || !tapEntry_.settle(evenEarly ? *endsAt : bus_.clock_.tickCount())) return;
    bus_.scheduleLetterEnd(*this, std::nullopt);
    reportText();
}

std::string VirtualPhone::pendingLetter() const {
    const auto endsAt = tapEntry_.pendingEndsAt();
    // Compares with the clock itself, so the letter reads as ended once its time is reached, even
    // if the bus has not yet run the event that settles it.
    if (!endsAt || static_cast<std::int32_t>(bus_.clock_.tickCount() - *endsAt) >= 0) return {};
    return tapEntry_.pendingLetter();
}

void VirtualPhone::reportText() {
    PhoneEvent event;
    event.kind = PhoneEvent::Kind::Text;
    event.text = tapEntry_.text();
    event.pending = tapEntry_.pendingLetter();
    event.upperCase = tapEntry_.upperCase();
    report(std::move(event));
}

// --- the modem

usb::WriteResult VirtualPhone::takeWrite(std::span<const std::uint8_t> bytes,
                                         usb::CommTimeouts port) {
    // A stalled write lasts until the port's write time-out, or the host's own bound when the
    // port has none; it ends with what the port took by then.
    const auto stall = [&] {
        // A multiplier of 2 and a constant of 1000 make a 10-byte write stall for 1020 ms.
        std::uint32_t limit =
            port.writeTotalTimeoutMultiplier * static_cast<std::uint32_t>(bytes.size()) +
            port.writeTotalTimeoutConstant;
        if (limit == 0) limit = bus_.writeBoundMs_;
        bus_.clock_.sleep(limit);
    };
    if (spend(Fault::WriteNeverCompletes)) {
        stall();
        return {false, 0};
    }
    if (spend(Fault::WriteEndsEarly)) {
        // The bytes taken are acted on before the stall, so a line completed by them takes effect
        // before the write returns. With no bytes taken the write counts as failed.
        const auto taken = bytes.first(std::min(shortWriteBytes_, bytes.size()));
        takeBytes(taken);
        stall();
        return {!taken.empty(), static_cast<std::uint32_t>(taken.size())};
    }
    takeBytes(bytes);
    return {true, static_cast<std::uint32_t>(bytes.size())};
}

// Lines may be spread over several writes: "AT+Mo" waits in partialLine_ until "de=8" and its CR
// LF arrive.
void VirtualPhone::takeBytes(std::span<const std::uint8_t> bytes) {
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    trim(written_);
    partialLine_.append(bytes.begin(), bytes.end());
    std::size_t end;
    // The mode is checked again for each line, because a line can send the phone away; leave()
    // then clears partialLine_ and the lines behind it are lost. The line is copied out and erased
    // before it is handled for the same reason.
    while (mode_ == PhoneMode::Modem && (end = partialLine_.find("\r\n")) != std::string::npos) {
        std::string line = partialLine_.substr(0, end);
        partialLine_.erase(0, end + 2);
        takeAtLine(line);
    }
}

void VirtualPhone::takeAtLine(const std::string& line) {
    atLines_.push_back(line);
    trim(atLines_);
    PhoneEvent event;
    event.kind = PhoneEvent::Kind::At;
    event.text = line;
    report(std::move(event));
    // "AT+Mode=22" and "AT+Mode=24" are acknowledged and ignored: the phone stays a modem.
    if (usb::upperAscii(line) == "AT+MODE=8" && !spend(Fault::StaysModem)) {
        leave();
        bus_.schedule(*this, switchDelayMs_, PhoneMode::P2K);
    }
}

}  // namespace dialdeck::sim
