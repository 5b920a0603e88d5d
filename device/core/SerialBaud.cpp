#include "device/core/SerialBaud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> pulls in the C library's termios structures, which clash with the
// kernel's termios2 above; the one declaration needed is written out instead.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace zd_serial {

bool SetCustomBaud(int fd, int rate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

int GetOutputBaud(int fd) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
    return static_cast<int>(tio.c_ospeed);
}

}  // namespace zd_serial
