#pragma once

#include <cstdint>

#include "addressdb/address_info.h"
#include "foundation/values/dir_merge_params.h"

// The merge flags of the address database.
enum omAddrMergeFlag : uint32_t {
    kAddrMergeAdd = kMergeAddIfNotDefault,        // add entries whose key is missing
    kAddrMergeOverwrite = kMergeReplaceAlways,    // update entries whose key exists
    kAddrMergePersistent = kMergeMarkPersistent,  // flag every merged entry persistent
};

// What an address key's Merge needs besides the flags: the database that
// answers for the groups.
struct omAddrMergeParams : omDirMergeParams {
    omAddrMergeParams(uint32_t flags, IF_AddrGroupFinder& groupFinder)
        : omDirMergeParams(flags), groups(groupFinder) {}

    IF_AddrGroupFinder& groups;
};
