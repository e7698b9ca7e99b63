/*
 * Joins the two USB links, P2K phones and AT modems, behind one session. Requests about the phone
 * in use resolve it anew through phoneInUse(), so a phone that left or a changed choice takes
 * effect on the next call. A modem told to switch reappears on the other link, which
 * awaitNewPhones() observes by comparing the P2K list with ids the caller took earlier from
 * phoneIds().
 */
#include "session/PhoneSession.h"

namespace dialdeck::session {

namespace {

// Copies each item's device data, so the result stays usable after the list changes.
template <class List>
std::vector<usb::TUSBDevise> devicesOf(List& list) {
    std::vector<usb::TUSBDevise> devices;
    for (int i = 0; i < list.Count(); ++i) devices.push_back(list.GetItem(i)->ModemInfo());
    return devices;
}

// The link's OnDebug handler that hands each report to the sink, or none.
template <class Item>
link::TDebugEvent<Item> forwardTo(DebugSink sink, std::string_view linkName) {
    if (!sink) return {};
    // The handler owns its sink but only views the link name, whose characters must outlive it.
    return [sink = std::move(sink), linkName](Item& AItem, const std::string& ADebugText,
                                              link::TDebugType ADebugType, bool ASubError) {
        sink(
            DebugReport{linkName, AItem.ModemInfo().DevicePath, ADebugText, ADebugType, ASubError});
    };
}

}  // namespace

PhoneSession::PhoneSession(usb::Host& host) : host_(host), phones_(host), modems_(host) {}

void PhoneSession::setDebugSink(DebugSink sink) {
    // Copied here and moved in the next line; the other way round the second link would get an
    // emptied sink.
    phones_.SetOnDebug(forwardTo<p2k::TMotoP2KModemItem>(sink, kP2KLink));
    modems_.SetOnDebug(forwardTo<at::TMotoATModemItem>(std::move(sink), kATLink));
}

bool PhoneSession::phoneOpen() {
    const p2k::TMotoP2KModemItem* phone = phoneInUse();
    return phone != nullptr && phone->IsOpen();
}

std::vector<usb::TUSBDevise> PhoneSession::presentPhones() {
    return devicesOf(phones_.DeviseList());
}

std::vector<usb::TUSBDevise> PhoneSession::presentModems() {
    return devicesOf(modems_.DeviseList());
}

void PhoneSession::servePresent() {
    // Without this a phone plugged in before the start would wait for the next arrival notice, a
    // re-plug, while the status lines said it is not there.
    servePhoneArrival();
    serveModemArrival();
}

void PhoneSession::servePhoneArrival() {
    if (p2k::TMotoP2KModemItem* phone = phoneInUse()) phone->Open();
}

std::size_t PhoneSession::serveModemArrival(
    const std::function<void(const usb::TUSBDevise&, SwitchOutcome)>& each,
    const std::string& onlyId) {
    at::TMotoATModemList& modems = modems_.DeviseList();
    std::size_t switched = 0;
    // Fixed before the loop. Should the list shrink meanwhile, the null check below skips the
    // missing items.
    const int count = modems.Count();
    for (int i = 0; i < count; ++i) {
        at::TMotoATModemItem* modem = modems.GetItem(i);
        if (modem == nullptr) continue;
        const usb::TUSBDevise& info = modem->ModemInfo();
        if (!onlyId.empty() && info.Id != onlyId) continue;
        if (!modem->Open()) {
            if (each) each(info, SwitchOutcome::NotOpened);
            continue;
        }
        if (each) each(info, SwitchOutcome::Sending);
        const bool sent = modem->SwitchMode(at::kModeP2K);
        // Modems that did not open or did not take the line are left out of the result.
        if (sent) ++switched;
        if (each) each(info, sent ? SwitchOutcome::Sent : SwitchOutcome::NotTaken);
    }
    return switched;
}

bool PhoneSession::openPhone() {
    p2k::TMotoP2KModemItem* phone = phoneInUse();
    return phone != nullptr && phone->Open();
}

std::set<std::string> PhoneSession::phoneIds() {
    std::set<std::string> ids;
    p2k::TMotoP2KModemList& list = phones_.DeviseList();
    for (int i = 0; i < list.Count(); ++i) ids.insert(list.GetItem(i)->ModemInfo().Id);
    return ids;
}

std::vector<usb::TUSBDevise> PhoneSession::awaitNewPhones(const std::set<std::string>& before,
                                                          std::size_t count,
                                                          const WaitFunction& wait,
                                                          std::uint32_t timeoutMs) {
    usb::Clock& clock = host_.clock();
    const std::uint32_t start = clock.tickCount();
    std::vector<usb::TUSBDevise> arrived;
    for (;;) {
        host_.dispatchNotices();
        // Rebuilt each round, so a phone that has left again no longer counts.
        arrived.clear();
        for (usb::TUSBDevise& phone : presentPhones()) {
            if (!before.contains(phone.Id)) arrived.push_back(std::move(phone));
        }
        // Tested before the time: a timeout of 0 still looks once, and a count of 0 returns
        // without waiting.
        if (arrived.size() >= count) break;
        // Unsigned, so a start at 0xFFFFFFF0 and a tick count of 0x10 give 0x20, 32 ms.
        const std::uint32_t elapsed = clock.tickCount() - start;  // wraps with the clock
        if (elapsed >= timeoutMs) break;
        wait(timeoutMs - elapsed);
    }
    // After a timeout this may hold fewer than `count` phones.
    return arrived;
}

}  // namespace dialdeck::session
