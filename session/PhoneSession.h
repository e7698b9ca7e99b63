#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "at/TMotoATMode.h"
#include "p2k/TMotoP2KMode.h"
#include "phonekeys/PhoneKeys.h"
#include "session/DebugReport.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::session {

// Blocks for at most the milliseconds given, and returns early when notices may be waiting
// (the caller's loop dispatches them).
using WaitFunction = std::function<void(std::uint32_t ms)>;

// What became of one modem told to switch to P2K mode.
enum class SwitchOutcome {
    NotOpened,  // its port did not open
    Sending,    // open: "AT+Mode=8" is sent next (one of the two below follows)
    Sent,       // "AT+Mode=8" went out
    NotTaken,   // the line did not go out
};

// What Dialdeck does with the phones it sees, for every front end: the two links, and the
// phone in use, which is the first phone listed in P2K mode or the one chosen by its id. At an
// arrival (and at the start, as if everything present had just arrived) the phone in use is
// opened and every modem is told to switch to P2K mode; it leaves as a modem and comes back
// with its P2K interface. A phone that stops answering is closed by its own press.
//
// The session sets no arrival handler of its own: a front end hands its links' OnArrival to
// servePhoneArrival and serveModemArrival (the window does so through its handlers).
class PhoneSession {
  public:
    // Both links list what is present now; nothing is opened yet.
    explicit PhoneSession(usb::Host& host);

    PhoneSession(const PhoneSession&) = delete;
    PhoneSession& operator=(const PhoneSession&) = delete;

    usb::Host& host() { return host_; }
    p2k::TMotoP2KMode& phones() { return phones_; }
    at::TMotoATMode& modems() { return modems_; }

    // Every item's report goes to the sink, from now on and after every refresh; an empty one
    // clears the links' handlers.
    void setDebugSink(DebugSink sink);

    // The phone in use from now on: the listed phone of this id, or the first when it is empty.
    void choosePhone(std::string id) { chosenId_ = std::move(id); }
    const std::string& chosenPhone() const { return chosenId_; }
    // None when no phone is listed in P2K mode (or none of the chosen id).
    p2k::TMotoP2KModemItem* phoneInUse() {
        p2k::TMotoP2KModemList& list = phones_.DeviseList();
        return chosenId_.empty() ? list.GetItem(0) : list.FindDevise(chosenId_);
    }
    bool phoneOpen();

    std::vector<usb::TUSBDevise> presentPhones();
    std::vector<usb::TUSBDevise> presentModems();

    // At the start: the phones and modems present are served as if they had just arrived.
    void servePresent();
    // A phone came: the phone in use is opened (opening an open one does nothing).
    void servePhoneArrival();
    // A modem came: every listed modem that opens is told to switch (only the one of that id,
    // when `onlyId` is given); `each` hears of every modem. The number of modems that took the
    // line.
    std::size_t serveModemArrival(
        const std::function<void(const usb::TUSBDevise&, SwitchOutcome)>& each = {},
        const std::string& onlyId = {});

    // Opens the phone in use; false when there is none or it does not open.
    bool openPhone();
    // The key press on the phone in use, when there is one and it is open. (Inline: it is the
    // key path.)
    bool press(phonekeys::KeyIndex key) {
        p2k::TMotoP2KModemItem* phone = phoneInUse();
        return phone != nullptr && phone->PressKey(key);
    }

    // The ids of the phones listed in P2K mode now.
    std::set<std::string> phoneIds();
    // Dispatches the host's notices and waits until `count` phones are listed in P2K mode that
    // are not among `before`, or timeoutMs has passed on the host's clock: the new phones.
    std::vector<usb::TUSBDevise> awaitNewPhones(const std::set<std::string>& before,
                                                std::size_t count, const WaitFunction& wait,
                                                std::uint32_t timeoutMs);

  private:
    usb::Host& host_;
    p2k::TMotoP2KMode phones_;
    at::TMotoATMode modems_;
    std::string chosenId_;
};

}  // namespace dialdeck::session
