/*
 * Counts replayed packets into a statistics collector and prints its packet and byte totals as
 * tab-separated rows. RunStats creates the module by name, replays every file into its sink, then
 * closes the collector's last interval and updates totals before WriteRows reads from it.
 * WriteRows binds the columns CountColumns picks to a data source, then walks its rows.
 */
#include "tools/vexa_dump/stats_mode.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/replay_road.h"
#include "shell/capture_engines.h"
#include "stats/stat_column_def.h"
#include "stats/stat_data_src.h"
#include "stats/stat_module.h"
#include "stats/stat_sink.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/escaped_text.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

// The columns written: every counter column of the type that shows whole
// packets or bytes (no rate, no scaling).
std::vector<const StatColumnDef*> CountColumns(const StatTypeEntry& type) {
    std::vector<const StatColumnDef*> columns;
    for (const StatColumnDef& def : StatColumnsOf(type.columnTable)) {
        const bool count =
            def.quantity == StatQuantity::kPackets || def.quantity == StatQuantity::kBytes;
        // A column is kept only if it is numeric, counts packets or bytes, has no shift applied
        // and fits the type's column classes.
        if (!def.IsText() && count && def.shift == 0 && def.FitsClasses(type.columnClasses)) {
            columns.push_back(&def);
        }
    }
    return columns;
}

void WriteLine(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stdout); }

void WriteRows(CStatCollectorBase& collector) {
    const std::vector<const StatColumnDef*> columns = CountColumns(collector.GetStatType());
    std::unique_ptr<CStatDataSrc> source(CreateStatDataSource(collector));
    if (!source) return;
    std::string line = "Entry";
    for (size_t i = 0; i < columns.size(); ++i) {
        StatColumnSetting setting;
        setting.columnId = static_cast<int32_t>(columns[i]->id);
        // Source column i is bound to the i-th kept definition, so the heading names and the cells
        // below them line up by index.
        source->SetColumn(static_cast<int>(i), setting);
        line += '\t';
        line.append(columns[i]->name, columns[i]->nameLength);
    }
    source->SetColumnCount(static_cast<int>(columns.size()));
    // The source is refreshed only after every column and the count are set, and before any row is
    // read.
    source->Refresh();
    WriteLine(line + '\n');
    for (long row = 0; row < source->GetNumRows(); ++row) {
        // A label is a name the traffic taught (a DNS answer, say).
        line.clear();
        AppendEscaped(line, source->GetRowLabel(row));
        for (size_t col = 0; col < columns.size(); ++col) {
            CUGCell cell;
            std::string text;
            // A cell that cannot be read leaves its text empty, so each row still has one tab per
            // column.
            if (source->GetCell(static_cast<int>(col), row, &cell) == kUgSuccess) {
                cell.GetValueText(text);
            }
            line += '\t';
            line += text;
        }
        WriteLine(line + '\n');
    }
    // The source is detached before the unique_ptr deletes it.
    source->Detach();
}

}  // namespace

int RunStats(const DumpOptions& options) {
    CaptureEngines engines(kToolName);
    CStatSink sink;
    CStatModule module(nullptr);
    module.SetSink(&sink);
    // An unknown module name is a usage error, reported before any file is replayed.
    if (!module.Create(options.statsModule)) {
        std::fprintf(stderr, "vexa-dump: no statistics module \"%s\"\n",
                     options.statsModule.c_str());
        return kExitUsage;
    }
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    RecordObserver noObserver;
    const int status = ReplayFiles(road, engines.LinkProtocols(), options.files, sink, noObserver,
                                   [](uint64_t) {});
    CStatCollectorBase& collector = *module.Collector();
    collector.CloseFinalInterval();
    collector.UpdateTotals();
    WriteRows(collector);
    // A failed flush of stdout replaces the replay's status with kExitFileProblem.
    return std::fflush(stdout) == 0 ? status : kExitFileProblem;
}
