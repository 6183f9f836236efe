// The table of all statistics types: 23 types written out and 84 made of an
// entity kind and a protocol variant. Every record is a compile-time constant;
// the list runs in table order.
#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "stats/stat_collector.h"
#include "stats/stat_type_entry.h"

namespace {

template <class F, StatLayer L, bool G, StatSelector S, StatArrayParams A>
struct TraitsOf {
    using Family = F;
    static constexpr StatLayer kLayer = L;
    static constexpr bool kGroups = G;
    static constexpr StatSelector kSelector = S;
    static constexpr StatArrayParams kArray = A;
};

// Bucket count, initial capacity, growth step.
constexpr StatArrayParams kWide{157, 100, 50};
constexpr StatArrayParams kL2Conn{83, 100, 50};
constexpr StatArrayParams kNic{17, 10, 10};
constexpr StatArrayParams kVlan{53, 20, 10};

constexpr StatLayer L2 = StatLayer::kL2;
constexpr StatLayer L3 = StatLayer::kL3;
constexpr StatSelector kNoProtocol = StatSelector::kNone;

#define VEXA_STAT_TYPE(Name, keyText, titleText, menuText, categoryText, kind, classes, ...) \
    struct Name : __VA_ARGS__ {                                                              \
        static constexpr const char* kKey = keyText;                                         \
        static constexpr const char* kTitle = titleText;                                     \
        static constexpr const char* kMenu = menuText;                                       \
        static constexpr const char* kCategory = categoryText;                               \
        static constexpr uint32_t kKind = kind;                                              \
        static constexpr uint32_t kClasses = classes;                                        \
    }

// Types without a protocol variant.
VEXA_STAT_TYPE(L2AddrStat, "L2AddrStat", "L2 Address Statistics", "LAN Traffic per System", "B",
               0x1, kClassesAddress, TraitsOf<CAddrStatCollector, L2, false, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L2AddrGrpStat, "L2AddrGrpStat", "L2 Address Group Statistics",
               "LAN Group Traffic per System", "B", 0x4, kClassesAddress,
               TraitsOf<CAddrStatCollector, L2, true, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L3AddrStat, "L3AddrStat", "L3 Address Statistics", "Internet Traffic per System",
               "B", 0x2, kClassesAddress,
               TraitsOf<CAddrStatCollector, L3, false, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L3AddrGrpStat, "L3AddrGrpStat", "L3 Address Group Statistics",
               "Internet Group Traffic per System", "B", 0x8, kClassesAddress,
               TraitsOf<CAddrStatCollector, L3, true, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L2GrptoL2GrpStat, "L2GrptoL2GrpStat", "L2 Addr Grp to L2 Addr Grp Statistics",
               "LAN Group Traffic A-->B", "C", 0x4, kClassesPair,
               TraitsOf<CAddrPairStatCollector, L2, true, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L3GrptoL3GrpStat, "L3GrptoL3GrpStat", "L3 Addr Grp to L3 Addr Grp Statistics",
               "Internet Group Traffic A-->B", "C", 0x8, kClassesPair,
               TraitsOf<CAddrPairStatCollector, L3, true, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L2toL2Stat, "L2toL2Stat", "L2 Addr to L2 Addr Statistics", "LAN Traffic A-->B", "C",
               0x1, kClassesPair, TraitsOf<CAddrPairStatCollector, L2, false, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L3toL3Stat, "L3toL3Stat", "L3 Addr to L3 Addr Statistics", "Internet Traffic A-->B",
               "C", 0x2, kClassesPair,
               TraitsOf<CAddrPairStatCollector, L3, false, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L2betwL2Stat, "L2betwL2Stat", "L2 Addr between L2 Addr Statistics",
               "LAN Traffic A<->B", "C", 0x1, kClassesConnection,
               TraitsOf<CConnStatCollector, L2, false, kNoProtocol, kL2Conn>);
VEXA_STAT_TYPE(L3betwL3Stat, "L3betwL3Stat", "L3 Addr between L3 Addr Statistics",
               "Internet Traffic A<->B", "C", 0x2, kClassesConnection,
               TraitsOf<CConnStatCollector, L3, false, kNoProtocol, kWide>);
VEXA_STAT_TYPE(L2GrpbetwL2GrpStat, "L2GrpbetwL2GrpStat",
               "L2 Addr Grp between L2 Addr Grp Statistics", "LAN Group Traffic A<->B", "C", 0x4,
               kClassesConnection, TraitsOf<CConnStatCollector, L2, true, kNoProtocol, kL2Conn>);
VEXA_STAT_TYPE(L3GrpbetwL3GrpStat, "L3GrpbetwL3GrpStat",
               "L3 Addr Grp between L3 Addr Grp Statistics", "Internet Group Traffic A<->B", "C",
               0x8, kClassesConnection, TraitsOf<CConnStatCollector, L3, true, kNoProtocol, kWide>);
VEXA_STAT_TYPE(
    L2BaseProtStat, "L2BaseProtStat", "L2 Protocol Statistics (Basic)", nullptr, "D", 0x10,
    kClassesProtocol,
    TraitsOf<CProtStatCollector, L2, false, StatSelector::kL2Basic, StatArrayParams{23, 20, 20}>);
VEXA_STAT_TYPE(L2DetlProtStat, "L2DetlProtStat", "L2 Protocol Statistics (Detailed)", nullptr, "D",
               0x110, kClassesProtocol,
               TraitsOf<CProtStatCollector, L2, false, StatSelector::kL2Detailed,
                        StatArrayParams{47, 40, 40}>);
VEXA_STAT_TYPE(
    L3BaseProtStat, "L3BaseProtStat", "L3 Protocol Statistics (Basic)", nullptr, "D", 0x20,
    kClassesProtocol,
    TraitsOf<CProtStatCollector, L2, false, StatSelector::kL3Basic, StatArrayParams{47, 40, 40}>);
VEXA_STAT_TYPE(L3DetlProtStat, "L3DetlProtStat", "L3 Protocol Statistics (Detailed)", nullptr, "D",
               0x120, kClassesProtocol,
               TraitsOf<CProtStatCollector, L2, false, StatSelector::kL3Detailed,
                        StatArrayParams{121, 100, 50}>);
VEXA_STAT_TYPE(
    L4BaseProtStat, "L4BaseProtStat", "L4 Protocol Statistics (Basic)", nullptr, "D", 0x40,
    kClassesProtocol,
    TraitsOf<CProtStatCollector, L2, false, StatSelector::kL4Basic, StatArrayParams{47, 40, 40}>);
VEXA_STAT_TYPE(L4DetlProtStat, "L4DetlProtStat", "L4 Protocol Statistics (Detailed)", nullptr, "D",
               0x140, kClassesProtocol,
               TraitsOf<CProtStatCollector, L2, false, StatSelector::kL4Detailed, kWide>);
VEXA_STAT_TYPE(HighBaseProtStat, "HighBaseProtStat", "Higher Protocol Statistics",
               "Traffic per Protocol", "D", 0x80, kClassesProtocol,
               TraitsOf<CProtStatCollector, L2, false, StatSelector::kHighestBasic,
                        StatArrayParams{121, 100, 50}>);
VEXA_STAT_TYPE(HighDetlProtStat, "HighDetlProtStat", "Highest Protocol Statistics (Detailed)",
               "Traffic per Protocol (Detailed)", "D", 0x180, kClassesProtocol,
               TraitsOf<CProtStatCollector, L2, false, StatSelector::kHighestDetailed, kWide>);
VEXA_STAT_TYPE(NICStat, "NICStat", "Network Interface Statistics", "Traffic per Network Card", "A",
               0x8000, kClassesInterface,
               TraitsOf<CPSourceStatCollectorBase, L2, false, kNoProtocol, kNic>);
VEXA_STAT_TYPE(VLANStat, "VLANStat", "VLAN Statistics", "Traffic per VLAN", "B", 0x1, kClassesVlan,
               TraitsOf<CVLanStatCollectorBase, L2, false, kNoProtocol, kVlan>);
VEXA_STAT_TYPE(VLANGrpStat, "VLANGrpStat", "VLAN Group Statistics", "Traffic per VLAN Group", "B",
               0x4, kClassesVlan, TraitsOf<CVLanStatCollectorBase, L2, true, kNoProtocol, kVlan>);

#undef VEXA_STAT_TYPE

// Entity kinds of the types with a protocol variant.
#define VEXA_STAT_ENTITY(Name, FamilyClass, layer, groups, keyPrefix, titlePrefix, menuBasic, \
                         menuDetailed, categoryText, kind, classes)                           \
    struct Name {                                                                             \
        using Family = FamilyClass;                                                           \
        static constexpr StatLayer kLayer = layer;                                            \
        static constexpr bool kGroups = groups;                                               \
        static constexpr StatArrayParams kArray = kWide;                                      \
        static constexpr char kKeyPrefix[] = keyPrefix;                                       \
        static constexpr char kTitlePrefix[] = titlePrefix;                                   \
        static constexpr const char* kMenuBasic = menuBasic;                                  \
        static constexpr const char* kMenuDetailed = menuDetailed;                            \
        static constexpr const char* kCategory = categoryText;                                \
        static constexpr uint32_t kKind = kind;                                               \
        static constexpr uint32_t kClasses = classes;                                         \
    }

