#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/values/dir_handle.h"
#include "foundation/values/val_base_data.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_sink.h"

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

}  // namespace report_test
