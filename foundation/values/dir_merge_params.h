#pragma once

#include <cstdint>

class omValBaseData;

// Flag bits of a merge, applied to values with the value flags and to
// sub-directories with the sub-directory flags.
enum omMergeFlag : uint32_t {
    kMergeAddIfNotDefault = 0x01,   // add what the target lacks unless the item is a default
    kMergeAddAlways = 0x02,         // add what the target lacks
    kMergeReplaceDefault = 0x04,    // replace a target item that is a default
    kMergeReplaceAlways = 0x08,     // replace a target item
    kMergeReplaceByDefault = 0x10,  // let a default item replace (with 0x04 or 0x08)
    kMergeDropTarget = 0x20,        // drop the target's item before merging
    kMergeMarkPersistent = 0x80,    // read by the keys of other subsystems
};

// Keys whose Merge needs more than the flags (the address keys) get it from a
// derived parameter block.
struct omDirMergeParams {
    explicit omDirMergeParams(uint32_t flags) : valueFlags(flags), subDirFlags(flags) {}
    virtual ~omDirMergeParams() = default;

    uint32_t valueFlags;
    uint32_t subDirFlags;
    bool created = false;  // the target directory was just made (no lookups needed)
    omValBaseData* existingValue = nullptr;  // lent: the target entry's value
    omValBaseData* incomingValue = nullptr;  // one reference, for the key's Merge
};
