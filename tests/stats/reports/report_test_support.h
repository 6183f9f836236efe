#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>

#include "foundation/values/dir_handle.h"
#include "foundation/values/val_base_data.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_sink.h"
#include "tests/plain_user.h"

namespace report_test {

// Adds report columns to a module's section, after the columns it holds.
inline void AddColumns(omDir& module,
                       std::initializer_list<omDirReportColumnEntry::Fields> columns) {
    omDir cols = module.GetOrCreateSubDir(kStatColumnsKey);
    int32_t index = 0;
    while (cols.LookupIndexedValue(index)) ++index;
    for (const omDirReportColumnEntry::Fields& fields : columns) {
        omRef<omDirReportColumnEntry> entry(new omDirReportColumnEntry(fields));
        cols.InsertIndexedValue(index++, entry.Get());
    }
}

// Gives `path` (not what a link names) to the plain user when the test runs
// as root: what another user planted in a folder of hers.
inline void GiveToPlainUser(const std::filesystem::path& path) {
    const PlainUser user;
    if (user.WhyNot().empty()) {
        ASSERT_EQ(::lchown(path.c_str(), user.Uid(), user.Gid()), 0);
    }
}

}  // namespace report_test
