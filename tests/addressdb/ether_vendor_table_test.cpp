#include "addressdb/ether_vendor_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "addressdb/vendor_code_parser.h"

namespace {

using Mac = std::array<uint8_t, 6>;
using Vendors = std::vector<std::pair<uint32_t, std::string>>;

Vendors Parse(const std::vector<std::string_view>& pieces) {
    Vendors found;
    VendorCodeParser parser(CEtherVendorTable::kMaxNameBytes,
                            [&found](uint32_t prefix, std::string_view name) {
                                found.emplace_back(prefix, std::string(name));
                            });
    for (std::string_view piece : pieces) parser.Feed(piece);
    parser.Finish();
    return found;
}

TEST(VendorCodeParser, LineFormat) {
    const std::string fortyFive = "Forty-Five Characters Long Vendor Name, CUT!!";
    // 39 ASCII bytes and a two-byte character: the character does not fit.
    const std::string splitCharacter = std::string(39, 'a') + "\xC3\xA9";
    struct Case {
        std::string line;
        Vendors expected;
    };
    const Case cases[] = {
        {"0050BA Acme", {{0x0050BA, "Acme"}}},
        {"  0050ba\tAcme", {{0x0050BA, "Acme"}}},
        {"0050BA    Name with blanks \t  ", {{0x0050BA, "Name with blanks"}}},
        {"0050BA Tab\tInside", {{0x0050BA, "Tab Inside"}}},
        {"0050BA " + fortyFive, {{0x0050BA, "Forty-Five Characters Long Vendor Name,"}}},
        {"0050BA " + splitCharacter, {{0x0050BA, std::string(39, 'a')}}},
        {"0050BA Caf\xC3\xA9", {{0x0050BA, "Caf\xC3\xA9"}}},
        {"0050BA Soci\xE9t\xE9", {{0x0050BA, "Soci\xC3\xA9t\xC3\xA9"}}},  // Windows-1252
        {"0050B Acme", {}},                                               // five digits
        {"0050BA0 Acme", {}},                                             // seven digits
        {"0050BAx Acme", {}},                                             // no blank after the code
        {"0050BA", {}},                                                   // nothing after the code
        {"0050BA \t  ", {}},                                              // an empty name
        {"x0050BA Acme", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Parse({c.line + "\n"}), c.expected);
    }
}

TEST(VendorCodeParser, LineEndsAndPieces) {
    const Vendors expected{
        {0x000001, "One"}, {0x000002, "Two"}, {0x000003, "Three"}, {0x000004, "Four"}};
    // CR, LF and CR LF, and a last line without a line end.
    EXPECT_EQ(Parse({"000001 One\r000002 Two\n000003 Three\r\n000004 Four"}), expected);
    // Pieces may end anywhere, also inside a code or between CR and LF.
    EXPECT_EQ(Parse({"0000", "01 On", "e\r", "\n000002 Two\n000003 Three\r\n000004 Fo", "ur\n"}),
              expected);
    // A skipped line does not swallow the next one.
    EXPECT_EQ(Parse({"12345 short\n000001 One\n"}), (Vendors{{0x000001, "One"}}));
}

class EtherVendorTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(table_.Init());
        const std::filesystem::path data(VEXA_TEST_DATA_DIR);
        const std::array<std::filesystem::path, 3> folders{
            data / "vendors_program", data / "no_such_folder", data / "vendors_filters"};
        table_.LoadFolders(folders);
    }

    std::string Name(std::array<uint8_t, 6> address) const {
        std::string name;
        return table_.MakeMacSystemName(address, name) ? name : "<none>";
    }

    CEtherVendorTable table_;
};

TEST_F(EtherVendorTable, SystemNames) {
    const std::pair<std::array<uint8_t, 6>, const char*> cases[] = {
        {{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}, "Acme-123456"},
        {{0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCD}, "Acme MC-CCCCCD"},        // group address
        {{0x00, 0x50, 0xBA, 0x00, 0x00, 0x01}, "Acme Networks-000001"},  // repeat ignored
        {{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}, "Forty-Five Characters Long Vendor Name,-ABCDEF"},
        {{0xAA, 0xCD, 0xEF, 0x00, 0x00, 0x00}, "Only In Later Folder-000000"},  // line ABCDEF
        {{0x33, 0x33, 0x00, 0x00, 0x00, 0x01}, "IPv6 Neighbor Discovery-00000001"},
        {{0x33, 0x33, 0xFF, 0x12, 0x34, 0x56}, "IPv6 Neighbor Discovery-FF123456"},
        {{0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, "<none>"},  // no vendor for 02-00-00
        {{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, "<none>"},  // its line has five digits
        {{0x0A, 0x0B, 0x0C, 0x00, 0x00, 0x01}, "<none>"},  // its line has no name
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Name(address), expected);
    }
    // Three vendors from the program folder, one added by the later folder.
    EXPECT_EQ(table_.Dir()->GetCount(), 4u);
}

// A zero byte inside a file neither ends it nor the line.
TEST(EtherVendorTableFile, ZeroByteDoesNotEndTheFile) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vexa_vendors_" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string_view("000002 Zero\0Byte\r\n000004 After\r\n", 32);
    }
    CEtherVendorTable table;
    ASSERT_TRUE(table.Init());
    table.LoadFile(path);
    table.LoadFile(path.string() + ".missing");
    std::filesystem::remove(path);
    std::string name;
    EXPECT_TRUE(table.MakeMacSystemName(Mac{0, 0, 2, 0, 0, 1}, name));
    EXPECT_EQ(name, "Zero Byte-000001");
    EXPECT_TRUE(table.MakeMacSystemName(Mac{0, 0, 4, 0, 0, 1}, name));
    EXPECT_EQ(name, "After-000001");
}

TEST(EtherVendorKey, DropsTheGroupBitAndTheBytesAboveThePrefix) {
    const omDirEtherVendorName unicast(0x0C0000);
    const omDirEtherVendorName group(0xFF0C0001);
    EXPECT_EQ(group.Code(), 0x0C0000u);
    EXPECT_TRUE(unicast.Equals(group));
    EXPECT_EQ(unicast.Hash(), group.Hash());
    EXPECT_EQ(unicast.GetTypeId(), nullptr);  // never stored
}

}  // namespace
