// vexa-dump names itself in the note it writes when no "Vendor.Codes" file
// lies beside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/shared_captures.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using vexa_dump_test::Quoted;
using vexa_dump_test::ReadAll;

TEST(VendorNote, WithoutAVendorFileTheToolNamesItselfInItsNote) {
    ASSERT_TRUE(SharedCapturesPresent());
    // A copy of the tool in a folder of its own: no vendor file beside it.
    std::string made = (fs::path(testing::TempDir()) / "vexa-dump-alone-XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const fs::path folder = made;
    const fs::path tool = folder / "vexa-dump";
    fs::copy_file(VEXA_DUMP_TOOL, tool);
    const fs::path err = folder / "err";
    const std::string command = Quoted(tool.string()) + " --classify " +
                                Quoted(SharedCapture("IGMP_V1.pcap")) + " >/dev/null 2>" +
                                Quoted(err.string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string note = ReadAll(err);
    EXPECT_EQ(note.rfind("vexa-dump: no Vendor.Codes file in " + folder.string(), 0), 0u) << note;
    fs::remove_all(folder);
}

}  // namespace
