#pragma once
// Signal dispositions and process limits the application sets once at start-up.

namespace zd {

// A write past the file-size limit (ulimit -f) then fails with EFBIG ("File too large")
// instead of ending the process with SIGXFSZ: a save reports it like any other write
// error and removes its temporary file.
void IgnoreFileSizeSignal();

// Sets the core-file size limit (RLIMIT_CORE) to 0, soft and hard: a crash then writes no
// image of the process, which holds private keys, passwords and service tokens, to the
// working folder, and nothing in the process can raise the limit again.
void DisableCoreDumps();

}  // namespace zd
