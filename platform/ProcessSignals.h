#pragma once
// Signal dispositions the application sets once at start-up.

namespace zd {

// A write past the file-size limit (ulimit -f) then fails with EFBIG ("File too large")
// instead of ending the process with SIGXFSZ: a save reports it like any other write
// error and removes its temporary file.
void IgnoreFileSizeSignal();

}  // namespace zd
