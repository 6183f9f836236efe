#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One row of a value-to-name table. A row without a name ends the table; a
// default-marker row ends the search and makes the next row's name the name of
// every value not found before it:
//
//   constexpr ValueNameRow kOps[] = {{1, "Request"}, {2, "Reply"},
//                                    kDefaultNameFollows, {0, "Unknown"}, {}};
struct ValueNameRow {
    enum class Kind : uint8_t { Name, DefaultMarker };

    uint32_t value = 0;
    const char* name = nullptr;
    Kind kind = Kind::Name;
};

inline constexpr ValueNameRow kDefaultNameFollows{0, nullptr, ValueNameRow::Kind::DefaultMarker};

// The name of `value`, or none. The table ends at its terminating row or at
// the end of the span, whichever comes first; an empty span names nothing.
std::optional<std::string_view> LookupValueName(std::span<const ValueNameRow> table,
                                                uint32_t value);

// The names of a field's values: a value-name table, or a packed list of
// texts each ended by a zero byte and indexed by the value (0 is the first);
// an empty text ends a packed list. A default-constructed list names nothing.
struct NameList {
    enum class Kind : uint8_t { None, Table, Packed };

    Kind kind = Kind::None;
    std::span<const ValueNameRow> table;
    std::string_view packed;
};

constexpr NameList TableNames(std::span<const ValueNameRow> table) {
    return {NameList::Kind::Table, table, {}};
}

// From a literal such as "off\0on"; its own terminating zero ends the last text.
template <size_t N>
constexpr NameList PackedNames(const char (&texts)[N]) {
    return {NameList::Kind::Packed, {}, std::string_view(texts, N)};
}

// The name of `value` in the list. A name of a single blank gives an empty
// name (the value still counts as named); an empty text or no list gives none.
std::optional<std::string_view> LookupIndexedName(const NameList& list, uint32_t value);
