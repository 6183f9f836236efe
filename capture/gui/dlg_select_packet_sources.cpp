/*
 * Settings page that lists the capture manager's open or ended sources as checkable rows, shows
 * their details in an Info box and edits the packet buffer size. ResetSettings fills the page's
 * directory from the live sources and the application-wide defaults and marks that a reset
 * happened. The next OnInitPage reads that directory into the controls and allows the buffer size
 * to be edited only after such a reset. Validate writes the checks and the size back to the
 * settings and the defaults. SaveToDir and LoadFromDir exchange a flat record of the size and
 * per-row flags.
 */
#include "capture/gui/dlg_select_packet_sources.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "capture/packet_source.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_iterators.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kDescriptionStringId = 127;
constexpr uint32_t kPageArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1, 1};
// Marks a value as absent in LoadFromDir; any other stored int is applied.
constexpr int32_t kNoValue = INT32_MIN;

constexpr int kKeyColumnWidth = 140;
constexpr int kNameColumnWidth = 350;
constexpr int kLeastNameWidth = 120;
// Space around a text in its column.
constexpr int kMargins = 12;

// The application-wide defaults; a null handle when there is no settings tree.
omDir Defaults(bool create) {
    omUiAppContext* context = GetUiAppContext();
    omDir* tree = context ? context->GetSettingsTree() : nullptr;
    if (!tree) return omDir();
    // Validate asks for creation because it writes the defaults; readers only look the directory
    // up, and a null handle makes their reads fall back to the given defaults.
    if (create) return tree->GetOrCreateSubDir(CDlgSelectPacketSources::kDefaultsKey);
    omDir defaults;
    tree->FindSubDir(CDlgSelectPacketSources::kDefaultsKey, defaults);
    return defaults;
}

std::string Text(const omDir& dir, int32_t key) {
    const char* text = dir.GetIndexedString(key, nullptr);
    // A missing string shows as "?" so a row and its Info line never lack a text.
    return text ? text : "?";
}

// The MAC address of the source listed under `key` ("NN: <MAC>"); empty
// when it has none.
std::string MacOfKey(std::string_view key) {
    // Key "2: X" gives "X"; a key without ": " gives an empty string.
    const size_t separator = key.find(": ");
    return separator == std::string_view::npos ? std::string()
                                               : std::string(key.substr(separator + 2));
}

// The condition of the source listed under `key`.
SourceCondition ConditionOfSource(const std::string& key) {
    CCaptureAppContext* context = GetCaptureAppContext();
    // Without a context, or when no source matches the key, the source counts as capturing.
    if (!context) return SourceCondition::kCapturing;
    for (const auto& source : context->GetCaptureManager().Sources()) {
        const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        // Sources are matched by rebuilding the same key that ResetSettings stores them under.
        if (info && SinkSourceKey(info->adapterNumber, info->currentMacText) == key) {
            return source->Condition();
        }
    }
    return SourceCondition::kCapturing;
}

}  // namespace

CDlgSelectPacketSources::CDlgSelectPacketSources() : omSettingsWxPage(kTemplateId) {
    Identifier().SetArcs(kPageArcs);
}

std::string CDlgSelectPacketSources::GetTitle() const {
    return std::string(LoadResString(kStrPacketSources));
}

std::string CDlgSelectPacketSources::GetDescription() const {
    return std::string(LoadResString(kDescriptionStringId));
}

