#include "platform/SerialPorts.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace zd {
namespace {

std::mutex& OverrideLock() {
    static std::mutex lock;
    return lock;
}

std::optional<TSerialPortOverride>& Override() {
    static std::optional<TSerialPortOverride> value;
    return value;
}

// The 8250 driver registers a fixed number of slots whether or not a UART is there; a
// slot without one reports the port type "unknown".
bool Is8250WithoutUart(const std::string& devicePath) {
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // cannot tell (no permission): keep it
    serial_struct info{};
    bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    ::close(fd);
    return unknown;
}

}  // namespace

void SetSerialPortOverride(std::optional<TSerialPortOverride> override) {
    std::lock_guard<std::mutex> guard(OverrideLock());
    Override() = std::move(override);
}

std::vector<std::string> ListSerialPorts() {
    {
        std::lock_guard<std::mutex> guard(OverrideLock());
        if (Override()) {
            if (Override()->failListing) throw std::runtime_error("serial port list unavailable");
            std::vector<std::string> ports = Override()->ports;
            std::sort(ports.begin(), ports.end());
            return ports;
        }
    }
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    fs::directory_iterator it(fs::path("/sys/class/tty"), ec);
    if (ec) throw std::runtime_error("serial port list unavailable");
    for (const fs::directory_entry& entry : it) {
        std::error_code ignored;
        const fs::path deviceLink = entry.path() / "device";
        if (!fs::exists(deviceLink, ignored)) continue;  // virtual terminals, ptys
        const std::string name = entry.path().filename().string();
        const std::string devicePath = "/dev/" + name;
        if (!fs::exists(devicePath, ignored)) continue;
        fs::path driver = fs::read_symlink(deviceLink / "driver", ignored);
        if (!ignored && driver.filename() == "serial8250" && Is8250WithoutUart(devicePath)) continue;
        ports.push_back(devicePath);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace zd
