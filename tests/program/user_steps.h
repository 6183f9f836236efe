#pragma once

// Steps of a user that several end-to-end tests take.

#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/gui/dlg_address_filter.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/vexa_customize_manager.h"
#include "stats/gui/dlg_stat_settings.h"
#include "stats/stat_type_entry.h"
#include "tests/menu_command.h"
#include "tests/program/program_test_app.h"
#include "tests/run_tool.h"

inline wxDocManager& Documents() { return *TestApp().GetMainFrame()->GetDocumentManager(); }

// File > Exit as the user clicks it, then the program's run to its end; the
// program's exit status.
inline int ExitProgram() {
    wxTheApp->CallAfter([] {
        if (CMainFrame* frame = TestApp().GetMainFrame()) SendCommand(frame, appcmd::kCmdAppExit);
    });
    return wxTheApp->OnRun();
}

// Runs a File > New command as the user does: the settings dialog opens,
// the user sets it up (`choose`) and presses OK. The document it opened, or
// null.
inline wxDocument* NewDocument(int command, std::function<void(omSettingsDlg&)> choose = {}) {
    const wxDocVector before = Documents().GetDocumentsVector();
    WhenModal<omSettingsDlg>([choose](omSettingsDlg& dialog) {
        if (choose) choose(dialog);
        PressButton(dialog, wxID_OK);
    });
    SendCommand(TestApp().GetMainFrame(), command);
    PumpEvents();
    for (wxDocument* doc : Documents().GetDocumentsVector()) {
        if (std::find(before.begin(), before.end(), doc) == before.end()) return doc;
    }
    return nullptr;
}

// Adds the first value of the dialog's list whose name holds `value` as a
// column, as a click on Add does; false when the list has no such value.
inline bool AddStatisticsColumn(omSettingsDlg& dialog, const wxString& value) {
    auto* values = dynamic_cast<wxListBox*>(dialog.FindWindow(CDlgStatSettings::kValuesId));
    if (!values) return false;
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < values->GetCount() && found == wxNOT_FOUND; ++i) {
        if (values->GetString(i).Contains(value)) found = static_cast<int>(i);
    }
    if (found == wxNOT_FOUND) return false;
    // The list takes several values at once: only this one is chosen.
    values->DeselectAll();
    values->SetSelection(found);
    return PressButton(dialog, CDlgStatSettings::kAddId);
}

// Shows the page `key` of the settings dialog, as a click on its bar entry
// does; the page, or null when the dialog has no such page.
inline omSettingsPage* ShowSettingsPage(omSettingsDlg& dialog, std::string_view key) {
    omSettingsPage* page = ActivateSettingsPage(dialog, key);
    if (page) PumpEvents();
    return page;
}

// Shows the address filter page `key` ("macflt", "ip6flt", ...) of the
// settings dialog, as a click on its entry does; the page, or null (the test
// failed) when the dialog has no such page.
inline CDlgAddressFilter* ShowAddressFilterPage(omSettingsDlg& dialog, const std::string& key) {
    auto* page = dynamic_cast<CDlgAddressFilter*>(ShowSettingsPage(dialog, key));
    if (!page) ADD_FAILURE() << "no address filter page " << key;
    return page;
}

// A double click on each of `items` of an address page's list of addresses.
inline void DoubleClickAddresses(wxListCtrl& addresses, std::initializer_list<long> items) {
    for (const long item : items) {
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, addresses.GetId());
        activated.m_itemIndex = item;
        activated.SetEventObject(&addresses);
        addresses.GetEventHandler()->ProcessEvent(activated);
    }
}

// Chooses the statistics type in the dialog's module box as the user does.
inline void ChooseStatisticsModule(omSettingsDlg& dialog, const StatTypeEntry& type) {
    auto* box = dynamic_cast<wxComboBox*>(dialog.FindWindow(CDlgStatSettings::kModuleId));
    if (!box) return;
    const wxString name = wxString::FromUTF8(type.GetDisplayName(true));
    for (unsigned i = 0; i < box->GetCount(); ++i) {
        if (!box->GetString(i).EndsWith(name)) continue;
        box->SetSelection(static_cast<int>(i));
        wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
        chosen.SetInt(static_cast<int>(i));
        chosen.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(chosen);
        break;
    }
}

