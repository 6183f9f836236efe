#include "stats/stat_module_chooser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "resources/string_table.h"

namespace {

// Strings of the filter lists' items, ";" between items.
constexpr uint32_t kFilterStrings[CStatModuleDisplayFilter::kListCount] = {277, 278, 279};

constexpr uint32_t kProtocolKinds = 0x1F0;

}  // namespace

std::string StatModuleItemText(const StatTypeEntry& type, bool easyMode) {
    std::string text = type.category ? type.category : "";
    text += ")  ";
    text += type.GetDisplayName(easyMode);
    return text;
}

bool StatTypePassesMasks(const StatTypeEntry& type, const StatKindMasks& masks) {
    if (type.kindFlags & masks.exclude) return false;
    return masks.require == 0 || (type.kindFlags & masks.require) != 0;
}

std::vector<std::string> CStatModuleDisplayFilter::Items(List list) {
    std::vector<std::string> items;
    std::string_view text = LoadResString(kFilterStrings[list]);
    while (!text.empty()) {
        const size_t end = text.find(';');
        items.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return items;
}

bool CStatModuleDisplayFilter::Select(List list, int index) {
    if (index < 0 || index >= static_cast<int>(Items(list).size())) return false;
    selection_[list] = index;
    return true;
}

void CStatModuleDisplayFilter::LoadSelection(const omDir& dir) {
    for (int list = 0; list < kListCount; ++list) {
        Select(static_cast<List>(list), dir.GetInt(kKeys[list], 0));
    }
}

void CStatModuleDisplayFilter::SaveSelection(omDir& dir) const {
    for (int list = 0; list < kListCount; ++list) {
        // A value of another type under the key would refuse the INT.
        if (!dir.SetInt(kKeys[list], selection_[list])) {
            dir.RemoveValue(kKeys[list]);
            dir.SetInt(kKeys[list], selection_[list]);
        }
    }
}

void CStatModuleDisplayFilter::RemoveSettings(omDir& dir) {
    for (const char* key : kKeys) dir.RemoveValue(key);
}

StatKindMasks CStatModuleDisplayFilter::GetMasks() const {
    StatKindMasks m;
    if (selection_[kProtocol] == 1) m.require |= kProtocolKinds;
    if (selection_[kProtocol] == 2) m.exclude |= kProtocolKinds;
    const int group = selection_[kGroup];
    switch (selection_[kAddress]) {
        case 0:
            if (group == 0) m.exclude |= 0xC;
            if (group == 2) m.exclude |= 0x3;
            break;
        case 1:
            m.exclude |= 0xF;
            break;
        case 2:
            m.exclude |= 0xA;
            if (group == 0) m.exclude |= 0x4, m.require |= 0x1;
            if (group == 1) m.require |= 0x5;
            if (group == 2) m.exclude |= 0x1, m.require |= 0x4;
            break;
        case 3:
            m.exclude |= 0x5;
            if (group == 0) m.exclude |= 0x8, m.require |= 0x2;
            if (group == 1) m.require |= 0xA;
            if (group == 2) m.exclude |= 0x2, m.require |= 0x8;
            break;
        default:
            break;
    }
    return m;
}

bool CStatModuleComboBox::Fill(const StatKindMasks& masks, bool force, bool easyMode) {
    const StatTypeEntry* current = GetSelectedType();
    const std::string currentText = current ? items_[static_cast<size_t>(selected_)].text : "";
    if (!filled_ || easyMode != easyMode_ || force) {
        easyMode_ = easyMode;
        filled_ = true;
        items_.clear();
        selected_ = -1;
    }
    if (!items_.empty()) return false;
    for (const StatTypeEntry* type : StatTypeList()) {
        if (easyMode_ && !type->ShownInEasyMode()) continue;
        std::string text = StatModuleItemText(*type, easyMode_);
        if (!StatTypePassesMasks(*type, masks) && text != currentText) continue;
        items_.push_back({std::move(text), type});
    }
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.text < b.text; });
    // The choice survives a refill with the same texts; a switch of easy mode
    // keeps it by key.
    if (current) SelectIndex(IndexOf(current->key));
    return true;
}

int CStatModuleComboBox::IndexOf(const char* key) const {
    if (!key || !*key) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (std::strcmp(items_[i].type->key, key) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool CStatModuleComboBox::SelectModule(const char* key) {
    const int index = IndexOf(key);
    if (index >= 0) return SelectIndex(index);
    SelectIndex(items_.empty() ? -1 : 0);
    return false;
}

bool CStatModuleComboBox::SelectIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size())) return false;
    selected_ = index;
    return true;
}

const StatTypeEntry* CStatModuleComboBox::GetSelectedType() const {
    return selected_ >= 0 ? items_[static_cast<size_t>(selected_)].type : nullptr;
}
