#include "decode/decode_module_manager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_data_elem_map.h"
#include "decode/protocol_directory.h"
#include "decode/protocol_type_color.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/val_string_data.h"

namespace {

constexpr std::string_view kLibrarySuffix = ".so";
constexpr uint16_t kNoVlanId = 0xFFFF;
// The application data file: add, update, replace defaults, keep persistent.
constexpr uint32_t kAppDataMergeFlags = 0x8D;
constexpr std::string_view kNoVlanName = "No VLAN";
constexpr std::string_view kNoVlanKey = "NO_VLAN";

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// The texts of a list of texts each ended by a zero byte, the list by an
// empty text.
template <typename F>
void ForEachListedText(const char* list, F&& f) {
    for (const char* text = list; text && *text; text += std::strlen(text) + 1) f(text);
}

}  // namespace

CDecodeModuleManager::CDecodeModuleManager(CFilterBitRegistry& filters)
    : filters_(filters),
      protocols_(omDir::NewMap(kProtocolDirBuckets)),
      vendors_(std::make_unique<CEtherVendorTable>()),
      interface_(*this) {
    addrDb_.Init();
    vendors_->Init();
}

CDecodeModuleManager::~CDecodeModuleManager() { Clear(); }

bool CDecodeModuleManager::AddSearchDir(std::string_view folder) {
    if (folder.empty() || folder.front() != '/') return false;
    if (std::find(searchDirs_.begin(), searchDirs_.end(), folder) != searchDirs_.end()) {
        return false;
    }
    searchDirs_.emplace_back(folder);
    return true;
}

void CDecodeModuleManager::AddProgramSearchDirs() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path()) return;
    const std::filesystem::path folder = program.parent_path();
    AddSearchDir(folder.string());
    AddSearchDir((folder / kFiltersFolder).string());
}

// ------------------------------------------------------------------ loading

void CDecodeModuleManager::LoadDecoders(std::span<const omDecodeLibEntry> builtins) {
    for (const omDecodeLibEntry& entry : builtins) AddBuiltinLibrary(entry);
    for (const std::string& folder : searchDirs_) {
        LoadLibrariesInDir(folder);
        if (vendors_ && vendors_->LoadFile(JoinPath(folder, CEtherVendorTable::kFileName))) {
            vendorFileRead_ = true;
        }
    }
    SetMacVendorNames(vendors_.get());
    AddWellKnownAddresses();
    InitAllLibraries();
}

void CDecodeModuleManager::AddBuiltinLibrary(const omDecodeLibEntry& entry) {
    CDecodeLibraryWrapper* library = CDecodeLibraryWrapper::NewBuiltin(entry);
    if (libraries_.Add(*library) && entry.funcs) {
        const omDecodeLibFuncs& funcs = *entry.funcs;
        for (uint32_t i = 0; i < funcs.protocolCount; ++i) {
            const omDecodeProtocolEntry& protocol = funcs.protocols[i];
            if (!protocol.name || (!protocol.info && !protocol.dump)) continue;
            modules_.AddModule(std::make_unique<CDecodeModuleWrapper>(protocol.name, protocol.info,
                                                                      protocol.dump, *library));
        }
    }
    library->Release();
}

void CDecodeModuleManager::LoadLibrariesInDir(const std::string& folder) {
    if (!IsTrustedDecoderFolder(folder)) return;
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > kLibrarySuffix.size() && name.ends_with(kLibrarySuffix)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) LoadLibraryFile(JoinPath(folder, name));
}

bool CDecodeModuleManager::LoadLibraryFile(const std::string& path) {
    if (path.empty() || path.front() != '/' || !IsTrustedDecoderFile(path)) return false;
    CDecodeLibraryWrapper* library = CDecodeLibraryWrapper::LoadFile(path);
    if (!library) return false;
    const bool added = libraries_.Add(*library);
    if (added) {
        library->KeepLoaded();
        ForEachListedText(library->GetProtocols()(), [&](const char* name) {
            if (auto module = CDecodeModuleWrapper::BindExports(name, *library)) {
                modules_.AddModule(std::move(module));
            }
        });
    }
    library->Release();
    return added;
}

