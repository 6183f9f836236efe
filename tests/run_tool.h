#pragma once

// Runs a developer tool's command line through the shell and returns what it
// wrote to stdout (empty when it could not be started).

#include <cstdio>
#include <string>

inline std::string RunTool(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}
