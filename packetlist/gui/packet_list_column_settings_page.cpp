/*
 * Backs the packet-list column page with the global packet-list column table: each value-list item
 * and each grid row keeps the index of its table row as its key. OnInitPage offers the table rows,
 * then loads the saved "cols" list into the grid; SaveToDir turns the grid keys back into column
 * ids and hands them to StorePacketListColumns with the settings root. Apply, OK and Reset go
 * through the same directory calls.
 */
#include "packetlist/gui/packet_list_column_settings_page.h"

#include <wx/listctrl.h>

#include <vector>

#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_iterators.h"
#include "packetlist/packet_list_column_entry.h"
#include "packetlist/packet_list_column_settings.h"
#include "packetlist/packet_list_columns.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kStrTitle = 244;
constexpr uint32_t kStrDescription = 245;

// The caller supplies a valid table index; the key is that index, not the column id.
CColumnSettingsGrid::Row RowOfColumn(int tableRow) {
    const PacketListColumnInfo& column = PacketListColumnTable()[static_cast<size_t>(tableRow)];
    return {std::string(column.longName), tableRow};
}

}  // namespace

std::string CDlgPListColSettings::GetTitle() const { return std::string(LoadResString(kStrTitle)); }

std::string CDlgPListColSettings::GetDescription() const {
    return std::string(LoadResString(kStrDescription));
}

omDir* CDlgPListColSettings::SettingsRoot() const {
    // A root set by the owner takes precedence; otherwise the application's settings tree is used,
    // or null when there is no UI context.
    if (root_) return root_;
    omUiAppContext* context = GetUiAppContext();
    return context ? context->GetSettingsTree() : nullptr;
}

CColumnSettingsGrid::Row CDlgPListColSettings::RowForItem(long item) const {
    // The item data is the table index that OnInitPage stored with AppendValue.
    return RowOfColumn(static_cast<int>(GetValueList()->GetItemData(item)));
}

void CDlgPListColSettings::OnInitPage() {
    CDlgColumnSettingsBase::OnInitPage();
    // Rows flagged kPListColNotOffered stay out of the value list, but LoadFromDir can still show
    // them when the saved list holds them.
    const auto table = PacketListColumnTable();
    for (size_t row = 0; row < table.size(); ++row) {
        if (table[row].flags & kPListColNotOffered) continue;
        AppendValue(std::string(table[row].longName), static_cast<intptr_t>(row));
    }
    // Sized again after filling, because the base autosized a list that was still empty.
    if (GetValueList()) GetValueList()->SetColumnWidth(0, wxLIST_AUTOSIZE);
    LoadFromDir(SettingsDir(), 0);
}

void CDlgPListColSettings::LoadFromDir(const omDir& dir, int) {
    CColumnSettingsGrid* grid = GetGrid();
    if (!grid) return;
    grid->RemoveAllRows();
    omDir cols = dir.GetSubDir(kPListColsListKey);
    auto values = cols.NewValueIterator();
    if (!values) return;
    // Only entries that are taken count toward kMaxPacketListColumns; values of other types and
    // ids that are not in the table are skipped without using a place.
    for (int taken = 0; taken < kMaxPacketListColumns;) {
        omValBaseData* value = values->Next();
        if (!value) break;
        // The check on the entry type comes before the static_cast below, which depends on it.
        if (!value->IsOfType(&omDirPListColumnEntry::CreateInstance)) continue;
        const int tableRow =
            PacketListColumnIndex(static_cast<const omDirPListColumnEntry&>(*value).ColumnId());
        if (tableRow < 0) continue;
        const CColumnSettingsGrid::Row row = RowOfColumn(tableRow);
        grid->InsertRow(grid->RowCount(), row.text, row.key);
        ++taken;
    }
}

bool CDlgPListColSettings::Validate(bool ok) {
    // Only an OK with an empty grid is refused; Cancel, Apply and a page without a grid pass.
    if (!ok || !GetGrid() || GetGrid()->RowCount() > 0) return true;
    omSettingsManager* manager = GetSettingsDialog();
    if (manager && manager->GetView()) manager->GetView()->ShowMessage(kMsgChooseAColumn);
    return false;
}

void CDlgPListColSettings::SaveToDir(omDir& dir, int) {
    CColumnSettingsGrid* grid = GetGrid();
    // An empty grid writes nothing, so the stored columns stay as they were.
    if (!grid || grid->RowCount() == 0) return;
    std::vector<uint32_t> ids;
    ids.reserve(static_cast<size_t>(grid->RowCount()));
    for (int row = 0; row < grid->RowCount(); ++row) {
        // Each key is a table index, which is mapped back to the column id that gets stored.
        const auto tableRow = static_cast<size_t>(grid->RowAt(row).key);
        ids.push_back(PacketListColumnTable()[tableRow].id);
    }
    omDir* root = SettingsRoot();
    // Without a settings root, an empty directory goes in its place for the root's list.
    omDir none;
    StorePacketListColumns(dir, root ? *root : none, ids.data(), static_cast<int>(ids.size()));
}

bool CDlgPListColSettings::ApplyChanges() {
    // Apply with no column chosen reports that nothing was applied and saves nothing.
    if (!GetGrid() || GetGrid()->RowCount() == 0) return false;
    SaveToDir(SettingsDir(), 0);
    return true;
}

void CDlgPListColSettings::ResetSettings() {
    CDlgColumnSettingsBase::ResetSettings();
    omDir* root = SettingsRoot();
    // The defaults are written into the page's directory and the root; the grid is refilled from
    // them only when LoadFromDir runs next.
    FillDefaultPacketListColumns(SettingsDir(), root ? *root : omDir());
}
