#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/sim/PhoneEvent.h"
#include "host/sim/TapEntry.h"
#include "usb/Host.h"

namespace dialdeck::sim {

// What a virtual phone can be told to do wrong. Each fault is charged for a number of
// occasions (or for ever) and is spent by the call it names.
enum class Fault {
    // Spent by a control request (of the kind given to injectOn, any kind otherwise).
    NeverCompletes,          // the request never completes: the wait runs out, it is cancelled
    NeverCompletesAccepted,  // the same, but the submitting call itself answers success
    WaitFails,               // the wait for the request fails
    // Spent by a command request: shapes the reply it queues.
    ReplyLate,     // the reply turns ready only setLateReplyMs() after the command
    ReplyNever,    // the reply never turns ready
    TwoDataBytes,  // the reply carries two data bytes
    // Spent by a status request.
    ReplyCountThree,  // the status answer gives reply count 3
    // Spent by open and close of the phone's devices.
    OpenFails,
    CloseFails,
    // Spent by the comm-port calls of the phone in modem mode.
    WriteNeverCompletes,  // the write stalls until the host's bound; nothing is written
    WriteEndsEarly,       // the port takes setShortWriteBytes() bytes, then stalls until the bound
    SetTimeoutsFails,
    GetTimeoutsFails,
    IgnoresTimeouts,  // setting the time-outs answers success but the port keeps its old ones
    // Spent by an "AT+Mode=8" line.
    StaysModem,  // the phone takes the line but does not switch
};

// Which control requests a request fault waits for.
enum class RequestKind {
    Any,
    Command,  // 0x41 / 0x02
    Status,   // 0xC1 / 0x00
    Fetch,    // 0xC1 / 0x01
    Other,
};

inline constexpr int kForever = -1;

// How many entries each record of a phone keeps by default (see VirtualPhone::setRecordWindow).
inline constexpr std::size_t kDefaultRecordWindow = 1000;

// How many characters of its text a phone keeps at least (and never twice as many): more than
// the longest text dialdeckctl types (1 MiB).
inline constexpr std::size_t kTextWindow = std::size_t{1} << 20;

class VirtualBus;

// A phone on the virtual bus. It lives as long as the bus, plugged or not, and keeps its
// listener, its records and its faults across plugs.
//
// In P2K mode it shows a USB device ("USB Composite Device") and its P2K command interface
// ("Motorola Test Command Interface"); it answers command, status and fetch requests and
// takes command 0x0013 with one data byte as a key press. In modem mode it shows one USB
// device, "Motorola USB Modem", that opens as a comm port; "AT+Mode=8" sends it away and
// brings it back in P2K mode after the switch delay. "AT+Mode=22" and "AT+Mode=24" are
// recorded and otherwise ignored: the phone stays a modem.
class VirtualPhone {
  public:
    VirtualPhone(const VirtualPhone&) = delete;
    VirtualPhone& operator=(const VirtualPhone&) = delete;

    PhoneMode mode() const { return mode_; }

    // Attaches the phone in a mode (a plugged phone is pulled first); new devices, new ids.
    void plug(PhoneMode mode);
    // Pulls the cable: its devices leave, open handles stay but every call on them fails.
    void unplug();

    // The ids of the current devices (empty when absent in the current mode): the phone's USB
    // device (its modem port in modem mode) and its P2K command interface.
    std::string usbId() const;
    std::string p2kId() const;
    std::string p2kPath() const;
    std::string modemPath() const;

    // --- P2K model
    // The data of the reply to a command other than a key press (default: no data).
    void setReply(std::uint16_t command, std::vector<std::uint8_t> data);
    // Replies queued, ready or not.
    std::size_t queuedReplies() const { return replies_.size(); }

    // --- modem model
    // How long the phone stays away after "AT+Mode=8" (default 300 ms).
    void setSwitchDelayMs(std::uint32_t ms) { switchDelayMs_ = ms; }
    // The port's five time-out fields; nothing unless the phone is a modem.
    std::optional<usb::CommTimeouts> portTimeouts() const;

