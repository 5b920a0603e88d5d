#pragma once
// Any output/input rate on a Linux serial device through the kernel's custom-rate
// interface (termios2 with BOTHER), which also takes rates outside the classic table,
// such as 921000. Kept apart from <termios.h>, whose definitions clash with the kernel's.
namespace zd_serial {

// Programs rate (baud) for input and output on fd; false on failure (errno set).
bool SetCustomBaud(int fd, int rate);
// The programmed output rate of fd; -1 on failure.
int GetOutputBaud(int fd);

}  // namespace zd_serial