// View > Customize as the user opens it; the dialog, or null.
inline CVexaCustomizeManager* OpenCustomize() {
    SendCommand(TestApp().GetMainFrame(), appcmd::kCmdCustomize);
    PumpEvents();
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<CVexaCustomizeManager*>(window)) return found;
    }
    return nullptr;
}

// A click on the page's entry in the dialog's bar.
inline void ClickBarEntry(COXCustomizeManager& dialog, const wxString& title) {
    wxTreeCtrl* bar = dialog.GetBar();
    wxTreeItemIdValue groups;
    for (wxTreeItemId group = bar->GetFirstChild(bar->GetRootItem(), groups); group.IsOk();
         group = bar->GetNextChild(bar->GetRootItem(), groups)) {
        wxTreeItemIdValue pages;
        for (wxTreeItemId page = bar->GetFirstChild(group, pages); page.IsOk();
             page = bar->GetNextChild(group, pages)) {
            if (bar->GetItemText(page) == title) {
                bar->SelectItem(page);
                PumpEvents();
                return;
            }
        }
    }
    ADD_FAILURE() << "no entry " << title << " in the bar";
}

// File > New Packet List as the user runs it, OK pressed in its dialog; the
// new list's window, or null.
inline CPacketListFrame* NewPacketList() {
    wxDocument* doc = NewDocument(appcmd::kCmdFileNewPacketList);
    return doc ? dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame()) : nullptr;
}

// A click on a row, and the wait until both panes show its packet.
inline bool SelectAndWaitForPanes(CPacketListFrame& frame, long row) {
    CBasePacketListView* view = frame.ListView();
    view->Grid()->SetGridCursor(static_cast<int>(row), 0);
    view->Grid()->OnLeftClicked(row);
    if (!WaitFor([&] { return !view->DataSource().Request().IsBusy(); })) return false;
    PumpEvents();
    return WaitFor([&] {
        return !frame.DumpView()->Pane()->PlainText().empty() &&
               frame.HexView()->Pane()->LineCount() == frame.DumpView()->Pane()->LineCount();
    });
}

// A new packet list with its first packet shown in the panes, or null.
inline CPacketListFrame* NewListShowingItsFirstPacket() {
    CPacketListFrame* frame = NewPacketList();
    if (!frame || !WaitFor([&] { return frame->ListView()->Grid()->GetNumberRows() > 0; })) {
        return nullptr;
    }
    return SelectAndWaitForPanes(*frame, 0) ? frame : nullptr;
}

// Opens a packet list the tool saved of a capture; its window, or null.
inline CPacketListFrame* OpenSavedList(const std::string& capture, const std::string& name) {
    const std::string kpz = TestHome() + "/out/" + name;
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + capture + "'");
    wxDocument* list = TestApp().OpenDocumentFile(kpz);
    if (!list) return nullptr;
    PumpEvents();
    auto* frame = dynamic_cast<CPacketListFrame*>(list->GetFirstView()->GetFrame());
    if (!frame || !WaitFor([&] { return frame->ListView()->Grid()->GetNumberRows() > 0; })) {
        return nullptr;
    }
    return frame;
}

// The lines of a pane's text as the user reads them.
inline std::vector<std::string> PaneLines(const CRtfPane& pane) {
    std::vector<std::string> lines(1);
    for (const char c : pane.PlainText()) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The first row whose packet's network addresses are of the family (IPv6
// shows colons), or -1.
inline long RowOfFamily(CBufferDataSrcBase& source, long rows, bool ipv6) {
    for (long row = 0; row < rows; ++row) {
        CPacketDecodeInfo* info = source.GetRowDecodeInfo(row);
        if (!info) continue;
        const bool found =
            info->l3Source && !info->l3Source->IsPlaceholder() &&
            (info->l3Source->GetRawText().view().find(':') != std::string_view::npos) == ipv6;
        info->Release();
        if (found) return row;
    }
    return -1;
}

// Window > New Window on the list's window; the second window of its
// document, or null.
inline CPacketListFrame* NewWindowOf(CPacketListFrame& first) {
    SendCommand(&first, plcmd::kNewWindow);
    PumpEvents();
    wxDocument* doc = first.GetDocument();
    if (!doc || doc->GetViews().GetCount() != 2u) return nullptr;
    return dynamic_cast<CPacketListFrame*>(
        static_cast<wxView*>(doc->GetViews().GetLast()->GetData())->GetFrame());
}
