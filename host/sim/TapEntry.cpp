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
        doneCount_ = 0;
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
    if (!pending_ || static_cast<std::uint32_t>(now - pending_->lastPress) < timeoutMs_)
        return false;
    endLetter();
    return true;
}

std::optional<std::uint32_t> TapEntry::pendingEndsAt() const {
    if (!pending_) return std::nullopt;
    return pending_->lastPress + timeoutMs_;
}

void TapEntry::endLetter() {
    if (!pending_) return;
    done_ += pendingLetter();
    ++doneCount_;
    pending_.reset();
}

std::string TapEntry::text() const {
    return done_ + pendingLetter();
}

std::string TapEntry::pendingLetter() const {
    if (!pending_) return {};
    return shown(layout_.keys[pending_->key].characters[pending_->place], pending_->upper);
}

void TapEntry::forgetOldest(std::size_t count) {
    // Each letter is one UTF-8 character: it begins at a byte that does not continue another.
    std::size_t at = 0;
    for (std::size_t forgotten = 0; forgotten < count && at < done_.size(); ++forgotten) {
        do {
            ++at;
        } while (at < done_.size() && (static_cast<unsigned char>(done_[at]) & 0xC0) == 0x80);
    }
    done_.erase(0, at);
    doneCount_ -= std::min(count, doneCount_);
}

}  // namespace dialdeck::sim
