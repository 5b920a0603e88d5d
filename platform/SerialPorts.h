#pragma once
// The serial ports of the machine, as the kernel lists them: every /sys/class/tty entry
// that is backed by a device, skipping the legacy 8250 slots that have no UART behind
// them. Names are device paths ("/dev/ttyUSB0"), sorted in text order.
//
// Tests replace the whole list (for instance with the path of a pseudo-terminal) or make
// the listing fail.
#include <optional>
#include <string>
#include <vector>

namespace zd {

// Raises std::runtime_error when the kernel's list cannot be read.
std::vector<std::string> ListSerialPorts();

// Test hook: while set, ListSerialPorts returns exactly these names (sorted), or raises
// when failListing is true.
struct TSerialPortOverride {
    std::vector<std::string> ports;
    bool failListing = false;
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