void CDlgSelectPacketSources::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(SettingsPageSeparator(panel, 1008, "Packet Sources"), 0, wxEXPAND | wxBOTTOM, 4);
    list_ = new wxListCtrl(&panel, kListId, wxDefaultPosition, wxSize(-1, 120),
                           wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    list_->EnableCheckBoxes(true);
    list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, kKeyColumnWidth);
    list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, kNameColumnWidth);
    // The condition of a source that does not capture ("ended"), in a column
    // of its own that the name never pushes out of sight.
    list_->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, 0);
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitColumns();
    });
    all->Add(list_, 1, wxEXPAND | wxBOTTOM, 8);
    all->Add(SettingsPageSeparator(panel, 1010, "Info"), 0, wxEXPAND | wxBOTTOM, 4);
    info_ = new wxTextCtrl(&panel, kInfoId, wxEmptyString, wxDefaultPosition, wxSize(-1, 90),
                           wxTE_MULTILINE | wxTE_READONLY);
    all->Add(info_, 1, wxEXPAND | wxBOTTOM, 8);
    all->Add(SettingsPageSeparator(panel, 1012, "Buffer Settings"), 0, wxEXPAND | wxBOTTOM, 4);
    auto* buffer = new wxBoxSizer(wxHORIZONTAL);
    buffer->Add(new wxStaticText(&panel, 1069, "Buffer Size [MB]:"), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The mask "####": up to four digits.
    bufferSize_ = new wxTextCtrl(&panel, kBufferSizeId, wxEmptyString, wxDefaultPosition,
                                 wxSize(60, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    bufferSize_->SetMaxLength(4);
    buffer->Add(bufferSize_, 0, wxALIGN_CENTER_VERTICAL);
    all->Add(buffer, 0, wxEXPAND);
    panel.SetSizer(all);
}

void CDlgSelectPacketSources::ResetSettings() {
    omDir& settings = SettingsDir();
    settings.Reset();
    // Tells the next OnInitPage that this directory was just built, which is what allows the
    // buffer size to be edited.
    resetDone_ = true;
    const omDir defaults = Defaults(false);
    // The size comes from the defaults when they hold one, otherwise kDefaultSinkBufferMegabytes.
    settings.SetInt(kSinkBufferSizeKey,
                    defaults.GetInt(kSinkBufferSizeKey, kDefaultSinkBufferMegabytes));
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) return;
    for (const auto& source : context->GetCaptureManager().Sources()) {
        const CDeviceInfo* info = source ? source->GetDeviceInfo() : nullptr;
        // A source that has ended stays listed: the page says so.
        if (!info || !(source->IsOpen() || source->HasEnded())) continue;
        omDir adapter =
            settings.GetOrCreateSubDir(SinkSourceKey(info->adapterNumber, info->currentMacText));
        // A source with no stored default flag starts checked (1); any nonzero stored value also
        // counts as checked.
        const int32_t active = defaults.GetIndexedInt(static_cast<int32_t>(info->sourceIndex), 1);
        adapter.SetInt(kSinkActiveKey, active != 0 ? 1 : 0);
        // Indexed strings 0 to 2 hold the name, medium and link speed; OnInitPage shows 0 as the
        // row's name and puts 1 and 2 in the Info box.
        adapter.SetIndexedString(0, info->adapterName);
        adapter.SetIndexedString(1, info->mediumName);
        adapter.SetIndexedString(2, info->linkSpeedText);
    }
}

void CDlgSelectPacketSources::OnInitPage() {
    // The reset flag is used up here: a page initialised without a ResetSettings before it shows
    // the stored size read-only.
    bufferEditable_ = resetDone_;
    resetDone_ = false;
    const omDir& settings = SettingsDir();
    bufferMegabytes_ = settings.GetInt(kSinkBufferSizeKey, kDefaultSinkBufferMegabytes);
    ShowBufferSize(bufferMegabytes_);
    bufferSize_->Enable(bufferEditable_);

    list_->DeleteAllItems();
    names_.clear();
    wxString info;
    // The iterator is only available from a non-const directory, hence the cast; the loop writes
    // nothing through it.
    std::unique_ptr<omDirDirIteratorBase> it = const_cast<omDir&>(settings).NewSubDirIterator();
    long row = 0;
    for (omDir* adapter = it ? it->Next() : nullptr; adapter; adapter = it->Next()) {
        const char* key = it->CurrentName();
        if (!key) continue;
        // The list row, names_ and the Info lines are appended in iteration order, so list row i,
        // names_[i] and the line numbered i+1 describe the same source.
        const std::string name = Text(*adapter, 0);
        const std::string condition = SourceConditionName(ConditionOfSource(key));
        list_->InsertItem(row, wxString::FromUTF8(key));
        names_.push_back(wxString::FromUTF8(name));
        list_->SetItem(row, 1, names_.back());
        list_->SetItem(row, 2, wxString::FromUTF8(condition));
        list_->CheckItem(row, adapter->GetInt(kSinkActiveKey, 1) != 0);
        // snprintf cuts a longer line at the buffer's end instead of overflowing it.
        char block[1024];
        // The whole name, and its condition after it.
        const std::string named = condition.empty() ? name : name + " (" + condition + ")";
        // For row 0 named N with condition "ended" this gives "1: N (ended)", then an indented
        // line with the medium and link speed texts.
        std::snprintf(block, sizeof block, "%ld: %s\r\n    %s  %s", row + 1, named.c_str(),
                      Text(*adapter, 1).c_str(), Text(*adapter, 2).c_str());
        info += wxString::FromUTF8(block);
        // A replayed file has no MAC address: its key holds only the number.
        if (const std::string mac = MacOfKey(key); !mac.empty()) {
            info += wxString::FromUTF8(";  MAC: " + mac);
        }
        info += "\r\n";
        ++row;
    }
    info_->SetValue(info);
    // Refit after filling because the names changed even when the list size did not.
    FitColumns();
}

void CDlgSelectPacketSources::FitColumns() {
    // Size events can arrive before CreateControls has made all three columns.
    if (!list_ || list_->GetColumnCount() < 3) return;
    wxClientDC dc(list_);
    dc.SetFont(list_->GetFont());
    int condition = 0;
    for (long row = 0; row < list_->GetItemCount(); ++row) {
        const wxString text = list_->GetItemText(row, 2);
        // The condition column is as wide as its widest non-empty text plus margins, and 0 when no
        // source shows a condition, which hides it.
        if (!text.empty()) condition = std::max(condition, dc.GetTextExtent(text).x + kMargins);
    }
    // The name takes the room the key and the condition leave; a longer
    // name is cut in its middle, so that names differing at their end stay
    // apart; the whole one is in the Info box.
    const int room = list_->GetClientSize().x - list_->GetColumnWidth(0) - condition;
    const int name = std::max(room, kLeastNameWidth);
    if (list_->GetColumnWidth(2) != condition) list_->SetColumnWidth(2, condition);
    if (list_->GetColumnWidth(1) != name) list_->SetColumnWidth(1, name);
    for (size_t row = 0; row < names_.size(); ++row) {
        const wxString& whole = names_[row];
        const wxString shown =
            dc.GetTextExtent(whole).x + kMargins > name
                ? wxControl::Ellipsize(whole, dc, wxELLIPSIZE_MIDDLE, std::max(name - kMargins, 0))
                : whole;
        const long item = static_cast<long>(row);
        // The list is bounds-checked apart from names_, and a cell is rewritten only when its
        // shown text changes.
        if (item < list_->GetItemCount() && list_->GetItemText(item, 1) != shown) {
            list_->SetItem(item, 1, shown);
        }
    }
}

int32_t CDlgSelectPacketSources::ReadBufferSize() const {
    if (!bufferSize_) return bufferMegabytes_;
    long value = 0;
    // Empty or non-numeric text gives 0, which Validate replaces with the default size.
    if (!bufferSize_->GetValue().ToLong(&value)) return 0;
    return static_cast<int32_t>(value);
}

void CDlgSelectPacketSources::ShowBufferSize(int32_t megabytes) {
    // ChangeValue sets the text without sending a text-change event.
    if (bufferSize_) bufferSize_->ChangeValue(wxString::Format("%d", megabytes));
}

bool CDlgSelectPacketSources::Validate(bool ok) {
    // Cancel (ok false) stores nothing and never blocks closing; without the list there is nothing
    // to check.
    if (!ok || !list_) return true;
    const int rows = list_->GetItemCount();
    bool anyChecked = false;
    for (int i = 0; i < rows; ++i) anyChecked = anyChecked || list_->IsItemChecked(i);
    // Refused before anything is stored, so a dialog cancelled afterwards
    // leaves the defaults as they were.
    if (rows > 0 && !anyChecked) {
        if (omSettingsManager* manager = GetSettingsDialog(); manager && manager->GetView()) {
            manager->GetView()->ShowMessage(kMsgNoSourceSelected);
        }
        return false;
    }
    omDir& settings = SettingsDir();
    omDir defaults = Defaults(true);
    // Each row's check goes under its key in the page settings and, by row position, into the
    // defaults for the next new document.
    for (int i = 0; i < rows; ++i) {
        const int32_t active = list_->IsItemChecked(i) ? 1 : 0;
        settings.GetOrCreateSubDir(list_->GetItemText(i, 0).utf8_string())
            .SetInt(kSinkActiveKey, active);
        defaults.SetIndexedInt(i, active);
    }
    // Only a page that allowed editing writes the size; otherwise the stored size stays as it was.
    if (bufferEditable_) {
        bufferMegabytes_ = ReadBufferSize();
        // An empty edit reads as 0 and becomes kDefaultSinkBufferMegabytes.
        if (bufferMegabytes_ <= 0) bufferMegabytes_ = kDefaultSinkBufferMegabytes;
        settings.SetInt(kSinkBufferSizeKey, bufferMegabytes_);
        defaults.SetInt(kSinkBufferSizeKey, bufferMegabytes_);
    }
    return true;
}

void CDlgSelectPacketSources::SaveToDir(omDir& dir, int) {
    dir.Reset();
    // The record holds the size and one 1/0 flag per row, indexed by row position, which
    // LoadFromDir reads back the same way.
    dir.SetInt(kSinkBufferSizeKey, ReadBufferSize());
    const int rows = list_ ? list_->GetItemCount() : 0;
    for (int i = 0; i < rows; ++i) dir.SetIndexedInt(i, list_->IsItemChecked(i) ? 1 : 0);
}

void CDlgSelectPacketSources::LoadFromDir(const omDir& dir, int) {
    // A read-only size is not replaced from a loaded record.
    if (bufferEditable_) {
        const int32_t megabytes = dir.GetInt(kSinkBufferSizeKey, kNoValue);
        if (megabytes != kNoValue) ShowBufferSize(megabytes);
    }
    const int rows = list_ ? list_->GetItemCount() : 0;
    for (int i = 0; i < rows; ++i) {
        // Rows the record has no flag for keep their check; a record from a longer list sets only
        // the rows that exist.
        const int32_t value = dir.GetIndexedInt(i, kNoValue);
        if (value != kNoValue) list_->CheckItem(i, value != 0);
    }
}

void CDlgSelectPacketSources::OnResetAll(int) {
    const int rows = list_ ? list_->GetItemCount() : 0;
    // Reset All checks every source and leaves the buffer size as shown.
    for (int i = 0; i < rows; ++i) list_->CheckItem(i, true);
}
