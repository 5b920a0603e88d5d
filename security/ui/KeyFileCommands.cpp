#include "security/ui/KeyFileCommands.h"

void SaveKeyToFile(TDIruru&) {}
void SaveKeyListToFile(TFormKeyList&) {}
void LoadKeysFromFile(TDIruru&) {}
