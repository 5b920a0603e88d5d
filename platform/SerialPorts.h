#pragma once
// The serial ports of the machine, as the kernel lists them: every /sys/class/tty entry
// that is backed by a device, skipping the serial-core slots (legacy 8250 ones above all)
// whose type attribute says there is no UART behind them; no port is opened for this
// unless an 8250 entry lacks the attribute. Ports the kernel uses as a system console
// ("console/active" of the class folder, a virtual-terminal alias followed to the terminal
// it names) are left out. Names are device paths ("/dev/ttyUSB0"), sorted in text order.
//
// Tests replace the whole list (for instance with the path of a pseudo-terminal) or make
// the listing fail.
#include <optional>
#include <string>
#include <vector>

namespace zd {

// Raises std::runtime_error when the kernel's list cannot be read.
std::vector<std::string> ListSerialPorts();

// The same listing over a given class folder (normally /sys/class/tty) and device folder
// (normally /dev); names are deviceDir / entry name. Tests run it on a folder tree of
// their own.
std::vector<std::string> ListSerialPortsIn(const std::string& classDir, const std::string& deviceDir);

// Test hook: while set, ListSerialPorts returns exactly these names (sorted), or raises
// when failListing is true, or lists the folder tree classDir / deviceDir when classDir
// is set.
struct TSerialPortOverride {
    std::vector<std::string> ports;
    bool failListing = false;
    std::string classDir = {};
    std::string deviceDir = {};
};
void SetSerialPortOverride(std::optional<TSerialPortOverride> override);

class ScopedSerialPortOverride {
public:
    explicit ScopedSerialPortOverride(TSerialPortOverride override) { SetSerialPortOverride(std::move(override)); }
    ~ScopedSerialPortOverride() { SetSerialPortOverride(std::nullopt); }
    ScopedSerialPortOverride(const ScopedSerialPortOverride&) = delete;
    ScopedSerialPortOverride& operator=(const ScopedSerialPortOverride&) = delete;
};

}  // namespace zd
