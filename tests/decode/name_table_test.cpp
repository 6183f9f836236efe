#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_data_elem_map.h"
#include "decode/decode_module_manager.h"

namespace fs = std::filesystem;

namespace {

class NameTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vexa_name_table_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    static std::string Name(const omDecodeDataElemMap& map, omUINT key) {
        const omDecodeDataElem* d = map.Find(key);
        return d ? std::string(d->name) + "|" + d->description : "<none>";
    }

    fs::path folder_;
};

TEST_F(NameTableTest, ReadsNumbersNamesAndDescriptions) {
    const std::string path = Write("tcp.ports",
                                   "# a comment line starts with no number\r\n"
                                   "0x50 HTTP Web server\r\n"
                                   "\n"
                                   "   \t\n"
                                   "21\tftp\n"
                                   "http 8080 starts with a letter\n"
                                   "99\n"
                                   "53 DNS \t Domain \tName  Service \t \n"
                                   "0X1f4 isakmp\n"
                                   "7 last");  // no line end at the end of the file
    omDecodeDataElemMap map(271);
    ASSERT_TRUE(omDecodeDataElemMap::LoadTextTable(path, map));
    EXPECT_EQ(Name(map, 80), "HTTP|Web server");
    EXPECT_EQ(Name(map, 21), "ftp|ftp");
    EXPECT_EQ(Name(map, 53), "DNS|Domain  Name  Service");
    EXPECT_EQ(Name(map, 500), "isakmp|isakmp");
    EXPECT_EQ(Name(map, 7), "last|last");
    EXPECT_EQ(Name(map, 99), "<none>");  // a number without a name
    EXPECT_EQ(map.Size(), 5u);
    EXPECT_EQ(map.Find(80)->FilterMask(), 0xFFFFFFFFu);
}

TEST_F(NameTableTest, TheLastLineOfANumberWins) {
    const std::string path = Write("udp.ports",
                                   "80 HTTP Web server\n"
                                   "0x50 WWW\n"
                                   "9 one First\n"
                                   "9 two Second\n");
    omDecodeDataElemMap map;
    ASSERT_TRUE(omDecodeDataElemMap::LoadTextTable(path, map));
    const omDecodeDataElem* before = map.Find(80);
    EXPECT_EQ(Name(map, 80), "WWW|WWW");
    EXPECT_EQ(Name(map, 9), "two|Second");
    EXPECT_EQ(map.Size(), 2u);
    // Loading again re-initialises the same entries in place.
    ASSERT_TRUE(omDecodeDataElemMap::LoadTextTable(Write("again", "80 Web\n"), map));
    EXPECT_EQ(map.Find(80), before);
    EXPECT_EQ(Name(map, 80), "Web|Web");
}

TEST_F(NameTableTest, OverLongTokensAreCutAndLongNumbersKeepTheirLine) {
    const std::string name45(45, 'n');
    const std::string description50 = std::string(50, 'd') + "   ";
    const std::string path = Write("ipx.sockets",
                                   "1 " + name45 + " " + description50 + "\n" +
                                       "1234567\n"  // seven digits take the line end
                                       "2 next\n");
    omDecodeDataElemMap map;
    ASSERT_TRUE(omDecodeDataElemMap::LoadTextTable(path, map));
    EXPECT_EQ(Name(map, 1), std::string(39, 'n') + "|" + std::string(39, 'd'));
    EXPECT_EQ(Name(map, 1234567), "<none>");
    EXPECT_EQ(Name(map, 2), "next|next");
}

TEST_F(NameTableTest, MissingFileIsFalseAndLeavesTheMapEmpty) {
    omDecodeDataElemMap map;
    EXPECT_FALSE(omDecodeDataElemMap::LoadTextTable((folder_ / "absent.ports").string(), map));
    EXPECT_EQ(map.Size(), 0u);
    // An empty file could be opened.
    EXPECT_TRUE(omDecodeDataElemMap::LoadTextTable(Write("empty.ports", ""), map));
}

TEST_F(NameTableTest, ManagerReadsTheFirstSearchFolderThatHasTheFile) {
    fs::create_directories(folder_ / "first");
    fs::create_directories(folder_ / "second");
    Write("second/tcp.ports", "80 Second\n");
    CFilterBitRegistry filters;
    CDecodeModuleManager manager(filters);
    manager.AddSearchDir((folder_ / "first").string());
    manager.AddSearchDir((folder_ / "second").string());

    omDecodeDataElemMap map;
    manager.Interface().LoadNameTable("tcp.ports", map, 271);
    EXPECT_EQ(map.BucketCount(), 271u);
    EXPECT_EQ(Name(map, 80), "Second|Second");

    Write("first/tcp.ports", "80 First\n");
    omDecodeDataElemMap map2;
    manager.Interface().LoadNameTable("tcp.ports", map2, 0);
    EXPECT_EQ(Name(map2, 80), "First|First");

    omDecodeDataElemMap none;
    manager.Interface().LoadNameTable("udp.ports", none, 47);
    manager.Interface().LoadNameTable("../second/tcp.ports", none, 0);
    EXPECT_EQ(none.BucketCount(), 47u);
    EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
