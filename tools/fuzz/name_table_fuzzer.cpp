// Reads arbitrary bytes as a number-to-name file ("tcp.ports", "udp.ports",
// "ipx.sockets") into a protocol map. Every row kept has a name of one word and
// a description of one line, both within the reader's token length; reading
// the file again re-initialises the same descriptors with the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "decode/decode_data_elem_map.h"
#include "foundation/values/text_file_reader.h"
#include "tools/fuzz/fuzz_input_file.h"

namespace {

using Rows = std::map<omUINT, std::pair<const omDecodeDataElem*, std::string>>;

Rows Check(omDecodeDataElemMap& map) {
    Rows rows;
    map.ForEach([&](omUINT key, omDecodeDataElem& d) {
        if (!d.name || !d.description) std::abort();
        const std::string_view name(d.name);
        const std::string_view description(d.description);
        if (name.empty() || name.size() > CTextFileReader::kMaxTokenLength ||
            name.find_first_of(" \t\r\n") != std::string_view::npos) {
            std::abort();
        }
        if (description.empty() || description.size() > CTextFileReader::kMaxTokenLength ||
            description.find_first_of("\t\r\n") != std::string_view::npos) {
            std::abort();
        }
        rows[key] = {&d, std::string(name) + '\0' + std::string(description)};
    });
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::InputFolder::Shared().Write("tcp.ports", {data, size});
    omDecodeDataElemMap map(271);
    if (!omDecodeDataElemMap::LoadTextTable(path, map)) std::abort();
    const Rows first = Check(map);
    if (!omDecodeDataElemMap::LoadTextTable(path, map)) std::abort();
    if (Check(map) != first || map.Size() != first.size()) std::abort();
    return 0;
}
