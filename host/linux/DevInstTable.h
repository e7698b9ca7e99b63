#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dialdeck::hostlinux {

// Device instance numbers: one per sys path, given on first sight and kept while the device
// stays; a device that goes and comes back gets a new one. Never 0.
class DevInstTable {
  public:
    std::uint32_t idFor(const std::string& sysPath);
    std::optional<std::string> sysPathOf(std::uint32_t devInst) const;
    // Forgets the path and everything below it.
    void forgetAtOrBelow(const std::string& sysPath);
    // Forgets every path not in `present`.
    void retainOnly(const std::vector<std::string>& present);

  private:
    void forget(std::map<std::string, std::uint32_t>::iterator it);

    std::map<std::string, std::uint32_t> ids_;
    std::map<std::uint32_t, std::string> paths_;
    std::uint32_t next_ = 1;
};

}  // namespace dialdeck::hostlinux
