#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vexa_dump_test {

// What a run of the vexa-dump program left: its exit status and its two
// output streams.
struct ToolRun {
    int exitCode = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with `args`. Its output files are named after the test and
// `tag`, since the tests of one test program may run at once, and removed once
// read.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& tag = "run") {
    const std::filesystem::path dir = testing::TempDir();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::filesystem::path out = dir / (name + "_" + tag + ".out");
    const std::filesystem::path err = dir / (name + "_" + tag + ".err");
    std::string command = Quoted(VEXA_DUMP_TOOL);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int status = std::system(command.c_str());
    ToolRun run;
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    std::error_code ec;
    std::filesystem::remove(out, ec);
    std::filesystem::remove(err, ec);
    return run;
}

}  // namespace vexa_dump_test
