#include "platform/SerialPorts.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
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

// Serial-core drivers (8250 above all) register a fixed number of slots whether or not a
// UART is there; a slot without one reports the port type "unknown" (0). The type is read
// from the entry's "type" attribute, whatever driver the entry names (newer kernels put a
// generic port driver between the entry and the 8250 driver), so that listing never opens
// a port (opening raises the modem lines of whatever device is attached). Only an 8250
// entry without the attribute is asked itself.
bool SlotWithoutUart(const std::filesystem::path& entry, const std::string& devicePath, bool is8250) {
    {
        std::ifstream typeFile(entry / "type");
        long type = -1;
        if (typeFile >> type) return type == PORT_UNKNOWN;
    }
    if (!is8250) return false;
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // cannot tell (no permission): keep it
    serial_struct info{};
    bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    ::close(fd);
    return unknown;
}

// The names of the ports the kernel uses as system consoles: the entries of the class
// folder's "console/active" (for instance "tty0 ttyS0"). A virtual-terminal alias such as
// "tty0" stands for the terminal its own "active" attribute names. An unreadable list
// excludes nothing.
std::set<std::string> ActiveConsoles(const std::filesystem::path& classDir) {
    std::set<std::string> names;
    std::ifstream active(classDir / "console" / "active");
    std::string name;
    while (active >> name) {
        names.insert(name);
        std::ifstream alias(classDir / name / "active");
        std::string target;
        if (alias >> target) names.insert(target);
    }
    return names;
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
            if (!Override()->classDir.empty()) {
                const TSerialPortOverride tree = *Override();
                return ListSerialPortsIn(tree.classDir, tree.deviceDir);
            }
            std::vector<std::string> ports = Override()->ports;
            std::sort(ports.begin(), ports.end());
            return ports;
        }
    }
    return ListSerialPortsIn("/sys/class/tty", "/dev");
}

std::vector<std::string> ListSerialPortsIn(const std::string& classDir, const std::string& deviceDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    fs::directory_iterator it(fs::path(classDir), ec);
    if (ec) throw std::runtime_error("serial port list unavailable");
    // A console port carries the kernel's messages and a login: probing it for a
    // generator would write into the console, so it is not offered.
    const std::set<std::string> consoles = ActiveConsoles(fs::path(classDir));
    for (const fs::directory_entry& entry : it) {
        std::error_code ignored;
        const fs::path deviceLink = entry.path() / "device";
        if (!fs::exists(deviceLink, ignored)) continue;  // virtual terminals, ptys
        const std::string name = entry.path().filename().string();
        if (consoles.count(name)) continue;
        const std::string devicePath = (fs::path(deviceDir) / name).string();
        if (!fs::exists(devicePath, ignored)) continue;
        fs::path driver = fs::read_symlink(deviceLink / "driver", ignored);
        const bool is8250 = !ignored && driver.filename() == "serial8250";
        if (SlotWithoutUart(entry.path(), devicePath, is8250)) continue;
        ports.push_back(devicePath);
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace zd
