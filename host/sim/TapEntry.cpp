#include "host/sim/TapEntry.h"

#include <algorithm>

#include "usb/USBCtrls.h"

namespace dialdeck::sim {

namespace {

constexpr phonekeys::KeyIndex kRedKey = phonekeys::keyNamed("red")->keyIndex;

std::string shown(const std::string& character, bool upper) {
    return upper ? usb::upperAscii(character) : character;
}

}  // namespace

void TapEntry::setLayout(multitap::TapLayout layout) {
    endLetter();  // the pending letter points into the old layout
    layout_ = std::move(layout);
}

bool TapEntry::press(phonekeys::KeyIndex key, std::uint32_t now) {
    settle(now);
    if (key == kRedKey) {
        const bool changed = !done_.empty() || pending_ || upper_;
        done_.clear();
        pending_.reset();
        upper_ = false;
        return changed;
    }
    if (key == layout_.caseKey) {
        endLetter();
        upper_ = !upper_;
        return true;
    }
    const multitap::TapKey* entry = layout_.find(key);
    if (entry == nullptr) {
        const bool changed = pending_.has_value();
        endLetter();  // Right, and any key that types nothing
        return changed;
    }
    const auto index = static_cast<std::size_t>(entry - layout_.keys.data());
    if (pending_ && pending_->key == index) {
        pending_->place = (pending_->place + 1) % entry->characters.size();
    } else {
        endLetter();
        pending_ = Pending{index, 0, upper_, now};
    }
    pending_->lastPress = now;
    return true;
}

bool TapEntry::settle(std::uint32_t now) {
    // By distance, so that the clock's wrap after 49.7 days does not stop a letter ending.
    if (!pending_ || static_cast<std::uint32_t>(now - pending_->lastPress) < pauseMs_) return false;
    endLetter();
    return true;
}

std::optional<std::uint32_t> TapEntry::pendingEndsAt() const {
    if (!pending_) return std::nullopt;
    return pending_->lastPress + pauseMs_;
}

void TapEntry::endLetter() {
    if (!pending_) return;
    done_.push_back(pendingLetter());
    pending_.reset();
}

std::string TapEntry::text() const {
    std::string result;
    for (const std::string& character : done_) result += character;
    return result + pendingLetter();
}

std::string TapEntry::pendingLetter() const {
    if (!pending_) return {};
    return shown(layout_.keys[pending_->key].characters[pending_->place], pending_->upper);
}

void TapEntry::forgetOldest(std::size_t count) {
    done_.erase(done_.begin(),
                done_.begin() + static_cast<std::ptrdiff_t>(std::min(count, done_.size())));
}

}  // namespace dialdeck::sim
