#pragma once
// The helpers every part of the program shares: hexadecimal text and the wiping of
// strings that held a key or a password. Both live in the platform layer.
#include "platform/Bytes.h"
#include "platform/Hex.h"