void CDecodeModuleManager::InitAllLibraries() {
    libraries_.ForEach([this](CDecodeLibraryWrapper& library) {
        if (library.InitLib()) library.InitLib()(&interface_);
    });
}

void CDecodeModuleManager::CompleteLoading() {
    ForEachProtocol(
        [](std::string_view, omDirProtocolTypeData& data) { data.LinkToRepresentative(); });
    libraries_.ForEach([this](CDecodeLibraryWrapper& library) {
        if (!library.EventCall()) return;
        const char* pairs = nullptr;
        if (library.EventCall()(kDecodeEventLibrariesReady, &pairs) != 0 && pairs) {
            ApplyParentPairs(pairs);
        }
    });
}

void CDecodeModuleManager::ApplyParentPairs(const char* pairs) {
    const char* text = pairs;
    while (*text) {
        const char* child = text;
        const char* parentName = child + std::strlen(child) + 1;
        if (!*parentName) break;
        text = parentName + std::strlen(parentName) + 1;
        // Every descriptor of the child's name: the tables of other
        // libraries that name the child store their own descriptor in the
        // record, and statistics group a packet by the stored one's parent.
        const omDirProtocolTypeData* data = FindProtocolData(child);
        omDecodeDataElem* parent = FindProtocol(parentName, false);
        if (!data) continue;
        data->ForEachDescriptor([parent](omDecodeDataElem& d) {
            if (!d.parent) d.parent = parent;
        });
    }
}

// --------------------------------------------------------------- protocols

omDirProtocolTypeData* CDecodeModuleManager::FindProtocolData(std::string_view name) const {
    return static_cast<omDirProtocolTypeData*>(
        protocols_.FindNamedValue(name, &omDirProtocolTypeData::CreateInstance));
}

template <typename F>
void CDecodeModuleManager::ForEachProtocol(F&& f) const {
    ForEachProtocolEntry(protocols_, std::forward<F>(f));
}

omDecodeDataElem* CDecodeModuleManager::FindProtocol(std::string_view name, bool create) {
    if (const omDirProtocolTypeData* data = FindProtocolData(name)) return data->Front();
    if (!create || !modules_.Find(name)) return nullptr;
    NamedDescriptor& made = madeByName_.emplace_back();
    made.name = name;
    made.descriptor.InitName(made.name.c_str());
    RegisterDescriptor(made.descriptor);
    return &made.descriptor;
}

int CDecodeModuleManager::RegisterDescriptor(omDecodeDataElem& descriptor) {
    descriptor.SetTextColor(kDefaultTextColor);
    descriptor.SetBackColor(kNoBackColor);
    descriptor.parent = nullptr;
    const CDecodeModuleWrapper* module = nullptr;
    if (descriptor.name) {
        omDirProtocolTypeData* data = FindProtocolData(descriptor.name);
        if (!data) {
            omRef<omDirProtocolTypeData> fresh(new omDirProtocolTypeData());
            if (fresh && protocols_.InsertNamedValue(descriptor.name, fresh.Get())) {
                data = fresh.Get();
            }
        }
        if (data) data->AddDescriptor(&descriptor);
        module = modules_.Find(descriptor.name);
    }
    descriptor.info = module ? module->Info() : nullptr;
    descriptor.dump = module ? module->Dump() : nullptr;
    descriptor.SetFilterMask(0xFFFFFFFFu);
    return module ? 1 : 0;
}

void CDecodeModuleManager::SetFilterBitsInAllProtocols(uint32_t bits) {
    ForEachProtocol(
        [bits](std::string_view, omDirProtocolTypeData& data) { data.SetFilterBits(bits); });
}

