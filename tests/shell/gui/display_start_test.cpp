// A start whose display cannot be opened says so on standard error, in one
// line, and ends with the status "vexa --help" gives for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/gui/command_line.h"
#include "tests/program_environment.h"
#include "tests/run_program.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

namespace fs = std::filesystem;

// A display number no X server here listens on.
std::string UnservedDisplay() {
    struct stat socket {};
    for (int number = 90;; ++number) {
        if (::stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &socket) != 0) {
            return ":" + std::to_string(number);
        }
    }
}

TEST(DisplayStart, ADisplayThatCannotBeOpenedIsToldInOneLine) {
    const fs::path home = fs::path(TestHome()) / "display-start";
    const fs::path temp = home / "tmp";
    fs::create_directories(temp);
    const std::string unserved = UnservedDisplay();
    const struct {
        std::string display;
        std::string told;
    } cases[] = {
        {unserved, "vexa: cannot open the display \"" + unserved + "\": "},
        {"", "vexa: cannot open a display: none is named (DISPLAY is unset or empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        std::vector<std::string> env = HomeEnvironment(home, temp, c.display);
        env.push_back("WAYLAND_DISPLAY=");
        std::string said;
        EXPECT_EQ(RunProgram({VEXA_PROGRAM}, env, &said), kExitNoDisplay) << said;
        EXPECT_EQ(said.rfind(c.told, 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
    fs::remove_all(home);
}

}  // namespace
