#pragma once
// Runs a command through the shell and returns what it wrote to its standard output
// ("" when it could not be started): how tests and the fake servers ask an independent
// implementation (python3 with Debian's packages) for a reference value.
#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}