VEXA_STAT_ENTITY(L2GrptoL2Grp, CAddrGroupPairProtStatCollector, L2, true, "L2GrptoL2Grp_",
                 "L2 Addr Grp to L2 Addr Grp", "LAN Group Traffic A-->B with Protocol (Basic)",
                 "LAN Group Traffic A-->B with Protocol (Detailed)", "F", 0x4,
                 kClassesPairProtocol);
VEXA_STAT_ENTITY(L3GrptoL3Grp, CAddrGroupPairProtStatCollector, L3, true, "L3GrptoL3Grp_",
                 "L3 Addr Grp to L3 Addr Grp", "Internet Group Traffic A-->B with Protocol (Basic)",
                 "Internet Group Traffic A-->B with Protocol (Detailed)", "F", 0x8,
                 kClassesPairProtocol);
VEXA_STAT_ENTITY(L2AGrp, CAddrProtStatCollector, L2, true, "L2AGrp", "L2 Addr Grp",
                 "LAN Group Traffic per System and Protocol",
                 "LAN Group Traffic per System and Protocol (Detailed)", "E", 0x4,
                 kClassesAddressProtocol);
VEXA_STAT_ENTITY(L3AGrp, CAddrProtStatCollector, L3, true, "L3AGrp", "L3 Addr Grp",
                 "Internet Group Traffic per System and Protocol",
                 "Internet Group Traffic per System and Protocol (Detailed)", "E", 0x8,
                 kClassesAddressProtocol);
