#include "decode/protocol_type_filter.h"

#include <strings.h>

#include <algorithm>

#include "decode/decode_library.h"
#include "decode/decode_module.h"
#include "decode/decode_module_manager.h"
#include "decode/protocol_name_list.h"
#include "decode/protocol_type_color.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/val_string_data.h"

void CProtocolTypeFilter::Fill(const omDir& protocols, uint32_t bit) {
    bit_ = bit;
    rows_.clear();
    protocols_ = protocols;
    if (protocols_.IsNull()) return;
    ForEachProtocolEntry(protocols_,
                         [this, bit](std::string_view name, omDirProtocolTypeData& entry) {
                             Row row;
                             row.name = name;
                             row.entry = &entry;
                             const omDecodeDataElem* first = row.First();
                             row.checked = first && (first->FilterMask() & bit) == bit;
                             rows_.push_back(std::move(row));
                         });
    Sort();
}

void CProtocolTypeFilter::Fill(const CDecodeModuleManager& manager, uint32_t bit) {
    Fill(manager.GetProtocolDirectory(), bit);
    for (Row& row : rows_) {
        const CDecodeModuleWrapper* module = manager.Modules().Find(row.name);
        if (!module) continue;
        const CDecodeLibraryWrapper& library = module->Library();
        const omDecodeLibEntry* builtin = library.BuiltinEntry();
        row.decoder =
            builtin && builtin->info && builtin->info->name ? builtin->info->name : library.Name();
        row.version = library.Date();
    }
}

// Names in the order a user reads them: case aside, then as stored.
void CProtocolTypeFilter::Sort() {
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

int CProtocolTypeFilter::FindRow(std::string_view name) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void CProtocolTypeFilter::SetChecked(size_t row, bool checked) {
    if (row < rows_.size()) rows_[row].checked = checked;
}

void CProtocolTypeFilter::SetAll(bool checked) {
    for (Row& row : rows_) row.checked = checked;
}

bool CProtocolTypeFilter::AllChecked() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.checked; });
}

int CProtocolTypeFilter::Commit() const {
    // Bit 0 of a page opened without a filter bit: nothing to set or clear.
    if (bit_ == 0) return 0;
    int changed = 0;
    for (const Row& row : rows_) {
        const omDecodeDataElem* first = row.First();
        if (!first) continue;
        const bool passes = (first->FilterMask() & bit_) == bit_;
        if (passes == row.checked) continue;
        if (row.checked) {
            row.entry->SetFilterBits(bit_);
        } else {
            row.entry->ClearFilterBits(bit_);
        }
        ++changed;
    }
    return changed;
}

omValBaseData* CProtocolTypeFilter::NewUncheckedList() const {
    if (AllChecked()) return nullptr;
    auto* list = static_cast<CProtocolNameList*>(CProtocolNameList::CreateInstance());
    if (!list) return nullptr;
    for (const Row& row : rows_) {
        if (!row.checked && !list->AppendName(row.name)) {
            list->Release();
            return nullptr;
        }
    }
    return list;
}

void CProtocolTypeFilter::SaveChecks(omDir& dir) const {
    omValRef list(NewUncheckedList());
    if (list) {
        dir.SetValue(kUncheckedKey, list.Get());
    } else if (!dir.IsNull()) {
        dir.RemoveValue(kUncheckedKey);
    }
}

bool CProtocolTypeFilter::LoadChecks(const omDir& dir) {
    SetAll(true);
    const omValBaseData* stored = dir.IsNull() ? nullptr : dir.LookupValue(kUncheckedKey);
    if (!stored) return true;
    if (!stored->IsOfType(&CProtocolNameList::CreateInstance)) return false;
    omValBaseListIterator it(*static_cast<const CProtocolNameList*>(stored));
    while (const omValBaseData* value = it.NextValue()) {
        if (!value->IsOfType(&omValStringData::CreateInstance)) continue;
        const int row = FindRow(static_cast<const omValStringData*>(value)->View());
        if (row >= 0) rows_[static_cast<size_t>(row)].checked = false;
    }
    return true;
}

omDir CProtocolTypeFilter::NewColorsDir() const {
    omDir colors;
    for (const Row& row : rows_) {
        const omDecodeDataElem* first = row.First();
        if (!first) continue;
        const omColor text = first->TextColor();
        const omColor back = first->BackColor();
        if (text == kDefaultTextColor && back == kNoBackColor) continue;
        if (colors.IsNull()) {
            colors = omDir::NewMap(kColorsBuckets);
            if (colors.IsNull()) return colors;
        }
        omValRef pair(new omDirProtocolTypeColor(text, back));
        if (pair) colors.SetValue(row.name, pair.Get());
    }
    return colors;
}

int CProtocolTypeFilter::ApplyColors(const omDir& colors) const {
    int changed = 0;
    for (const Row& row : rows_) {
        const omDecodeDataElem* first = row.First();
        if (!first) continue;
        const auto* pair = colors.IsNull()
                               ? nullptr
                               : static_cast<const omDirProtocolTypeColor*>(colors.FindNamedValue(
                                     row.name, &omDirProtocolTypeColor::CreateInstance));
        const omColor text = pair ? pair->TextColor() : kDefaultTextColor;
        const omColor back = pair ? pair->BackColor() : kNoBackColor;
        bool differs = false;
        if (pair || first->TextColor() != text) {
            if (first->TextColor() != text) differs = true;
            row.entry->SetTextColor(text);
        }
        if (pair || first->BackColor() != back) {
            if (first->BackColor() != back) differs = true;
            row.entry->SetBackColor(back);
        }
        if (differs) ++changed;
    }
    return changed;
}
