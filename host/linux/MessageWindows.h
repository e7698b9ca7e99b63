#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usb/Guid.h"
#include "usb/Host.h"

namespace dialdeck::hostlinux {

// The hidden windows of one host and the interface classes each is registered for.
class WindowRegistry {
  public:
    std::uint64_t add(usb::WindowProc proc);
    void remove(std::uint64_t id);
    // False when the window is gone.
    bool listen(std::uint64_t id, const usb::Guid& interfaceClass);
    // Sends WM_DEVICECHANGE (event, notice for the class and path) once per registration of
    // a window for that class. A window may create or destroy windows, itself included,
    // while it handles the message.
    void deliver(std::uint32_t event, const usb::Guid& interfaceClass, const std::string& path);

  private:
    struct Entry {
        std::uint64_t id = 0;
        usb::WindowProc proc;
        std::vector<usb::Guid> classes;
    };
    Entry* find(std::uint64_t id);

    std::vector<Entry> entries_;
    std::uint64_t next_ = 1;
};

// A hidden window: registered while it lives, whether or not its host still does.
class RegisteredWindow final : public usb::MessageWindow {
  public:
    RegisteredWindow(const std::shared_ptr<WindowRegistry>& registry, usb::WindowProc proc);
    ~RegisteredWindow() override;
    RegisteredWindow(const RegisteredWindow&) = delete;
    RegisteredWindow& operator=(const RegisteredWindow&) = delete;

    bool belongsTo(const WindowRegistry& registry) const;
    std::uint64_t id() const { return id_; }

  private:
    std::weak_ptr<WindowRegistry> registry_;
    std::uint64_t id_ = 0;
};

}  // namespace dialdeck::hostlinux