VEXA_STAT_ENTITY(L2toL2, CAddrPairProtStatCollector, L2, false, "L2toL2_", "L2 Addr to L2 Addr",
                 "LAN Traffic A-->B with Protocol (Basic)",
                 "LAN Traffic A-->B with Protocol (Detailed)", "F", 0x1, kClassesPairProtocol);
VEXA_STAT_ENTITY(L3toL3, CAddrPairProtStatCollector, L3, false, "L3toL3_", "L3 Addr to L3 Addr",
                 "Internet Traffic A-->B with Protocol (Basic)",
                 "Internet Traffic A-->B with Protocol (Detailed)", "F", 0x2, kClassesPairProtocol);
VEXA_STAT_ENTITY(L2A, CAddrProtStatCollector, L2, false, "L2A", "L2 Addr",
                 "LAN Traffic per System and Protocol",
                 "LAN Traffic per System and Protocol (Detailed)", "E", 0x1,
                 kClassesAddressProtocol);
VEXA_STAT_ENTITY(L3A, CAddrProtStatCollector, L3, false, "L3A", "L3 Addr",
                 "Internet Traffic per System and Protocol",
                 "Internet Traffic per System and Protocol (Detailed)", "E", 0x2,
                 kClassesAddressProtocol);
VEXA_STAT_ENTITY(L2betwL2, CConnProtStatCollector, L2, false, "L2betwL2_",
                 "L2 Addr between L2 Addr", "LAN Traffic A<->B with Protocol (Basic)",
                 "LAN Traffic A<->B with Protocol (Detailed)", "F", 0x1,
                 kClassesConnectionProtocol);
