#pragma once

#include <cstdint>
#include <span>

class CStatCollectorBase;

// What a statistics type counts (the module chooser filters by these bits).
enum StatKindFlag : uint32_t {
    kStatKindL2Address = 0x1,  // also the per-VLAN types
    kStatKindL3Address = 0x2,
    kStatKindL2Group = 0x4,  // also the per-VLAN-group types
    kStatKindL3Group = 0x8,
    kStatKindL2Protocol = 0x10,
    kStatKindL3Protocol = 0x20,
    kStatKindL4Protocol = 0x40,
    kStatKindHighProtocol = 0x80,
    kStatKindDetailed = 0x100,
    kStatKindInterface = 0x8000,
};

// Column classes: which grid columns fit a type (the same bits stand in the
// flags of every column definition).
enum StatColumnClass : uint32_t {
    kColumnTwoDirections = 0x200,  // Sent, Rec. and Total
    kColumnAddress = 0x400,        // the row's (source) address
    kColumnProtocol = 0x800,       // the row's protocol
    kColumnOneDirection = 0x1000,  // counters without direction
    kColumnAddressProtocol = 0x2000,
    kColumnSecondAddress = 0x4000,  // destination, address B
    kColumnInterface = 0x8000,
    kColumnAddressA = 0x20000,
    kColumnPairProtocol = 0x40000,
    kColumnVlan = 0x80000,
};

// The column-class sets in use.
inline constexpr uint32_t kClassesAddress = 0x600;
inline constexpr uint32_t kClassesPair = 0x5400;
inline constexpr uint32_t kClassesPairProtocol = 0x45400;
inline constexpr uint32_t kClassesAddressProtocol = 0x2600;
inline constexpr uint32_t kClassesConnection = 0x24200;
inline constexpr uint32_t kClassesConnectionProtocol = 0x64200;
inline constexpr uint32_t kClassesProtocol = 0x1800;
inline constexpr uint32_t kClassesInterface = 0x9000;
inline constexpr uint32_t kClassesVlan = 0x81000;
inline constexpr uint32_t kClassesVlanProtocol = 0x83000;

// Which of the two column tables a type uses; the tables themselves belong to
// the data sources.
enum class StatColumnTable : uint8_t { kDuplex, kNonDuplex };
inline constexpr uint32_t kDuplexColumnCount = 87;
inline constexpr uint32_t kNonDuplexColumnCount = 33;

using StatCollectorFactory = CStatCollectorBase* (*)();

// The application's registry switch that turns easy mode on (default on).
inline constexpr const char kEasyStatsSetting[] = "EasyStats";
inline constexpr bool kEasyStatsDefault = true;

// One constant record per statistics type.
struct StatTypeEntry {
    const char* title;     // long name
    const char* menuText;  // short name for easy mode; null for types easy mode hides
    const char* key;       // unique identifier, stored in settings
    const char* category;  // "A" to "G"
    StatCollectorFactory factory;
    StatColumnTable columnTable;
    uint32_t columnCount;
    uint32_t columnClasses;
    uint32_t kindFlags;

    // The menu text in easy mode when the type has one, else the title.
    const char* GetDisplayName(bool easyMode) const {
        return easyMode && menuText ? menuText : title;
    }
    bool ShownInEasyMode() const { return menuText != nullptr; }
};

// The record of a key (exact, case-sensitive), or null for a null key or a key
// that no type has.
const StatTypeEntry* FindStatType(const char* key);
// A new empty collector of the key's type (owned by the caller), or null.
CStatCollectorBase* CreateStatCollector(const char* key);
// Every type, in the order of the type list.
std::span<const StatTypeEntry* const> StatTypeList();
