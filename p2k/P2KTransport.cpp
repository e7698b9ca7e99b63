#include "p2k/P2KTransport.h"

#include <algorithm>
#include <array>
#include <vector>

#include "usb/ByteOrder.h"

namespace dialdeck::p2k {

namespace {

constexpr std::uint8_t kHostToDevice = 0x41;  // vendor request to the interface
constexpr std::uint8_t kDeviceToHost = 0xC1;
constexpr std::uint8_t kCommandRequest = 0x02;
constexpr std::uint8_t kStatusRequest = 0x00;
constexpr std::uint8_t kFetchRequest = 0x01;
constexpr std::uint16_t kP2KInterface = 0x0008;
constexpr std::uint16_t kStatusAnswerSize = 8;

void putSetupHeader(std::span<std::uint8_t> bytes, std::uint8_t type, std::uint8_t request,
                    std::uint16_t value, std::uint16_t length) {
    bytes[0] = type;
    bytes[1] = request;
    usb::putLittleEndian16(bytes, 2, value);
    usb::putLittleEndian16(bytes, 4, kP2KInterface);
    usb::putLittleEndian16(bytes, 6, length);
}

// The tick count wraps every 49.7 days; compare by distance so that a deadline behind
// the wrap is not taken as passed at once.
bool deadlinePassed(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) > 0;
}

}  // namespace

bool ControlWrite(usb::Host& AHost, usb::DeviceHandle AHandle,
                  std::span<const std::uint8_t> ARequest) {
    std::array<std::uint8_t, kWriteOutputSize> output{};
    const usb::ControlResult result =
        AHost.controlRequest(AHandle, ARequest, output, kRequestWaitMs);
    return result.outcome != usb::RequestOutcome::WaitFailed;
}

bool ControlRead(usb::Host& AHost, usb::DeviceHandle AHandle,
                 std::span<const std::uint8_t, kStatusBufferSize> ARequest,
                 std::span<std::uint8_t, kReplyBufferSize> AReplyBuffer) {
    const usb::ControlResult result = AHost.controlRequest(
        AHandle, ARequest.first<kReadRequestSize>(), AReplyBuffer, kRequestWaitMs);
    switch (result.outcome) {
        case usb::RequestOutcome::Completed:
            return true;
        case usb::RequestOutcome::TimedOut:
            return result.callAccepted;
        case usb::RequestOutcome::WaitFailed:
            break;
    }
    return false;
}

bool exchangeCommand(usb::Host& host, usb::DeviceHandle handle, std::uint16_t sequence,
                     std::uint16_t command, std::span<const std::uint8_t> data,
                     std::span<std::uint8_t> reply, std::uint16_t& replyLen) {
    // More data than the request buffer holds is refused rather than written past it.
    if (data.size() > kMaxCommandData) return false;
    const auto n = static_cast<std::uint16_t>(data.size());

    std::vector<std::uint8_t> request(kRequestBufferSize);
    std::array<std::uint8_t, kStatusBufferSize> small{};
    std::vector<std::uint8_t> answer(kReplyBufferSize);  // zeroed once, shared by every read
    const std::span<std::uint8_t, kReplyBufferSize> answerBuffer(answer.data(), answer.size());

    putSetupHeader(request, kHostToDevice, kCommandRequest, 0, static_cast<std::uint16_t>(n + 8));
    usb::putBigEndian16(request, 8, sequence);
    usb::putBigEndian16(request, 10, command);
    usb::putBigEndian16(request, 12, n);
    std::copy(data.begin(), data.end(), request.begin() + kCommandHeaderSize);
    // The two zero bytes behind the data go with the request.
    if (!ControlWrite(host, handle, std::span(request).first(n + kCommandHeaderSize + 2))) {
        return false;
    }

    putSetupHeader(small, kDeviceToHost, kStatusRequest, 0, kStatusAnswerSize);
    usb::Clock& clock = host.clock();
    const std::uint32_t deadline = clock.tickCount() + kReplyPollMs;
    bool ready = false;
    for (;;) {
        if (ControlRead(host, handle, small, answerBuffer) && (answer[5] == 1 || answer[5] == 2)) {
            clock.sleep(kReplyReadyPauseMs);
            ready = true;
            break;
        }
        if (deadlinePassed(clock.tickCount(), deadline)) break;
    }
    if (!ready) return false;

    const std::uint8_t count = answer[5];
    const std::uint16_t size = usb::getBigEndian16(answer, 6);
    small.fill(0);
    putSetupHeader(small, kDeviceToHost, kFetchRequest, count,
                   static_cast<std::uint16_t>(2 * count + size + 4));
    if (!ControlRead(host, handle, small, answerBuffer)) return false;

    const std::uint16_t dataLength = usb::getBigEndian16(answer, 14);
    const std::size_t room = std::min<std::size_t>(replyLen, reply.size());
    const std::size_t copied = std::min({std::size_t{dataLength}, room, kMaxReplyData});
    std::copy_n(answer.begin() + kReplyDataOffset, copied, reply.begin());
    replyLen = dataLength;
    return true;
}

}  // namespace dialdeck::p2k