    // --- multi-tap text entry: the text the phone's keys type (see TapEntry), on the bus's
    // clock. The pending letter ends at a scheduled event of the bus, or at the next key. The
    // text is kept whole up to kTextWindow characters (far more than one typing takes).
    void setTapLayout(multitap::TapLayout layout) { tapEntry_.setLayout(std::move(layout)); }
    // The phone's own multi-tap time-out (default kPhoneTapTimeoutMs).
    void setTapTimeoutMs(std::uint32_t ms) { tapEntry_.setTimeoutMs(ms); }
    std::uint32_t tapTimeoutMs() const { return tapEntry_.timeoutMs(); }
    std::string typedText() const { return tapEntry_.text(); }
    // The letter still pending now; empty once its pause has passed.
    std::string pendingLetter() const;

    // --- faults
    void inject(Fault fault, int times = 1) { injectOn(RequestKind::Any, fault, times); }
    void injectOn(RequestKind on, Fault fault, int times = 1);
    void setLateReplyMs(std::uint32_t ms) { lateReplyMs_ = ms; }
    // How many bytes a write that ends early takes (default 1).
    void setShortWriteBytes(std::size_t bytes) { shortWriteBytes_ = bytes; }
    // The phone is pulled when the k-th control request from now reaches it (1: the next).
    void vanishAtRequest(int k) { vanishCountdown_ = k; }
    void clearFaults();

    // --- observers
    // The records below (keys, AT lines, requests, bytes written) each keep at least their
    // last `entries` entries and never twice as many, so that a phone that runs for days does
    // not grow; std::nullopt keeps every entry. The listener hears every event in any case.
    void setRecordWindow(std::optional<std::size_t> entries) { recordWindow_ = entries; }
    void setListener(PhoneListener listener) { listener_ = std::move(listener); }
    const std::vector<std::uint8_t>& keys() const { return keys_; }
    const std::vector<std::string>& atLines() const { return atLines_; }
    const std::vector<std::vector<std::uint8_t>>& requests() const { return requests_; }
    const std::vector<std::uint8_t>& written() const { return written_; }
    void clearRecords();

  private:
    friend class VirtualBus;

    struct Reply {
        std::uint16_t sequence = 0;
        std::uint16_t command = 0;
        std::vector<std::uint8_t> data;
        std::optional<std::uint32_t> readyAt;  // nothing: never ready
    };
    struct Charge {
        RequestKind on = RequestKind::Any;
        int remaining = 0;
    };

    explicit VirtualPhone(VirtualBus& bus) : bus_(bus) {}

    void report(PhoneEvent event);
    void setMode(PhoneMode mode);
    void leave();
    bool spend(Fault fault, RequestKind kind = RequestKind::Any);
    bool isReady(const Reply& reply) const;
    template <typename Record>
    void trim(Record& record) const;
    std::size_t excess(std::size_t entries) const;
    void typeKey(std::uint8_t code);
    void endLetter(bool evenEarly);
    void reportText();

    usb::ControlResult handleRequest(std::span<const std::uint8_t> input,
                                     std::span<std::uint8_t> output, std::uint32_t waitLimitMs);
    void takeCommand(std::span<const std::uint8_t> input);
    std::uint32_t answerStatus(std::span<std::uint8_t> output, std::uint16_t length);
    std::uint32_t answerFetch(std::uint16_t count, std::span<std::uint8_t> output,
                              std::uint16_t length);
    usb::WriteResult takeWrite(std::span<const std::uint8_t> bytes, usb::CommTimeouts port);
    void takeBytes(std::span<const std::uint8_t> bytes);
    void takeAtLine(const std::string& line);

    VirtualBus& bus_;
    PhoneMode mode_ = PhoneMode::Gone;
    std::uint32_t usbDevice_ = 0;  // the bus's numbers of its devices; 0: none
    std::uint32_t p2kDevice_ = 0;

    std::deque<Reply> replies_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> scripted_;
    std::string partialLine_;
    std::uint32_t switchDelayMs_ = 300;

    std::map<Fault, Charge> faults_;
    std::uint32_t lateReplyMs_ = 0;
    std::size_t shortWriteBytes_ = 1;
    int vanishCountdown_ = 0;

    PhoneListener listener_;
    std::optional<std::size_t> recordWindow_ = kDefaultRecordWindow;
    std::vector<std::uint8_t> keys_;
    std::vector<std::string> atLines_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::vector<std::uint8_t> written_;
    TapEntry tapEntry_;
};

}  // namespace dialdeck::sim