VEXA_STAT_ENTITY(L3betwL3, CConnProtStatCollector, L3, false, "L3betwL3_",
                 "L3 Addr between L3 Addr", "Internet Traffic A<->B with Protocol (Basic)",
                 "Internet Traffic A<->B with Protocol (Detailed)", "F", 0x2,
                 kClassesConnectionProtocol);
VEXA_STAT_ENTITY(L2GrpbetwL2Grp, CGroupConnProtStatCollector, L2, true, "L2GrpbetwL2Grp_",
                 "L2 Addr Grp between L2 Addr Grp", "LAN Group Traffic A<->B with Protocol (Basic)",
                 "LAN Group Traffic A<->B with Protocol (Detailed)", "F", 0x4,
                 kClassesConnectionProtocol);
VEXA_STAT_ENTITY(L3GrpbetwL3Grp, CGroupConnProtStatCollector, L3, true, "L3GrpbetwL3Grp_",
                 "L3 Addr Grp between L3 Addr Grp",
                 "Internet Group Traffic A<->B with Protocol (Basic)",
                 "Internet Group Traffic A<->B with Protocol (Detailed)", "F", 0x8,
                 kClassesConnectionProtocol);
VEXA_STAT_ENTITY(VLan, CVLanStatCollectorBase, L2, false, "VLan", "VLAN",
                 "Traffic per VLAN and Protocol", "Traffic per VLAN and Protocol (Detailed)", "G",
                 0x1, kClassesVlanProtocol);
VEXA_STAT_ENTITY(VLanGrp, CVLanStatCollectorBase, L2, true, "VLanGrp", "VLAN Grp",
                 "Traffic per VLAN Group and Protocol",
                 "Traffic per VLAN Group and Protocol (Detailed)", "G", 0x4, kClassesVlanProtocol);

#undef VEXA_STAT_ENTITY

// Protocol variants. Only the two highest-protocol variants have menu texts
// (the entity's basic and detailed one).
enum class VariantMenu { kNone, kBasic, kDetailed };

#define VEXA_STAT_VARIANT(Name, keySuffix, titleSuffix, menu, kind, selector) \
    struct Name {                                                             \
        static constexpr char kKeySuffix[] = keySuffix;                       \
        static constexpr char kTitleSuffix[] = titleSuffix;                   \
        static constexpr VariantMenu kMenu = menu;                            \
        static constexpr uint32_t kKind = kind;                               \
        static constexpr StatSelector kSelector = selector;                   \
    }

VEXA_STAT_VARIANT(L3B, "L3BProtStat", " L3 Protocol Statistics (Basic)", VariantMenu::kNone, 0x20,
                  StatSelector::kL3Basic);
VEXA_STAT_VARIANT(L3D, "L3DProtStat", " L3 Protocol Statistics (Detailed)", VariantMenu::kNone,
                  0x120, StatSelector::kL3Detailed);
VEXA_STAT_VARIANT(L4B, "L4BProtStat", " L4 Protocol Statistics (Basic)", VariantMenu::kNone, 0x40,
                  StatSelector::kL4Basic);
VEXA_STAT_VARIANT(L4D, "L4DProtStat", " L4 Protocol Statistics (Detailed)", VariantMenu::kNone,
                  0x140, StatSelector::kL4Detailed);
VEXA_STAT_VARIANT(HiB, "HiBProtStat", " Higher Protocol Statistics", VariantMenu::kBasic, 0x80,
                  StatSelector::kHighestBasic);
VEXA_STAT_VARIANT(HiD, "HiDProtStat", " Highest Protocol Statistics (Detailed)",
                  VariantMenu::kDetailed, 0x180, StatSelector::kHighestDetailed);

#undef VEXA_STAT_VARIANT

template <size_t A, size_t B>
constexpr std::array<char, A + B - 1> JoinText(const char (&a)[A], const char (&b)[B]) {
    std::array<char, A + B - 1> out{};
    for (size_t i = 0; i + 1 < A; ++i) out[i] = a[i];
    for (size_t i = 0; i < B; ++i) out[A - 1 + i] = b[i];
    return out;
}

