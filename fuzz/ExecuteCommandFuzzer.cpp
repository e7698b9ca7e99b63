// ExecuteCommand and PressKey against a hostile device: a host of our own whose every answer
// (outcome, byte count, bytes, time taken) comes from the fuzz input. The reply must never be
// copied past the capacity the caller gave, nor past its buffer.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Check.h"
#include "OneDeviceHost.h"
#include "p2k/P2KTransport.h"
#include "p2k/TMotoP2KModemItem.h"

namespace {

using namespace dialdeck;

class FuzzClock : public usb::Clock {
  public:
    std::uint32_t tickCount() override { return now; }
    void sleep(std::uint32_t ms) override { now += ms; }
    std::uint32_t now = 0;
};

class HostileHost : public fuzzing::OneDeviceHost {
  public:
    explicit HostileHost(FuzzedDataProvider& input) : input_(input) {
        clock_.now = input_.ConsumeIntegral<std::uint32_t>();  // wrap-around included
    }

    usb::ControlResult controlRequest(usb::DeviceHandle handle,
                                      std::span<const std::uint8_t> request,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override {
        check(handle == kHandle);
        check(request.size() >= 8);
        const std::uint16_t length = static_cast<std::uint16_t>(request[6] | request[7] << 8);
        if (request[0] == 0x41) {
            // The command: the setup header's length covers the P2K header and the data, and
            // the two zero bytes behind the data go along.
            check(request.size() == std::size_t{length} + 10);
            check(request[request.size() - 1] == 0 && request[request.size() - 2] == 0);
        } else {
            check(request.size() == p2k::kReadRequestSize);
            check(output.size() == p2k::kReplyBufferSize);
        }
        ++requests;
        const usb::ControlResult result = answer(output, waitLimitMs);
        // Whatever the outcome, the buffer as the fetch left it is what the reply is taken from.
        if (request[0] == 0xC1 && request[1] == 0x01)
            lastFetch.assign(output.begin(), output.end());
        return result;
    }

    usb::Clock& clock() override { return clock_; }

    int requests = 0;
    std::vector<std::uint8_t> lastFetch;  // the reply buffer as the last fetch left it

  private:
    usb::ControlResult answer(std::span<std::uint8_t> output, std::uint32_t waitLimitMs) {
        if (input_.remaining_bytes() == 0) {
            // Out of answers: the device has gone quiet, and time runs out quickly.
            clock_.now += 1000;
            return {usb::RequestOutcome::WaitFailed, false, 0};
        }
        clock_.now += input_.ConsumeIntegralInRange<std::uint32_t>(0, 300);
        usb::ControlResult result;
        switch (input_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                result.outcome = usb::RequestOutcome::WaitFailed;
                return result;
            case 1:
                // Timed out: cancelled before return, so nothing may land in the output.
                clock_.now += waitLimitMs;
                result.outcome = usb::RequestOutcome::TimedOut;
                result.callAccepted = input_.ConsumeBool();
                return result;
            default:
                break;
        }
        result.outcome = usb::RequestOutcome::Completed;
        result.callAccepted = input_.ConsumeBool();
        // Any bytes, any length; a real host never writes past the output.
        const std::vector<std::uint8_t> answer =
            input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<std::size_t>(0, 5000));
        std::copy_n(answer.begin(), std::min(answer.size(), output.size()), output.begin());
        result.bytesReturned = input_.ConsumeIntegral<std::uint32_t>();  // may lie
        return result;
    }

    FuzzedDataProvider& input_;
    FuzzClock clock_;
};

constexpr std::uint8_t kGuard = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    HostileHost host(input);
    p2k::TMotoP2KModemItem item(host, usb::TUSBDevise{});
    check(item.Open());

    if (input.ConsumeBool()) {
        // The key press: one byte of data and a one-byte reply.
        item.PressKey(phonekeys::KeyIndex{input.ConsumeIntegral<std::uint8_t>()});
        return 0;
    }

    const auto command = input.ConsumeIntegral<std::uint16_t>();
    // Up to past the largest command, which is refused before anything is sent.
    const std::vector<std::uint8_t> commandData(
        input.ConsumeIntegralInRange<std::size_t>(0, p2k::kMaxCommandData + 2), 0x5A);
    // The caller's buffer, an exact heap block so that the sanitizer sees every byte past it,
    // and the capacity it states, which may be more or less than the buffer holds.
    const std::size_t bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 4200);
    std::vector<std::uint8_t> reply(bufferSize, kGuard);
    const auto capacity = input.ConsumeIntegral<std::uint16_t>();
    std::uint16_t replyLen = capacity;

    const bool ok = item.ExecuteCommand(command, commandData, reply, replyLen);

    if (commandData.size() > p2k::kMaxCommandData) check(!ok && host.requests == 0);
    if (!ok) {
        // Nothing lands in the caller's buffer, and the length stays.
        check(replyLen == capacity);
        check(std::all_of(reply.begin(), reply.end(), [](std::uint8_t b) { return b == kGuard; }));
        return 0;
    }
    check(host.lastFetch.size() == p2k::kReplyBufferSize);
    const std::size_t stated =
        static_cast<std::size_t>(host.lastFetch[14] << 8 | host.lastFetch[15]);
    check(replyLen == stated);
    const std::size_t copied =
        std::min({stated, std::size_t{capacity}, bufferSize, p2k::kMaxReplyData});
    check(std::equal(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(copied),
                     host.lastFetch.begin() + p2k::kReplyDataOffset));
    check(std::all_of(reply.begin() + static_cast<std::ptrdiff_t>(copied), reply.end(),
                      [](std::uint8_t b) { return b == kGuard; }));
    return 0;
}