void CDecodeModuleManager::LoadProtocolColors(const omDir& root) {
    omDir colors;
    if (!root.FindSubDir("pcol", colors)) return;
    ForEachProtocol([&colors](std::string_view name, omDirProtocolTypeData& data) {
        const auto* pair = static_cast<const omDirProtocolTypeColor*>(
            colors.FindNamedValue(name, &omDirProtocolTypeColor::CreateInstance));
        if (!pair) return;
        data.SetTextColor(pair->TextColor());
        data.SetBackColor(pair->BackColor());
    });
}

void CDecodeModuleManager::LoadNameTable(std::string_view fileName, omDecodeDataElemMap& map,
                                         uint32_t bucketCount) {
    if (bucketCount) map.SetBucketCount(bucketCount);
    // A bare file name: libraries cannot reach outside the decoder folders.
    if (fileName.empty() || fileName.find('/') != std::string_view::npos) return;
    for (const std::string& folder : searchDirs_) {
        if (omDecodeDataElemMap::LoadTextTable(JoinPath(folder, fileName), map)) return;
    }
}

// ---------------------------------------------------------------- addresses

namespace {

// The database entry of the key, added when learning is on; the family's
// placeholder when there is none (or memory failed).
CAddrInfo* FindOrPlaceholder(CAddrDatabase& db, bool learn, const omDirBaseAddrName& key,
                             CAddrInfoDummy& placeholder) {
    CAddrInfo* info = learn ? db.FindOrAdd(key) : db.Find(key);
    return info ? info : &placeholder;
}

}  // namespace

// The addresses of nearly every frame go to the database by their bytes.

CAddrInfo* CDecodeModuleManager::FindMacAddrInfo(std::span<const uint8_t, 6> address) {
    CAddrInfo* info = AutoAddrUpdate() ? addrDb_.FindOrAddMacAddr(address)
                                       : addrDb_.Find(omDirMacAddrName(address));
    return info ? info : &macDummy_;
}

CAddrInfo* CDecodeModuleManager::FindIp4AddrInfo(uint32_t address) {
    std::array<uint8_t, 4> bytes;
    std::memcpy(bytes.data(), &address, bytes.size());
    CAddrInfo* info =
        AutoAddrUpdate() ? addrDb_.FindOrAddIp4Addr(bytes) : addrDb_.Find(omDirIp4AddrName(bytes));
    return info ? info : &ip4Dummy_;
}

CAddrInfo* CDecodeModuleManager::FindIp6AddrInfo(std::span<const uint8_t, 16> address) {
    CAddrInfo* info = AutoAddrUpdate() ? addrDb_.FindOrAddIp6Addr(address)
                                       : addrDb_.Find(omDirIp6AddrName(address));
    return info ? info : &ip6Dummy_;
}

CAddrInfo* CDecodeModuleManager::FindOsiSysIdInfo(std::span<const uint8_t> id) {
    omDirOsiSysIdName key;
    if (!key.SetBytes(id)) return &osiDummy_;
    return FindOrPlaceholder(addrDb_, AutoAddrUpdate(), key, osiDummy_);
}

CAddrInfo* CDecodeModuleManager::FindNovellAddrInfo(std::span<const uint8_t, 10> address) {
    return FindOrPlaceholder(addrDb_, AutoAddrUpdate(), omDirNovellAddrName(address), novellDummy_);
}

CAddrInfo* CDecodeModuleManager::FindNetBIOSAddrInfo(std::span<const uint8_t, 16> name) {
    return FindOrPlaceholder(addrDb_, AutoAddrUpdate(), omDirNetBIOSAddrName(name), netbiosDummy_);
}

CAddrInfo* CDecodeModuleManager::FindVLanIdInfo(std::span<const uint8_t, 2> tagControl) {
    const omDirVLanIdName key(omDirVLanIdName::IdFromTag(tagControl));
    return FindOrPlaceholder(addrDb_, AutoAddrUpdate(), key, vlanDummy_);
}

CAddrInfo* CDecodeModuleManager::LookupMacAddr(std::span<const uint8_t, 6> address) const {
    return addrDb_.Find(omDirMacAddrName(address));
}

