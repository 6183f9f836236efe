// Reads arbitrary bytes as a "Vendor.Codes" file into the vendor table. Every
// name the parser hands on must be UTF-8 (names are shown as they are), and
// every prefix it hands on must then name a MAC address of that prefix.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "addressdb/ether_vendor_table.h"
#include "addressdb/vendor_code_parser.h"
#include "foundation/values/utf8.h"
#include "tools/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CEtherVendorTable table;
    if (!table.Init()) std::abort();
    table.LoadFile(fuzz::InputFolder::Shared().Write(CEtherVendorTable::kFileName, {data, size}));

    // The file reader ends the text at its first zero byte.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::vector<uint32_t> prefixes;
    VendorCodeParser parser(CEtherVendorTable::kMaxNameBytes,
                            [&](uint32_t prefix, std::string_view name) {
                                if (!IsUtf8(name)) std::abort();
                                prefixes.push_back(prefix);
                            });
    parser.Feed(text);
    parser.Finish();

    std::string name;
    for (uint32_t prefix : prefixes) {
        // The prefix in transmission order, then any station bytes.
        const auto byte = [prefix](int shift) { return static_cast<uint8_t>(prefix >> shift); };
        const std::array<uint8_t, 6> address{byte(16), byte(8), byte(0), 1, 2, 3};
        if (!table.MakeMacSystemName(address, name)) std::abort();
    }
    return 0;
}
