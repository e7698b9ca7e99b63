#include "p2k/P2KTransport.h"

#include <algorithm>
#include <array>
#include <optional>

#include "usb/ByteOrder.h"

namespace dialdeck::p2k {

namespace {

constexpr std::uint8_t kHostToDevice = 0x41;  // vendor request to the interface
constexpr std::uint8_t kDeviceToHost = 0xC1;
constexpr std::uint8_t kCommandRequest = 0x02;
constexpr std::uint8_t kStatusRequest = 0x00;
constexpr std::uint8_t kFetchRequest = 0x01;
constexpr std::uint16_t kStatusAnswerSize = 8;

void putSetupHeader(std::span<std::uint8_t> bytes, std::uint8_t type, std::uint8_t request,
                    std::uint16_t value, std::uint16_t length) {
    bytes[0] = type;
    bytes[1] = request;
    usb::putLittleEndian16(bytes, 2, value);
    usb::putLittleEndian16(bytes, 4, usb::kP2KInterfaceNumber);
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

namespace {

// The P2K header of a command request, behind the setup header, most significant byte first.
constexpr std::size_t kSequenceAt = 8;
constexpr std::size_t kCommandAt = 10;
constexpr std::size_t kDataLengthAt = 12;

// The status answer: how many replies wait (1 or 2: one is ready) and the size they take.
constexpr std::size_t kStatusReplyCountAt = 5;
constexpr std::size_t kStatusReplySizeAt = 6;
// The fetch answer: the data length of the reply; its data start at kReplyDataOffset.
constexpr std::size_t kFetchDataLengthAt = 14;

struct ReplyStatus {
    std::uint8_t count = 0;
    std::uint16_t size = 0;
};

bool replyReady(std::uint8_t count) {
    return count == 1 || count == 2;
}

// What a fetch asks for: the size the status stated, 2 bytes for each waiting reply and a
// 4-byte head.
std::uint16_t fetchLength(const ReplyStatus& status) {
    return static_cast<std::uint16_t>(2 * status.count + status.size + 4);
}

// The command with its data and the two zero bytes behind them.
bool writeCommand(usb::Host& host, usb::DeviceHandle handle, std::uint16_t sequence,
                  std::uint16_t command, std::span<const std::uint8_t> data) {
    const auto n = static_cast<std::uint16_t>(data.size());
    std::array<std::uint8_t, kRequestBufferSize> request{};
    putSetupHeader(request, kHostToDevice, kCommandRequest, 0, static_cast<std::uint16_t>(n + 8));
    usb::putBigEndian16(request, kSequenceAt, sequence);
    usb::putBigEndian16(request, kCommandAt, command);
    usb::putBigEndian16(request, kDataLengthAt, n);
    std::copy(data.begin(), data.end(), request.begin() + kCommandHeaderSize);
    return ControlWrite(host, handle, std::span(request).first(n + kCommandHeaderSize + 2));
}

// Asks for the status until a reply is ready, for kReplyPollMs, then pauses before the fetch.
std::optional<ReplyStatus> pollStatus(usb::Host& host, usb::DeviceHandle handle,
                                      std::span<std::uint8_t, kStatusBufferSize> request,
                                      std::span<std::uint8_t, kReplyBufferSize> answer) {
    putSetupHeader(request, kDeviceToHost, kStatusRequest, 0, kStatusAnswerSize);
    usb::Clock& clock = host.clock();
    const std::uint32_t deadline = clock.tickCount() + kReplyPollMs;
    for (;;) {
        if (ControlRead(host, handle, request, answer) && replyReady(answer[kStatusReplyCountAt])) {
            clock.sleep(kReplyReadyPauseMs);
            return ReplyStatus{answer[kStatusReplyCountAt],
                               usb::getBigEndian16(answer, kStatusReplySizeAt)};
        }
        if (deadlinePassed(clock.tickCount(), deadline)) return std::nullopt;
    }
}

// Fetches the waiting replies and hands over the data of the first, as much as reply holds.
bool fetchReply(usb::Host& host, usb::DeviceHandle handle, const ReplyStatus& status,
                std::span<std::uint8_t, kStatusBufferSize> request,
                std::span<std::uint8_t, kReplyBufferSize> answer, std::span<std::uint8_t> reply,
                std::uint16_t& replyLen) {
    std::fill(request.begin(), request.end(), 0);
    putSetupHeader(request, kDeviceToHost, kFetchRequest, status.count, fetchLength(status));
    if (!ControlRead(host, handle, request, answer)) return false;

    const std::uint16_t dataLength = usb::getBigEndian16(answer, kFetchDataLengthAt);
    const std::size_t room = std::min<std::size_t>(replyLen, reply.size());
    const std::size_t copied = std::min({std::size_t{dataLength}, room, kMaxReplyData});
    std::copy_n(answer.begin() + kReplyDataOffset, copied, reply.begin());
    replyLen = dataLength;
    return true;
}

}  // namespace

bool exchangeCommand(usb::Host& host, usb::DeviceHandle handle, std::uint16_t sequence,
                     std::uint16_t command, std::span<const std::uint8_t> data,
                     std::span<std::uint8_t> reply, std::uint16_t& replyLen) {
    // More data than the request buffer holds is refused rather than written past it.
    if (data.size() > kMaxCommandData) return false;
    if (!writeCommand(host, handle, sequence, command, data)) return false;

    // On the stack, like the command's buffer in writeCommand: an exchange allocates nothing.
    std::array<std::uint8_t, kStatusBufferSize> request{};
    std::array<std::uint8_t, kReplyBufferSize> answer{};  // zeroed once, shared by every read
    const auto status = pollStatus(host, handle, request, answer);
    if (!status) return false;
    return fetchReply(host, handle, *status, request, answer, reply, replyLen);
}

}  // namespace dialdeck::p2k