CAddrInfo* CDecodeModuleManager::LookupIp4Addr(std::span<const uint8_t, 4> address) const {
    return addrDb_.Find(omDirIp4AddrName(address));
}

CAddrInfo* CDecodeModuleManager::LookupIp6Addr(std::span<const uint8_t, 16> address) const {
    return addrDb_.Find(omDirIp6AddrName(address));
}

CAddrInfo* CDecodeModuleManager::LookupVLanId(uint16_t tagControl) const {
    return addrDb_.Find(omDirVLanIdName(static_cast<uint16_t>(tagControl & 0x0FFF)));
}

CAddrInfo* CDecodeModuleManager::LookupOsiSysId(std::span<const uint8_t> id) const {
    omDirOsiSysIdName key;
    return key.SetBytes(id) ? addrDb_.Find(key) : nullptr;
}

CAddrInfo* CDecodeModuleManager::LookupNovellAddr(std::span<const uint8_t, 10> address) const {
    return addrDb_.Find(omDirNovellAddrName(address));
}

CAddrInfo* CDecodeModuleManager::LookupNetBIOSName(std::span<const uint8_t, 16> name) const {
    return addrDb_.Find(omDirNetBIOSAddrName(name));
}

CAddrInfo* CDecodeModuleManager::SetDefaultMacName(std::span<const uint8_t, 6> address,
                                                   std::string_view name) {
    return addrDb_.ApplyDefaultName(omDirMacAddrName(address), name);
}

void CDecodeModuleManager::AddWellKnownAddresses() {
    struct WellKnown {
        std::array<uint8_t, 6> address;
        const char* name;
    };
    static constexpr WellKnown kWellKnown[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Broadcast"},
        {{0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, "NetBIOS MC"},
        {{0x01, 0x00, 0x0C, 0xDD, 0xDD, 0xDD}, "CGMP"},
        {{0x09, 0x00, 0x2B, 0x00, 0x00, 0x05}, "ALL IS"},
        {{0x09, 0x00, 0x2B, 0x00, 0x00, 0x04}, "ALL ES"},
        {{0x01, 0x80, 0xC2, 0x00, 0x00, 0x14}, "ALL L1 IS"},
        {{0x01, 0x80, 0xC2, 0x00, 0x00, 0x15}, "ALL L2 IS"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "NUL"},
    };
    for (const WellKnown& w : kWellKnown) SetDefaultMacName(w.address, w.name);

    // Untagged frames are filtered as the VLAN entry "No VLAN", an id no tag can carry.
    CAddrInfo* noVlan = addrDb_.FindOrAddVLanId(kNoVlanId);
    if (!noVlan) return;
    {
        CAddrInfo::NameEditor edit(*noVlan);
        edit.SetRawText(std::string_view());
        edit.SetSystemName(std::string_view());
        if (!(edit.Flags() & kAddrUserNameEdited)) edit.SetUserName(kNoVlanName);
    }
    namedInfos_[std::string(kNoVlanKey)] = noVlan;
}

CAddrInfo* CDecodeModuleManager::FindNamedAddrInfo(std::string_view key) const {
    const auto it = namedInfos_.find(key);
    return it == namedInfos_.end() ? nullptr : it->second;
}

// -------------------------------------------------------------------- exit

void CDecodeModuleManager::LoadSettings(const omDir& root) {
    addrDb_.Merge(root, kAppDataMergeFlags);
    LoadProtocolColors(root);
}

void CDecodeModuleManager::SaveSettings(omDir& root) const { addrDb_.CollectPersistent(root); }

void CDecodeModuleManager::Clear() {
    modules_.Clear();
    libraries_.Clear();
    namedInfos_.clear();
    addrDb_.Clear();
    if (vendors_ && GetMacVendorNames() == vendors_.get()) SetMacVendorNames(nullptr);
    vendors_.reset();
    protocols_.Release();
    madeByName_.clear();
}
