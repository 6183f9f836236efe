/*
 * Checks DrawIncludeGraph against a small library tree the fixture writes under the test's
 * temporary folder: a CMakeLists.txt of vexa_library declarations with DIR and DEPS, and sources
 * whose includes cross those folders. Draw clears the text stream and returns the status, so each
 * test reads only its own drawing. The tests expect status 0 with arrow lines for declared
 * includes, status 1 with FAULT lines for undeclared includes, wx headers in headless libraries
 * and cycles of top-level folders, and status 2 for a tree without CMakeLists.txt. The last test
 * runs the same check over the project's own tree.
 */
#include "tools/include_graph/include_graph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A small tree of four libraries: low, mid (on low), mid/gui (on mid and wx)
// and top (on mid, so on low too).
class IncludeGraph : public testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a root named after itself, and it is emptied first, so files left by an
        // earlier run or another test cannot change the graph.
        root_ = fs::path(testing::TempDir()) /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        // The declaration of lib_mid spans two lines, so reading a declaration across a line break
        // is part of every drawing.
        Write("CMakeLists.txt",
              "vexa_library(lib_low DIR low DEPS Threads::Threads)\n"
              "vexa_library(lib_mid DIR mid\n"
              "             DEPS lib_low)\n"
              "vexa_library(lib_mid_gui DIR mid/gui DEPS lib_mid vexa_wx)\n"
              "vexa_library(lib_top DIR top DEPS lib_mid)\n");
        Write("low/a.h", "#pragma once\n#include <vector>\n");
        Write("mid/b.cpp", "#include \"low/a.h\"\n#include \"mid/b.h\"\n");
        Write("mid/gui/c.cpp", "#include <wx/window.h>\n#include \"mid/b.h\"\n");
        // lib_top lists only lib_mid, yet this include of low/a.h is expected to draw no fault, so
        // a dependency reached through another library counts as declared.
        Write("top/d.cpp", "#include \"low/a.h\"\n#include \"mid/b.h\"\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    int Draw() {
        out_.str("");
        return DrawIncludeGraph(root_, out_);
    }

    fs::path root_;
    std::ostringstream out_;
};

TEST_F(IncludeGraph, DeclaredIncludesDrawTheTopFolderArrows) {
    EXPECT_EQ(Draw(), 0) << out_.str();
    // Within a top folder (mid/gui on mid) is no arrow; top reaches low through mid.
    EXPECT_EQ(out_.str(), "mid -> low (1)\ntop -> low (1)\ntop -> mid (1)\n");
}

TEST_F(IncludeGraph, UndeclaredIncludesCyclesAndHeadlessWxAreFaults) {
    // This adds low -> mid to the existing mid -> low, which is the cycle both FAULT lines below
    // expect.
    Write("low/e.cpp", "#include \"mid/b.h\"\n");
    Write("mid/f.cpp", "#include <wx/string.h>\n#include \"mid/gui/c.h\"\n");
    EXPECT_EQ(Draw(), 1);
    const std::string out = out_.str();
    EXPECT_NE(out.find("FAULT low/e.cpp:1: lib_low includes mid/b.h of lib_mid, which it does "
                       "not depend on\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAULT mid/f.cpp:1: wx header in headless lib_mid\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("FAULT mid/f.cpp:2: lib_mid includes mid/gui/c.h of lib_mid_gui"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAULT low -> mid lies on a cycle of top-level folders\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAULT mid -> low lies on a cycle of top-level folders\n"),
              std::string::npos)
        << out;
    // top is not on the cycle and includes only what it reaches, so no fault may name it.
    EXPECT_EQ(out.find("FAULT top"), std::string::npos) << out;
}

TEST_F(IncludeGraph, TreeWithoutCMakeListsIsRefused) {
    fs::remove(root_ / "CMakeLists.txt");
    // Without the file that declares the libraries there is nothing to check against, and the
    // status is 2 rather than a fault report.
    EXPECT_EQ(Draw(), 2);
}

// The project's own tree keeps to its declared libraries and has no cycle.
TEST(IncludeGraphOfTheTree, HasNoFault) {
    std::ostringstream out;
    EXPECT_EQ(DrawIncludeGraph(VEXA_SOURCE_DIR, out), 0) << out.str();
}

}  // namespace
