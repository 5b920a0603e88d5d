#pragma once
// The network path of "Generate": confirmation, four block downloads, the count
// question, key making with the progress window, and the key list at the end.
#include <QString>
#include <functional>

#include "keygen/RandomBlocks.h"

// The confirmation text (LF before CR, two double blanks, as the users know it).
QString NetConfirmationText();

// What a run uses; empty members take the real ones (tests inject fakes).
struct TNetRndHooks {
    TRandomFactory Random;  // random source of the block numbers and of the keys
    THttpGetter HttpGet;    // one GET of a block
    // Makes key p of the run at the level; default TNetKeyRun::MakeKey.
    std::function<TGeneratedKey(TNetKeyRun& run, int p, uint8_t complication, const TPumpMessages& pump)> MakeKey;
};

// Installs hooks for later runs; returns the ones replaced.
TNetRndHooks SetNetRndHooks(TNetRndHooks hooks);

// The whole network path. Needs the main window (MainWindow()), FormKeyList and FormProgress.
void GetNetRND();
