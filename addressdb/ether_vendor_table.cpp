#include "addressdb/ether_vendor_table.h"

#include <array>

#include "addressdb/vendor_code_parser.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/text_file_reader.h"
#include "foundation/values/val_string_data.h"

static_assert(omPoolHolds<omDirEtherVendorName>(12));

namespace {

// The registry file that ships holds some 30,000 prefixes: chains stay short
// with this many buckets (the table is never stored, so its size is free).
constexpr int64_t kBuckets = 4099;
constexpr size_t kReadBufferBytes = 4000;

void AppendHex(std::string& out, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
}

}  // namespace

omValBaseData* omDirEtherVendorName::CreateInstance() { return new omDirEtherVendorName(); }

bool omDirEtherVendorName::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omDirEtherVendorName&>(other).code_ == code_;
}

bool omDirEtherVendorName::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    code_ = static_cast<const omDirEtherVendorName&>(other).code_;
    return true;
}

bool CEtherVendorTable::Init() {
    dir_ = omDir::NewMap(kBuckets);
    return !dir_.IsNull();
}

bool CEtherVendorTable::Add(uint32_t code, std::string_view name) {
    if (dir_.IsNull()) return false;
    const omDirEtherVendorName key(code);
    omValRef value(omValStringData::New(name));
    if (!value) return false;
    if (dir_->InsertValue(key, value.Get(), true) != 1) return false;
    value.Detach();
    return true;
}

bool CEtherVendorTable::LoadFile(const std::filesystem::path& path) {
    CTextFileReader reader(kReadBufferBytes, 0);
    if (dir_.IsNull() || !reader.Open(path)) return false;
    VendorCodeParser parser(kMaxNameBytes, [this](uint32_t prefix, std::string_view name) {
        // The file writes the prefix bytes in transmission order.
        const std::array<uint8_t, 6> address{static_cast<uint8_t>(prefix >> 16),
                                             static_cast<uint8_t>(prefix >> 8),
                                             static_cast<uint8_t>(prefix)};
        Add(omDirEtherVendorName::CodeOf(address), name);
    });
    // The reader gives every line end as "\n" and 0 at the end of the file.
    for (char c; (c = reader.NextChar()) != 0;) parser.Feed({&c, 1});
    parser.Finish();
    return true;
}

void CEtherVendorTable::LoadFolders(std::span<const std::filesystem::path> folders) {
    for (const std::filesystem::path& folder : folders) LoadFile(folder / kFileName);
}

bool CEtherVendorTable::MakeMacSystemName(std::span<const uint8_t, 6> address,
                                          std::string& out) const {
    const omDirEtherVendorName key(omDirEtherVendorName::CodeOf(address));
    const auto* vendor = static_cast<const omValStringData*>(
        dir_.FindTypedValue(key, &omValStringData::CreateInstance));
    if (vendor) {
        out.assign(vendor->View());
        if (address[0] & 0x01) out += " MC";
        out += '-';
        AppendHex(out, address.subspan<3>());
        return true;
    }
    if (address[0] == 0x33 && address[1] == 0x33) {
        out = "IPv6 Neighbor Discovery-";
        AppendHex(out, address.subspan<2>());
        return true;
    }
    return false;
}
