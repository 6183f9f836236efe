#include "decode/decode_module_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_data_elem_map.h"
#include "decode/protocol_directory.h"
#include "decode/protocol_type_color.h"
#include "foundation/values/dir_handle.h"

namespace fs = std::filesystem;

namespace {

std::string DecoderDir(const std::string& folder) {
    return std::string(VEXA_TEST_DECODERS_DIR) + "/" + folder;
}

int Info(const CDecodeModuleWrapper* module) {
    return module && module->Info() ? module->Info()(nullptr) : -1;
}

int Dump(const CDecodeModuleWrapper* module) {
    return module && module->Dump() ? module->Dump()(nullptr, nullptr) : -1;
}

class DecodeModuleManagerTest : public ::testing::Test {
  protected:
    // The build may leave group-writable files behind (umask); the manager
    // refuses those, so the fixtures are made private here.
    static void SetUpTestSuite() {
        for (const auto& entry : fs::recursive_directory_iterator(VEXA_TEST_DECODERS_DIR)) {
            fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        fs::permissions(VEXA_TEST_DECODERS_DIR, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    void Load(std::initializer_list<const char*> folders,
              std::span<const omDecodeLibEntry> builtins = {}) {
        for (const char* folder : folders) manager_.AddSearchDir(DecoderDir(folder));
        manager_.LoadDecoders(builtins);
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
};

// ----------------------------------------------------------- clash rule

struct ClashCase {
    std::vector<const char*> folders;
    int winner;  // info result of the library that decodes "Clash Proto"
    size_t libraries = 2;
};

TEST_F(DecodeModuleManagerTest, LaterDateWinsWhateverTheLoadOrder) {
    const ClashCase cases[] = {
        {{"late", "early"}, 12},  // 2008-01-01 over 2007-12-31
        {{"early", "late"}, 12},
        {{"late", "equal"}, 12},  // equal dates: the first loaded
        {{"equal", "late"}, 14},
        {{"undated", "early"}, 11},  // no date loses to any date
        {{"early", "undated"}, 11},
        {{"undated", "empty_date"}, 13},  // two undated libraries tie
        {{"empty_date", "undated"}, 16},
        {{"sorted"}, 21},                 // a_clash.so loads before b_clash.so
        {{"late", "late_again"}, 12, 1},  // a repeated file name is ignored
    };
    for (const ClashCase& c : cases) {
        CDecodeModuleManager manager(filters_);
        for (const char* folder : c.folders) manager.AddSearchDir(DecoderDir(folder));
        manager.LoadDecoders({});
        EXPECT_EQ(Info(manager.Modules().Find("Clash Proto")), c.winner)
            << c.folders.front() << " then " << c.folders.back();
        EXPECT_EQ(manager.Libraries().Size(), c.libraries);
    }
}

TEST_F(DecodeModuleManagerTest, LibraryWithoutARequiredExportIsIgnored) {
    Load({"missing"});
    EXPECT_EQ(manager_.Libraries().Size(), 0u);
    EXPECT_EQ(manager_.Modules().Find("Missing Proto"), nullptr);
}

// ------------------------------------------------- export names and init

TEST_F(DecodeModuleManagerTest, SanitisesProtocolNamesInExportNames) {
    EXPECT_EQ(CDecodeModuleWrapper::SanitizeExportName("IS-IS - L1 IS Hello"),
              "IS_IS___L1_IS_Hello");
    EXPECT_EQ(CDecodeModuleWrapper::SanitizeExportName("a.b,c;d-e:f/g h"), "a_b_c_d_e_f_g_h");

    Load({"osi"});
    const CDecodeModuleWrapper* hello = manager_.Modules().Find("IS-IS - L1 IS Hello");
    EXPECT_EQ(Info(hello), 31);
    EXPECT_EQ(Dump(hello), 5);
    const CDecodeModuleWrapper* odd = manager_.Modules().Find("Dot. Blank,;:/x");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Info(), nullptr);
    EXPECT_EQ(Dump(odd), 32);
    // A listed protocol with neither export is dropped.
    EXPECT_EQ(manager_.Modules().Find("No Exports"), nullptr);
    EXPECT_EQ(manager_.Modules().Size(), 3u);
}

TEST_F(DecodeModuleManagerTest, LibrariesRegisterThroughTheInterfaceAndNameParents) {
    manager_.AddSearchDir(VEXA_TEST_DATA_DIR);  // fixture.ports
    Load({"osi"});
    omDecodeDataElem* hello = manager_.FindProtocol("IS-IS - L1 IS Hello", false);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->info(nullptr), 31);
    EXPECT_EQ(hello->FilterMask(), 0xFFFFFFFFu);
    omDecodeDataElem* network = manager_.FindProtocol("OSI Net", false);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->info, nullptr);  // registered without a module
    EXPECT_EQ(network->dump, nullptr);

    // Port 80 of fixture.ports is named IS-IS: registered last, it leads the
    // name and decodes as IS-IS.
    omDecodeDataElem* isis = manager_.FindProtocol("IS-IS", false);
    ASSERT_NE(isis, nullptr);
    EXPECT_STREQ(isis->description, "Intermediate systems");
    EXPECT_EQ(isis->info(nullptr), 30);

    manager_.CompleteLoading();
    EXPECT_EQ(isis->parent, network);  // from the parent pairs
    EXPECT_EQ(hello->parent, isis);    // SetParentOfArray in event 1
    EXPECT_EQ(manager_.FindProtocol("Unknown Child", false), nullptr);
    EXPECT_EQ(hello->representative, hello);
}

// ------------------------------------------------------- unsafe places

class UnsafeDecoderFolder : public DecodeModuleManagerTest {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vexa_decoders_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        fs::copy_file(DecoderDir("late") + "/clash_late.so", folder_ / "clash_late.so",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(UnsafeDecoderFolder, RefusesFoldersAndFilesWritableByOthers) {
    fs::permissions(folder_, fs::perms(0755));
    fs::permissions(folder_ / "clash_late.so", fs::perms(0644));
    EXPECT_TRUE(IsTrustedDecoderFolder(folder_.string()));
    EXPECT_TRUE(IsTrustedDecoderFile((folder_ / "clash_late.so").string()));

    const std::pair<fs::perms, fs::perms> unsafe[] = {
        {fs::perms(0777), fs::perms(0644)},  // world-writable folder
        {fs::perms(0775), fs::perms(0644)},  // group-writable folder
        {fs::perms(0755), fs::perms(0666)},  // world-writable file
        {fs::perms(0755), fs::perms(0664)},  // group-writable file
    };
    for (const auto& [folderMode, fileMode] : unsafe) {
        fs::permissions(folder_, folderMode);
        fs::permissions(folder_ / "clash_late.so", fileMode);
        CDecodeModuleManager manager(filters_);
        ASSERT_TRUE(manager.AddSearchDir(folder_.string()));
        manager.LoadDecoders({});
        EXPECT_EQ(manager.Libraries().Size(), 0u);
        EXPECT_FALSE(manager.LoadLibraryFile((folder_ / "clash_late.so").string()));
    }
}

TEST_F(DecodeModuleManagerTest, NeverSearchesRelativeFolders) {
    EXPECT_FALSE(manager_.AddSearchDir("."));
    EXPECT_FALSE(manager_.AddSearchDir("bin/filters"));
    EXPECT_FALSE(manager_.LoadLibraryFile("clash_late.so"));
    EXPECT_TRUE(manager_.AddSearchDir("/opt/x"));
    EXPECT_FALSE(manager_.AddSearchDir("/opt/x"));  // already listed
}

TEST_F(DecodeModuleManagerTest, ProgramFoldersComeFromTheProgramsOwnPath) {
    manager_.AddProgramSearchDirs();
    const fs::path program = fs::read_symlink("/proc/self/exe");
    ASSERT_EQ(manager_.SearchDirs().size(), 2u);
    EXPECT_EQ(manager_.SearchDirs()[0], program.parent_path().string());
    EXPECT_EQ(manager_.SearchDirs()[1], (program.parent_path() / "filters").string());
}

// ------------------------------------------------ built-in libraries

int BuiltinInfo(CPacket*) { return 41; }
int BuiltinDump(CPacket*, CDumpWriter*) { return 42; }
int OtherInfo(CPacket*) { return 43; }

int g_initCalls = 0;
int CountInit(IF_DecodeModuleManager*) { return ++g_initCalls; }

const omDecodeLibInfo kLanInfo{"#DecodeTest", "Test", "2007-05-01"};
const omDecodeLibInfo* LanLibInfo() { return &kLanInfo; }
const omDecodeProtocolEntry kLanProtocols[] = {
    {"Ethernet", &BuiltinInfo, &BuiltinDump},
    {"Clash Proto", &BuiltinInfo, nullptr},
    {"No Functions", nullptr, nullptr},
};
const omDecodeLibFuncs kLanFuncs{&CountInit, &LanLibInfo, nullptr, 3, kLanProtocols};

const omDecodeProtocolEntry kRepeatProtocols[] = {{"Repeat", &OtherInfo, nullptr}};
const omDecodeLibFuncs kRepeatFuncs{&CountInit, &LanLibInfo, nullptr, 1, kRepeatProtocols};

const omDecodeLibEntry kBuiltins[] = {
    {&kLanInfo, &kLanFuncs}, {&kLanInfo, &kRepeatFuncs},  // the same id again: skipped
};

TEST_F(DecodeModuleManagerTest, BuiltInLibrariesComeFirstAndClashByDate) {
    g_initCalls = 0;
    Load({"early", "late"}, kBuiltins);
    EXPECT_EQ(manager_.Libraries().Size(), 3u);
    EXPECT_EQ(g_initCalls, 1);
    EXPECT_EQ(Info(manager_.Modules().Find("Ethernet")), 41);
    EXPECT_EQ(Dump(manager_.Modules().Find("Ethernet")), 42);
    EXPECT_EQ(manager_.Modules().Find("No Functions"), nullptr);
    EXPECT_EQ(manager_.Modules().Find("Repeat"), nullptr);
    // The built-in's 2007-05-01 loses to 2007-12-31, which loses to 2008-01-01.
    EXPECT_EQ(Info(manager_.Modules().Find("Clash Proto")), 12);
}

// ------------------------------------------- descriptors and protocols

TEST_F(DecodeModuleManagerTest, FindProtocolMakesDescriptorsOnlyForDecodedNames) {
    Load({}, kBuiltins);
    EXPECT_EQ(manager_.FindProtocol("Ethernet", false), nullptr);

    omDecodeDataElem* made = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name, "Ethernet");
    EXPECT_EQ(made->info(nullptr), 41);
    EXPECT_EQ(made->FilterMask(), 0xFFFFFFFFu);
    EXPECT_EQ(manager_.FindProtocol("Ethernet", true), made);

    // A medium no library decodes: nothing is made or registered.
    EXPECT_EQ(manager_.FindProtocol("Token Ring", true), nullptr);
    EXPECT_EQ(manager_.GetProtocolDirectory()->GetCount(), 1u);

    // A registered descriptor of the name is returned, not a new one.
    omDecodeDataElem tokenRing("Clash Proto", "Clash Proto");
    manager_.RegisterDescriptor(tokenRing);
    EXPECT_EQ(manager_.FindProtocol("Clash Proto", true), &tokenRing);
}

TEST_F(DecodeModuleManagerTest, RegistrationBindsByNameAndTheLastOneLeads) {
    Load({}, kBuiltins);
    omDecodeDataElem parent("Parent", "Parent");
    omDecodeDataElem first("Ethernet", "first", kRed, 0x00FF00);
    first.parent = &parent;
    first.SetFilterMask(0);
    EXPECT_EQ(manager_.RegisterDescriptor(first), 1);
    EXPECT_EQ(first.info(nullptr), 41);
    EXPECT_EQ(first.TextColor(), kDefaultTextColor);
    EXPECT_EQ(first.BackColor(), kNoBackColor);
    EXPECT_EQ(first.parent, nullptr);
    EXPECT_EQ(first.FilterMask(), 0xFFFFFFFFu);

    omDecodeDataElem unbound("Unbound", "Unbound");
    unbound.info = &OtherInfo;
    EXPECT_EQ(manager_.RegisterDescriptor(unbound), 0);
    EXPECT_EQ(unbound.info, nullptr);

    omDecodeDataElem second("Ethernet", "second");
    manager_.RegisterDescriptor(second);
    EXPECT_EQ(manager_.FindProtocol("Ethernet", false), &second);
    manager_.CompleteLoading();
    EXPECT_EQ(first.representative, &second);
    EXPECT_EQ(second.representative, &second);
}

TEST_F(DecodeModuleManagerTest, FilterBitsAndColoursReachEveryDescriptorOfAName) {
    Load({}, kBuiltins);
    omDecodeDataElem a("Ethernet", "a");
    omDecodeDataElem b("Ethernet", "b");
    omDecodeDataElem c("Other", "c");
    for (omDecodeDataElem* d : {&a, &b, &c}) manager_.RegisterDescriptor(*d);
    for (omDecodeDataElem* d : {&a, &b, &c}) d->SetFilterMask(0);
    manager_.SetFilterBitsInAllProtocols(0x5);
    for (omDecodeDataElem* d : {&a, &b, &c}) EXPECT_EQ(d->FilterMask(), 0x5u);

    omDir root;
    omDir pcol = root.GetOrCreateSubDir("pcol");
    omRef<omDirProtocolTypeColor> color(new omDirProtocolTypeColor(0x0000FF, 0x00FFFF));
    ASSERT_TRUE(pcol.SetValue("Ethernet", color.Get()));
    omRef<omDirProtocolTypeColor> unknown(new omDirProtocolTypeColor(1, 2));
    ASSERT_TRUE(pcol.SetValue("Nobody Registers This", unknown.Get()));
    manager_.LoadProtocolColors(root);
    for (omDecodeDataElem* d : {&a, &b}) {
        EXPECT_EQ(d->TextColor(), 0x0000FF);
        EXPECT_EQ(d->BackColor(), 0x00FFFF);
    }
    EXPECT_EQ(c.TextColor(), kDefaultTextColor);
    EXPECT_EQ(c.BackColor(), kNoBackColor);
    EXPECT_EQ(manager_.FindProtocol("Nobody Registers This", false), nullptr);
}

TEST_F(DecodeModuleManagerTest, InterfaceHandsOutTheFilterPageMasks) {
    IF_DecodeModuleManager& api = manager_.Interface();
    const std::pair<CAddrFilterMask*, const char*> masks[] = {
        {api.GetMacAddrFilter(), "macflt"},    {api.GetIp4AddrFilter(), "ip4flt"},
        {api.GetIp6AddrFilter(), "ip6flt"},    {api.GetOsiSysIdFilter(), "sysidflt"},
        {api.GetNovellAddrFilter(), "novflt"}, {api.GetNetBIOSAddrFilter(), "nbiflt"},
        {api.GetVLanIdFilter(), "vlanflt"},    {api.GetAddrGroupFilter(), "agrflt"},
    };
    for (const auto& [mask, key] : masks) EXPECT_EQ(mask, &filters_.GetMask(key)) << key;
}

// ------------------------------------------------------------ addresses

TEST_F(DecodeModuleManagerTest, StartUpNamesWellKnownAddressesAndNoVlan) {
    Load({});
    const std::pair<std::array<uint8_t, 6>, const char*> wellKnown[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Broadcast"},
        {{0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, "NetBIOS MC"},
        {{0x01, 0x00, 0x0C, 0xDD, 0xDD, 0xDD}, "CGMP"},
        {{0x09, 0x00, 0x2B, 0x00, 0x00, 0x05}, "ALL IS"},
        {{0x09, 0x00, 0x2B, 0x00, 0x00, 0x04}, "ALL ES"},
        {{0x01, 0x80, 0xC2, 0x00, 0x00, 0x14}, "ALL L1 IS"},
        {{0x01, 0x80, 0xC2, 0x00, 0x00, 0x15}, "ALL L2 IS"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "NUL"},
    };
    for (const auto& [address, name] : wellKnown) {
        const CAddrInfo* info = manager_.LookupMacAddr(address);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->GetUserName().view(), name);
    }
    CAddrInfo* noVlan = manager_.Interface().FindNamedAddrInfo("NO_VLAN");
    ASSERT_NE(noVlan, nullptr);
    EXPECT_EQ(noVlan->GetUserName().view(), "No VLAN");
    EXPECT_EQ(noVlan->GetRawText().view(), "");
    EXPECT_EQ(noVlan->GetSystemName().view(), "");
    EXPECT_EQ(manager_.Interface().FindNamedAddrInfo("OTHER"), nullptr);

    // The seven placeholders.
    const std::pair<CAddrInfoDummy*, const char*> placeholders[] = {
        {&manager_.MacPlaceholder(), "LAN"},
        {&manager_.Ip4Placeholder(), "Internet (v4)"},
        {&manager_.Ip6Placeholder(), "Internet (v6)"},
        {&manager_.OsiSysIdPlaceholder(), "OSI Network"},
        {&manager_.NovellPlaceholder(), "Novell Network"},
        {&manager_.NetBIOSPlaceholder(), "NetBIOS Network"},
        {&manager_.VLanIdPlaceholder(), "Virtual LAN"},
    };
    for (const auto& [info, label] : placeholders) {
        EXPECT_TRUE(info->IsPlaceholder()) << label;
        EXPECT_EQ(info->GetUserName().view(), label);
    }
}

TEST_F(DecodeModuleManagerTest, FindOperationsLearnAddressesOnlyWhenAsked) {
    Load({});
    IF_DecodeModuleManager& api = manager_.Interface();
    const std::array<uint8_t, 4> ip = {192, 0, 2, 7};
    uint32_t word;
    std::memcpy(&word, ip.data(), 4);
    const std::array<uint8_t, 6> mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::array<uint8_t, 16> ip6 = {0x20, 0x01, 0x0d, 0xb8};
    const std::array<uint8_t, 10> novell = {0, 0, 0, 1, 0, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::array<uint8_t, 16> netbios = {'W', 'S', '1'};
    const std::array<uint8_t, 3> sysId = {1, 2, 3};
    const std::array<uint8_t, 2> tag = {0x20, 0x07};

    manager_.SetAutoAddrUpdate(false);
    EXPECT_EQ(api.FindIp4AddrInfo(word), &manager_.Ip4Placeholder());
    EXPECT_EQ(api.FindMacAddrInfo(mac), &manager_.MacPlaceholder());
    EXPECT_EQ(api.FindIp6AddrInfo(ip6), &manager_.Ip6Placeholder());
    EXPECT_EQ(api.FindNovellAddrInfo(novell), &manager_.NovellPlaceholder());
    EXPECT_EQ(api.FindNetBIOSAddrInfo(netbios), &manager_.NetBIOSPlaceholder());
    EXPECT_EQ(api.FindOsiSysIdInfo(sysId), &manager_.OsiSysIdPlaceholder());
    EXPECT_EQ(api.FindVLanIdInfo(tag), &manager_.VLanIdPlaceholder());
    EXPECT_EQ(manager_.LookupIp4Addr(ip), nullptr);

    manager_.SetAutoAddrUpdate(true);
    CAddrInfo* learned = api.FindIp4AddrInfo(word);
    EXPECT_FALSE(learned->IsPlaceholder());
    EXPECT_EQ(learned->GetRawText().view(), "192.0.2.7");
    EXPECT_EQ(manager_.LookupIp4Addr(ip), learned);
    EXPECT_EQ(api.FindIp4AddrInfo(word), learned);
    for (CAddrInfo* info :
         {api.FindMacAddrInfo(mac), api.FindIp6AddrInfo(ip6), api.FindNovellAddrInfo(novell),
          api.FindNetBIOSAddrInfo(netbios), api.FindOsiSysIdInfo(sysId), api.FindVLanIdInfo(tag)}) {
        EXPECT_FALSE(info->IsPlaceholder());
    }
    EXPECT_EQ(manager_.LookupVLanId(0x2007), api.FindVLanIdInfo(tag));
    // A system id longer than 8 bytes has no entry.
    const std::array<uint8_t, 9> longId = {};
    EXPECT_EQ(api.FindOsiSysIdInfo(longId), &manager_.OsiSysIdPlaceholder());
}

TEST_F(DecodeModuleManagerTest, CaptureThreadsMeetingNewAddressesShareOneEntryEach) {
    Load({});
    constexpr int kThreads = 4;
    constexpr uint32_t kAddresses = 300;
    std::vector<std::vector<CAddrInfo*>> seen(kThreads, std::vector<CAddrInfo*>(kAddresses));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            IF_DecodeModuleManager& api = manager_.Interface();
            for (uint32_t i = 0; i < kAddresses; ++i) {
                const uint32_t a = (t % 2) ? kAddresses - 1 - i : i;  // meet from both ends
                seen[t][a] = api.FindIp4AddrInfo(0x0A000000u + a);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (uint32_t a = 0; a < kAddresses; ++a) {
        ASSERT_FALSE(seen[0][a]->IsPlaceholder());
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][a], seen[0][a]) << a;
    }
}

TEST_F(DecodeModuleManagerTest, VendorCodesOfTheSearchFoldersNameNewMacAddresses) {
    const fs::path folder =
        fs::temp_directory_path() / ("vexa_vendors_" + std::to_string(getpid()));
    fs::create_directories(folder);
    manager_.AddSearchDir(folder.string());
    CDecodeModuleManager without(filters_);
    without.AddSearchDir(folder.string());
    without.LoadDecoders({});
    EXPECT_FALSE(without.VendorFileRead());
    without.Clear();
    std::ofstream(folder / "Vendor.Codes") << "00000C Acme\n";
    manager_.LoadDecoders({});
    EXPECT_TRUE(manager_.VendorFileRead());
    const std::array<uint8_t, 6> mac = {0x00, 0x00, 0x0C, 0x12, 0x34, 0x56};
    EXPECT_EQ(manager_.Interface().FindMacAddrInfo(mac)->GetSystemName().view(), "Acme-123456");
    manager_.Clear();
    EXPECT_EQ(GetMacVendorNames(), nullptr);
    fs::remove_all(folder);
}

TEST_F(DecodeModuleManagerTest, SettingsMergeAddressesAndKeepUserNames) {
    Load({});
    const std::array<uint8_t, 6> broadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    manager_.LookupMacAddr(broadcast)->SetUserName("All of them");
    manager_.LookupMacAddr(broadcast)->SetPersistent(true);
    EXPECT_EQ(manager_.SetDefaultMacName(broadcast, "Broadcast")->GetUserName().view(),
              "All of them");

    omDir saved;
    manager_.SaveSettings(saved);
    CDecodeModuleManager other(filters_);
    other.LoadDecoders({});
    other.LoadSettings(saved);
    EXPECT_EQ(other.LookupMacAddr(broadcast)->GetUserName().view(), "All of them");
}

}  // namespace
