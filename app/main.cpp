#include <sodium.h>

#include "app/ui/Startup.h"

int main(int argc, char** argv) {
    if (sodium_init() < 0) return 1;
    return RunApplication(argc, argv);
}
