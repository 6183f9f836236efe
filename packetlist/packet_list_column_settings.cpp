/*
 * Keeps the columns of packet lists in settings directories. ViewPacketListColumns finds or makes
 * a view's "cols" list. ResolvePacketListColumns first makes the view's and sink's lists equal,
 * then reads the layout with stored widths. StorePacketListColumns writes a new choice into a
 * "plcols" directory and into the root's list, which new windows start from. Whenever a list
 * yields no usable entry, the defaults are written again.
 */
#include "packetlist/packet_list_column_settings.h"

#include "foundation/ui/column_widths.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/val_base_data.h"
#include "packetlist/packet_list_column_entry.h"

namespace {

// Stores an entry for each id at positions 0, 1, ... of the list.
bool InsertEntries(omDir& list, const uint32_t* ids, int count) {
    for (int i = 0; i < count; ++i) {
        // Each entry goes to the index of its place in ids, so an id the table lacks leaves its
        // index unused.
        omDirPListColumnEntry* entry = omDirPListColumnEntry::ForColumn(ids[i]);
        if (!entry) continue;
        const bool stored = list.InsertIndexedValue(i, entry);
        // This function's reference from ForColumn is released whether or not the insert
        // succeeded.
        entry->Release();
        if (!stored) return false;
    }
    return true;
}

// The usable entries of a list in list order, at most 25.
PacketListColumnLayout TakeColumns(const omDir& list, const omDir& root) {
    PacketListColumnLayout layout;
    omDir walked = list;
    auto values = walked.NewValueIterator();
    if (!values) return layout;
    const omDir widths = root.GetSubDir(kColumnWidthDirName).GetSubDir(kPListWidthGridName);
    while (layout.count < kMaxPacketListColumns) {
        omValBaseData* value = values->Next();
        if (!value) break;
        if (!value->IsOfType(&omDirPListColumnEntry::CreateInstance)) continue;
        const auto& entry = static_cast<const omDirPListColumnEntry&>(*value);
        if (!FindPacketListColumn(entry.ColumnId())) continue;
        // Widths are looked up by column id, with -1 meaning none stored; the entry's default
        // width is then used. With a null root, as HasUsableEntry passes, every entry takes its
        // default.
        const int stored =
            widths ? widths.GetIndexedInt(static_cast<int32_t>(entry.ColumnId()), -1) : -1;
        layout.ids[layout.count] = entry.ColumnId();
        layout.widthStored[layout.count] = stored >= 0;
        layout.widths[layout.count] = stored >= 0 ? stored : static_cast<int>(entry.DefaultWidth());
        ++layout.count;
    }
    return layout;
}

// Only counts usable entries; widths do not matter here, so an empty root is passed.
bool HasUsableEntry(const omDir& list) { return TakeColumns(list, omDir()).count > 0; }

}  // namespace

bool ReplacePacketListColumns(omDir& list, const omDir& other) {
    // A null list, or a list that is the other one itself, counts as done. Without the identity
    // check, RemoveAll would empty the source before copying it.
    if (!list || list.Get() == other.Get()) return true;
    list->RemoveAll();
    return list.CopyDeep(other);
}

bool FillDefaultPacketListColumns(omDir& plcols, const omDir& root) {
    // Removed first so the new list starts empty rather than adding to the old entries.
    plcols.RemoveSubDir(kPListColsListKey);
    omDir cols = plcols.GetOrCreateSubDir(kPListColsListKey);
    if (!cols) return false;
    const omDir initial = root.GetSubDir(kPListColsKey);
    // The root's list is copied only when it has at least one usable entry; otherwise the built-in
    // defaults are inserted.
    if (HasUsableEntry(initial)) return cols.CopyDeep(initial);
    return InsertEntries(cols, kDefaultPacketListColumns,
                         static_cast<int>(std::size(kDefaultPacketListColumns)));
}

omDir ViewPacketListColumns(omDir& viewSettings, const omDir& root) {
    omDir plcols;
    if (viewSettings.FindSubDir(kPListColsKey, plcols)) {
        omDir cols;
        // An existing "cols" list is returned as it is, even when it holds no usable entry;
        // ResolvePacketListColumns deals with that case.
        if (plcols.FindSubDir(kPListColsListKey, cols)) return cols;
    } else {
        plcols = viewSettings.GetOrCreateSubDir(kPListColsKey);
        if (!plcols) return {};
    }
    // Reached with a "plcols" directory that was just made or that lacks a "cols" list.
    if (!FillDefaultPacketListColumns(plcols, root)) return {};
    return plcols.GetSubDir(kPListColsListKey);
}

omDir SinkPacketListColumns(const omDir& sinkSettings) {
    return sinkSettings.GetSubDir(kPListColsKey).GetSubDir(kPListColsListKey);
}

int StoredPacketListColumnWidth(const omDir& root, uint32_t id, int fallback) {
    const omDir widths = root.GetSubDir(kColumnWidthDirName).GetSubDir(kPListWidthGridName);
    return widths.GetIndexedInt(static_cast<int32_t>(id), fallback);
}

PacketListColumnLayout ResolvePacketListColumns(omDir& viewSettings, omDir sinkSettings,
                                                const omDir& root, bool sinkFirst) {
    omDir view = ViewPacketListColumns(viewSettings, root);
    if (!view) return {};
    omDir sink = SinkPacketListColumns(sinkSettings);
    if (sink) {
        if (sinkFirst) {
            // The result of the copy is not checked; the layout is read from the view's list
            // either way.
            ReplacePacketListColumns(view, sink);
        } else {
            ReplacePacketListColumns(sink, view);
        }
    }
    PacketListColumnLayout layout = TakeColumns(view, root);
    // No usable entry: the view's list is filled with the defaults again and copied into the
    // sink's, so the two stay equal.
    if (layout.count == 0) {
        omDir plcols = viewSettings.GetSubDir(kPListColsKey);
        if (FillDefaultPacketListColumns(plcols, root)) {
            view = plcols.GetSubDir(kPListColsListKey);
            if (sink) ReplacePacketListColumns(sink, view);
            layout = TakeColumns(view, root);
        }
    }
    return layout;
}

bool StorePacketListColumns(omDir& plcols, omDir& root, const uint32_t* ids, int count) {
    plcols.RemoveSubDir(kPListColsListKey);
    omDir cols = plcols.GetOrCreateSubDir(kPListColsListKey);
    if (!cols || !InsertEntries(cols, ids, count)) return false;
    // The root's list is replaced, not merged, so new windows start with exactly this choice.
    root.RemoveSubDir(kPListColsKey);
    omDir initial = root.GetOrCreateSubDir(kPListColsKey);
    return initial && initial.CopyDeep(cols);
}
