#pragma once
// The operating system's cryptographic byte source: getrandom(2), looping on EINTR and
// short reads, with /dev/urandom as the fallback where the system call is missing.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zd {

struct EntropySources {
    bool getrandom = false;   // the getrandom(2) system call answers
    bool devUrandom = false;  // /dev/urandom can be opened for reading
};

// Probes which sources this system offers. Repeatable; never throws.
EntropySources DetectEntropySources();

// Fills len bytes at data. Returns 0 on success, otherwise a non-zero error code (the
// errno of the failing call, or 1 when no source is available). On failure the
// contents of data are unspecified.
int OsRandomBytes(uint8_t* data, size_t len);

// The fallback alone: len bytes read from /dev/urandom (0 or an error code).
int ReadDevURandom(uint8_t* data, size_t len);

// A replacement byte source with the same contract as OsRandomBytes, for tests that model
// the random chain or simulate a failing source. An empty function restores the real one.
using EntropySource = std::function<int(uint8_t* data, size_t len)>;
void SetEntropySourceForTesting(EntropySource source);

}  // namespace zd
