#pragma once

// Builds stored-form bytes front to back for tests that craft streams by hand.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace ber {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Len(size_t n) {
    if (n < 0x80) return {static_cast<uint8_t>(n)};
    Bytes octets;
    for (size_t rest = n; rest; rest >>= 8) octets.insert(octets.begin(), uint8_t(rest));
    octets.insert(octets.begin(), static_cast<uint8_t>(0x80 | octets.size()));
    return octets;
}

inline Bytes Tlv(uint8_t tag, const Bytes& contents) {
    return Cat({{tag}, Len(contents.size()), contents});
}

inline Bytes Int(int32_t v) {
    Bytes octets;
    int n = 1;
    while (n < 4 && !(v >= -(int64_t{1} << (8 * n - 1)) && v < (int64_t{1} << (8 * n - 1)))) ++n;
    for (int i = n - 1; i >= 0; --i) octets.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return Tlv(0x02, octets);
}

inline Bytes Str(std::string_view s) { return Tlv(0x04, Bytes(s.begin(), s.end())); }

// An identifier under 1.3.6.1.4.1.32473 with up to two arcs of 0-127 below it.
inline Bytes VendorOid(std::initializer_list<uint8_t> below) {
    Bytes contents{0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59};
    contents.insert(contents.end(), below);
    return Tlv(0x06, contents);
}

// A reference: index, the size of what follows, then the object's TLV (or nothing).
inline Bytes Ref(int32_t index, const Bytes& object = {}) {
    if (index == 0) return Int(0);
    return Cat({Int(index), Len(object.size()), object});
}

inline Bytes Entry(const Bytes& key, const Bytes& value, const Bytes& sub) {
    return Cat({key, value, sub});
}

inline Bytes ListDir(std::initializer_list<Bytes> entries) { return Tlv(0x61, Cat(entries)); }

inline Bytes MapDir(int32_t buckets, std::initializer_list<Bytes> entries) {
    const Bytes body = Cat(entries);
    return Tlv(0x62, Cat({Int(buckets), Len(body.size()), body}));
}

// Type identifiers of the library (arcs below the vendor arc).
inline const Bytes kBasicDir = VendorOid({1, 1});
inline const Bytes kListDir = VendorOid({1, 2});
inline const Bytes kMapDir = VendorOid({1, 3});
inline const Bytes kBool = VendorOid({4, 1});
inline const Bytes kInt = VendorOid({4, 2});
inline const Bytes kStr = VendorOid({4, 4});
inline const Bytes kNull = VendorOid({4, 5});
inline const Bytes kOid = VendorOid({4, 6});
inline const Bytes kDefaultFormat = VendorOid({2, 2});

// Format identifier, type table, object table.
inline Bytes Header(std::initializer_list<Bytes> types, std::initializer_list<int32_t> objects,
                    const Bytes& format = kDefaultFormat) {
    Bytes out = Cat({format, Int(static_cast<int32_t>(types.size()))});
    for (const Bytes& t : types) out = Cat({out, t});
    out = Cat({out, Int(static_cast<int32_t>(objects.size()))});
    for (int32_t t : objects) out = Cat({out, Int(t)});
    return out;
}

inline Bytes File(const Bytes& header, const Bytes& rootRef) {
    return Cat({header, kBasicDir, Len(rootRef.size()), rootRef});
}

}  // namespace ber