template <class E, class V>
struct VariantTraits {
    using Family = typename E::Family;
    static constexpr StatLayer kLayer = E::kLayer;
    static constexpr bool kGroups = E::kGroups;
    static constexpr StatSelector kSelector = V::kSelector;
    static constexpr StatArrayParams kArray = E::kArray;

    static constexpr auto kKeyText = JoinText(E::kKeyPrefix, V::kKeySuffix);
    static constexpr auto kTitleText = JoinText(E::kTitlePrefix, V::kTitleSuffix);
    static constexpr const char* kKey = kKeyText.data();
    static constexpr const char* kTitle = kTitleText.data();
    static constexpr const char* kMenu = V::kMenu == VariantMenu::kBasic      ? E::kMenuBasic
                                         : V::kMenu == VariantMenu::kDetailed ? E::kMenuDetailed
                                                                              : nullptr;
    static constexpr const char* kCategory = E::kCategory;
    static constexpr uint32_t kKind = E::kKind | V::kKind;
    static constexpr uint32_t kClasses = E::kClasses;
};

template <class... T>
struct TypeList {};

template <class... S>
constexpr std::array<const StatTypeEntry*, sizeof...(S)> RecordsOf(TypeList<S...>) {
    return {&kStatTypeOf<S>...};
}

template <class E, class... V>
constexpr std::array<const StatTypeEntry*, sizeof...(V)> VariantRecordsOf(TypeList<V...>) {
    return {&kStatTypeOf<VariantTraits<E, V>>...};
}

template <class... E, class... V>
constexpr auto AllVariantRecords(TypeList<E...>, TypeList<V...> variants) {
    std::array<const StatTypeEntry*, sizeof...(E) * sizeof...(V)> out{};
    size_t i = 0;
    for (const auto& rows : {VariantRecordsOf<E>(variants)...}) {
        for (const StatTypeEntry* row : rows) out[i++] = row;
    }
    return out;
}

template <class T, size_t A, size_t B>
constexpr std::array<T, A + B> Concat(const std::array<T, A>& a, const std::array<T, B>& b) {
    std::array<T, A + B> out{};
    for (size_t i = 0; i < A; ++i) out[i] = a[i];
    for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
    return out;
}

constexpr auto kStatTypes = Concat(
    RecordsOf(TypeList<L2AddrStat, L2AddrGrpStat, L3AddrStat, L3AddrGrpStat, L2GrptoL2GrpStat,
                       L3GrptoL3GrpStat, L2toL2Stat, L3toL3Stat, L2betwL2Stat, L3betwL3Stat,
                       L2GrpbetwL2GrpStat, L3GrpbetwL3GrpStat, L2BaseProtStat, L2DetlProtStat,
                       L3BaseProtStat, L3DetlProtStat, L4BaseProtStat, L4DetlProtStat,
                       HighBaseProtStat, HighDetlProtStat, NICStat, VLANStat, VLANGrpStat>{}),
    AllVariantRecords(TypeList<L2GrptoL2Grp, L3GrptoL3Grp, L2AGrp, L3AGrp, L2toL2, L3toL3, L2A, L3A,
                               L2betwL2, L3betwL3, L2GrpbetwL2Grp, L3GrpbetwL3Grp, VLan, VLanGrp>{},
                      TypeList<L3B, L3D, L4B, L4D, HiB, HiD>{}));

static_assert(kStatTypes.size() == 107);

}  // namespace

std::span<const StatTypeEntry* const> StatTypeList() { return kStatTypes; }

const StatTypeEntry* FindStatType(const char* key) {
    if (!key) return nullptr;
    // Built once, by the first lookup of any key; only read afterwards.
    static const std::unordered_map<std::string_view, const StatTypeEntry*> map = [] {
        std::unordered_map<std::string_view, const StatTypeEntry*> m(97);
        for (const StatTypeEntry* type : kStatTypes) m.emplace(type->key, type);
        return m;
    }();
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

CStatCollectorBase* CreateStatCollector(const char* key) {
    const StatTypeEntry* type = FindStatType(key);
    return type ? type->factory() : nullptr;
}
