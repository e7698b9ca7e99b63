/*
 * Sets the time-outs of one phone's comm port and writes AT commands to it. SwitchMode picks a
 * command, SendCommand adds the line end and Write hands the bytes to the host, so a switch is
 * reported three times, from the raw write outwards. A handle of 0 stands for a closed port.
 */
#include "at/TMotoATModemItem.h"

#include <vector>

namespace dialdeck::at {

namespace {

// T is both the total read and the total write time-out, whatever the byte count.
usb::CommTimeouts timeoutsOf(std::uint32_t value) {
    usb::CommTimeouts t;
    t.readIntervalTimeout = 0;
    t.readTotalTimeoutMultiplier = 0;
    t.readTotalTimeoutConstant = value;
    t.writeTotalTimeoutMultiplier = 0;
    t.writeTotalTimeoutConstant = value;
    return t;
}

}  // namespace

TMotoATModemItem::TMotoATModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo)
    : DeviceItem(AHost, std::move(AModemInfo), "Phone Close") {}

TMotoATModemItem::~TMotoATModemItem() {
    closeIfOpen();
}

bool TMotoATModemItem::IsOpen() {
    if (FHandle == 0) return false;
    // The baud rate serves only as a sign of life: no answer or a rate of 0 means the handle is
    // dead.
    const auto baudRate = FHost.commBaudRate(FHandle);
    const bool answers = baudRate.has_value() && *baudRate != 0;
    // A handle whose device went away is released here.
    if (!answers) Close();
    return answers;
}

void TMotoATModemItem::SetTimeOut(std::uint32_t AValue) {
    if (const auto current = FHost.getCommTimeouts(FHandle);
        current && current->readTotalTimeoutConstant == AValue) {
        return;
    }
    if (!FHost.setCommTimeouts(FHandle, timeoutsOf(AValue))) {
        DoDebug("Phone Set TimeOut Failed", TDebugType::dtError, false);
        return;
    }
    // The port may keep another value than the one asked for, so FTimeOut takes what it holds: 500
    // asked and 300 read back reports a failure and stores 300.
    const auto readBack = FHost.getCommTimeouts(FHandle);
    if (!readBack) {
        DoDebug("Phone Set TimeOut Failed - Error Get TimeOut", TDebugType::dtError, false);
        return;
    }
    if (readBack->readTotalTimeoutConstant == AValue) {
        DoDebug("Phone Set TimeOut", TDebugType::dtInformation, false);
    } else {
        DoDebug("Phone Set TimeOut Failed", TDebugType::dtError, false);
    }
    FTimeOut = readBack->readTotalTimeoutConstant;
}

std::uint32_t TMotoATModemItem::Write(const std::uint8_t* AData, std::int32_t ACount) {
    // Null data or a count below 1 becomes an empty write; a negative count cast to size_t would
    // be huge.
    const std::size_t count = (AData != nullptr && ACount > 0) ? std::size_t(ACount) : 0;
    const usb::WriteResult result = FHost.writeFile(FHandle, {AData, count});
    if (result.ok) {
        DoDebug("Phone Write Data", TDebugType::dtInformation, true);
        return result.written;
    }
    DoDebug("Phone Write Data Failed", TDebugType::dtError, true);
    // SendCommand takes 0 as not sent, whether the write failed or wrote nothing.
    return 0;
}

bool TMotoATModemItem::SendCommand(const std::string& ACommand) {
    std::vector<std::uint8_t> line(ACommand.begin(), ACommand.end());
    line.push_back('\r');
    line.push_back('\n');
    const bool sent = Write(line.data(), static_cast<std::int32_t>(line.size())) != 0;
    if (sent) {
        DoDebug("Phone Send Command", TDebugType::dtInformation, false);
    } else {
        DoDebug("Phone Send Command Failed", TDebugType::dtError, false);
    }
    return sent;
}

bool TMotoATModemItem::SwitchMode(std::uint8_t AMode) {
    static constexpr const char* kCommands[] = {"AT+Mode=8", "AT+Mode=22", "AT+Mode=24"};
    // Selectors are 0 to 2; 3 and above stop here, before the table is read, and leave no report.
    if (AMode >= std::size(kCommands)) return false;
    if (SendCommand(kCommands[AMode])) {
        DoDebug("Phone Switch", TDebugType::dtInformation, false);
        return true;
    }
    DoDebug("Phone Switch Mode Failed - Error Send Command", TDebugType::dtError, false);
    return false;
}

}  // namespace dialdeck::at
