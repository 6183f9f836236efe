#include "decode/value_name_table.h"

namespace {

std::optional<std::string_view> PackedName(std::string_view texts, uint32_t index) {
    for (uint32_t i = 0;; ++i) {
        const size_t end = texts.find('\0');
        const std::string_view text = texts.substr(0, end);
        if (text.empty()) return std::nullopt;
        if (i == index) return text;
        if (end == std::string_view::npos) return std::nullopt;
        texts.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::string_view> LookupValueName(std::span<const ValueNameRow> table,
                                                uint32_t value) {
    for (size_t i = 0; i < table.size(); ++i) {
        const ValueNameRow& row = table[i];
        if (row.kind == ValueNameRow::Kind::DefaultMarker) {
            if (i + 1 < table.size() && table[i + 1].name) return table[i + 1].name;
            return std::nullopt;
        }
        if (!row.name) return std::nullopt;
        if (row.value == value) return row.name;
    }
    return std::nullopt;
}

std::optional<std::string_view> LookupIndexedName(const NameList& list, uint32_t value) {
    std::optional<std::string_view> name;
    switch (list.kind) {
        case NameList::Kind::None:
            return std::nullopt;
        case NameList::Kind::Table:
            name = LookupValueName(list.table, value);
            break;
        case NameList::Kind::Packed:
            name = PackedName(list.packed, value);
            break;
    }
    if (!name || name->empty()) return std::nullopt;
    if (*name == " ") return std::string_view();
    return name;
}
