/*
 * A document child frame that shows one packet list view above a split of the decoded text pane
 * and the hex pane, all of them joined through container_, which holds the data source, the dump
 * writer and the view filter bits. Menu commands are bound on the frame and passed on to the list
 * view, the container's dump writer, the focused pane or the settings dialog. Editing the view
 * filter allocates a filter bit, runs the settings manager with this frame as its callback, and
 * releases the bit again when the new filter hides nothing. On every idle event the note above the
 * list is refreshed, and saving gets iterators over the filtered or the selected rows.
 */
#include "packetlist/gui/packet_list_frame.h"

#include <wx/arrstr.h>
#include <wx/clipbrd.h>
#include <wx/fdrepdlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <mutex>

#include "addressdb/filter_bit_registry.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/capture_doc_menu.h"
#include "capture/gui/doc_prompt.h"
#include "decode/decode_module_manager.h"
#include "decode/dump_writer.h"
#include "decode/protocol_type_filter.h"
#include "foundation/ui/settings_manager.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_menu.h"
#include "packetlist/gui/packet_row_iterators.h"
#include "packetlist/gui/program_dump_settings.h"
#include "packetlist/packet_list_column_settings.h"
#include "resources/command_ids.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketListFrame, wxDocMDIChildFrame);

namespace {

constexpr int kOuterSplitterId = 0xE900;

// The pages of the view filter dialog, in their order.
constexpr const char* kViewFilterPages[] = {"fltio",  "plcols",  "typeflt", "macflt",
                                            "ip4flt", "ip6flt",  "novflt",  "sysidflt",
                                            "nbiflt", "vlanflt", "agrflt"};

int WxId(int command) { return cmd::WxIdFromCommand(command); }

// A null window or ancestor gives false, so a missing focus window counts as outside.
bool IsWithin(const wxWindow* window, const wxWindow* ancestor) {
    // Walks up the parent chain from the window, so the ancestor itself counts as within.
    for (; window && ancestor; window = window->GetParent()) {
        if (window == ancestor) return true;
    }
    return false;
}

}  // namespace

CPacketListFrame::CPacketListFrame() = default;

CPacketListFrame::~CPacketListFrame() {
    if (findDialog_) findDialog_->Destroy();
    // The list view left the container when it closed, unless the frame
    // goes first; the panes go with the frame, before the container they
    // stream from.
    if (CBasePacketListView* view = ListView()) view->LeaveContainer();
    delete dumpView_;
    delete hexView_;
}

bool CPacketListFrame::Create(CVexaDoc* document, wxMDIParentFrame* parent, const wxString& title,
                              CBasePacketListView* listView) {
    // The frame cannot be created without both a document and a list view.
    if (!document || !listView) return false;
    if (!wxDocMDIChildFrame::Create(
            document, listView, parent, wxID_ANY, title, wxDefaultPosition,
            wxSize(kTextPaneWidth + kHexPaneWidth, kListHeight + kPaneHeight))) {
        return false;
    }
    // The client windows come before the commands and the menu bar, since the handlers reach the
    // list view and the panes.
    if (!CreateClient(document, listView)) return false;
    BindCommands();
    BuildMenuBar();
    return true;
}

bool CPacketListFrame::CreateClient(CVexaDoc* document, CBasePacketListView* listView) {
    // The frame starts as tall as the list and the panes together, and as wide as both panes side
    // by side.
    outer_ = new wxSplitterWindow(this, WxId(kOuterSplitterId), wxDefaultPosition,
                                  wxSize(kTextPaneWidth + kHexPaneWidth, kListHeight + kPaneHeight),
                                  wxSP_3D | wxSP_LIVE_UPDATE);
    outer_->SetMinimumPaneSize(20);
    // The view gets its container before it creates its window in the outer splitter.
    listView->SetContainer(&container_);
    if (!listView->CreateInParent(outer_, this, document)) return false;
    inner_ = new wxSplitterWindow(outer_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxSP_3D | wxSP_LIVE_UPDATE | wxBORDER_SIMPLE);
    inner_->SetMinimumPaneSize(20);
    // The panes are the frame's, not document views: the document's views
    // are the frames' list views, one each.
    dumpView_ = new CPacketDumpView();
    hexView_ = new CPacketHexView();
    if (!dumpView_->CreateInParent(inner_, this, nullptr) ||
        !hexView_->CreateInParent(inner_, this, nullptr)) {
        return false;
    }
    // A negative position counts from the right: the hex pane keeps its width.
    inner_->SplitVertically(dumpView_->GetViewWindow(), hexView_->GetViewWindow(), -kHexPaneWidth);
    // A gravity of 1.0 gives all of a change in width to the text pane.
    inner_->SetSashGravity(1.0);
    // The list and the panes share changes in height evenly.
    outer_->SplitHorizontally(listView->GetViewWindow(), inner_, kListHeight);
    outer_->SetSashGravity(0.5);
    // Shown above the list while a view filter hides packets from it.
    auto* bar = new wxPanel(this, wxID_ANY);
    bar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    filterNote_ = new wxStaticText(bar, wxID_ANY, wxString());
    filterNote_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    auto* barSizer = new wxBoxSizer(wxHORIZONTAL);
    barSizer->Add(filterNote_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    bar->SetSizer(barSizer);
    // Hidden until UpdateFilterNote finds a note to show.
    bar->Hide();
    filterBar_ = bar;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(filterBar_, 0, wxEXPAND);
    sizer->Add(outer_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Skip lets the other idle handlers still run.
        event.Skip();
        UpdateFilterNote();
    });

    container_.listView = listView;
    // The panes read the list view's data source through the container.
    container_.SetDataSource(&listView->DataSource());
    dumpView_->SetViewContainer(&container_);
    hexView_->SetViewContainer(&container_);
    document->AddViewContainer(&container_);
    // The columns are laid out once every window is in place.
    listView->ApplyColumnLayoutNow(true);

    // Help and Find follow the pane the user works in.
    for (CVexaRtfView* pane :
         {static_cast<CVexaRtfView*>(dumpView_), static_cast<CVexaRtfView*>(hexView_)}) {
        const bool hex = pane == hexView_;
        pane->GetViewWindow()->Bind(wxEVT_SET_FOCUS, [this, hex](wxFocusEvent& event) {
            // Skip lets the pane still handle its own focus; the frame only records which pane it
            // was.
            hexFocused_ = hex;
            event.Skip();
        });
    }
    Layout();
    return true;
}

CBasePacketListView* CPacketListFrame::ListView() const {
    return dynamic_cast<CBasePacketListView*>(GetView());
}

// --- commands ------------------------------------------------------------------

void CPacketListFrame::BindCommands() {
    using namespace plcmd;
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            // One handler serves the whole range of level commands, and the offset gives the
            // level: kLevelMinimum + 2 sets level 2.
            SetDetailLevel(cmd::CommandFromWxId(event.GetId()) - kLevelMinimum);
        },
        WxId(kLevelMinimum), WxId(kLevelAll));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            // Only the level in use is checked, so the range behaves like a group of radio items.
            event.Check(cmd::CommandFromWxId(event.GetId()) - kLevelMinimum == DetailLevel());
        },
        WxId(kLevelMinimum), WxId(kLevelAll));
    // Wraps a handler that takes no arguments as the menu handler of one command.
    const auto on = [this](int command, auto handler) {
        Bind(
            wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, WxId(command));
    };
    on(kBlackAndWhite, [this] { ToggleBlackAndWhite(); });
    on(kAutoScroll, [this] {
        if (CBasePacketListView* view = ListView()) view->ToggleAutoScroll();
    });
    on(kViewFilter, [this] { EditViewFilter(); });
    on(kRemoveViewFilter, [this] { RemoveViewFilter(); });
    on(kToggleBookmark, [this] {
        if (CBasePacketListView* view = ListView()) view->ToggleBookmark();
    });
    on(kNextBookmark, [this] { MoveToBookmark(true); });
    on(kPreviousBookmark, [this] { MoveToBookmark(false); });
    on(kRemoveAllBookmarks, [this] {
        if (CBasePacketListView* view = ListView()) view->RemoveAllBookmarks();
    });
    on(kSetTimeOrigin, [this] {
        if (CBasePacketListView* view = ListView()) view->SetRelativeTimeOrigin();
    });
    on(cmd::kEditCopy, [this] { CopyFocused(); });
    on(kSelectAll, [this] {
        CBasePacketListView* view = ListView();
        // Select All works only while the focus is in the grid; anywhere else it does nothing.
        if (view && view->Grid() && IsWithin(FindFocus(), view->Grid())) view->Grid()->SelectAll();
    });
    on(kFind, [this] {
        // Only one find dialog at a time; a second Find brings it to the front.
        if (findDialog_) {
            findDialog_->Raise();
            return;
        }
        // The dialog holds on to the find data, so the data is deleted only when the dialog
        // closes.
        auto* data = new wxFindReplaceData(wxFR_DOWN);
        data->SetFindString(wxString::FromUTF8(findText_));
        findDialog_ = new wxFindReplaceDialog(this, data, "Find");
        findDialog_->Bind(wxEVT_FIND, &CPacketListFrame::OnFind, this);
        findDialog_->Bind(wxEVT_FIND_NEXT, &CPacketListFrame::OnFind, this);
        findDialog_->Bind(wxEVT_FIND_CLOSE, [this, data](wxFindDialogEvent&) {
            findDialog_->Destroy();
            findDialog_ = nullptr;
            delete data;
        });
        findDialog_->Show();
    });
    on(kFindNext, [this] {
        // Find Next repeats the last search text and direction, with messages shown over the
        // frame.
        if (!findText_.empty()) Find(findText_, findDown_, this);
    });
    on(kNewWindow, [this] { OpenNewWindow(); });

    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(BlackAndWhite()); },
        WxId(kBlackAndWhite));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            CBasePacketListView* view = ListView();
            // Without a grid the item is shown checked.
            e.Check(view && view->Grid() ? view->Grid()->IsAutoScroll() : true);
        },
        WxId(kAutoScroll));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(container_.viewFilterBit != 0); },
        WxId(kRemoveViewFilter));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!findText_.empty()); },
        WxId(kFindNext));
}

void CPacketListFrame::BuildMenuBar() {
    wxMenuBar* bar = CreateCaptureDocMenuBar({.emptyBuffer = true, .properties = true});
    AddPacketListMenus(*bar);
    SetMenuBar(bar);
}

int CPacketListFrame::DetailLevel() const {
    // Until the container has a writer, the program-wide settings are shown.
    return container_.HasDumpWriter() ? container_.PeekDumpWriter()->GetDetailLevel()
                                      : ProgramDumpSettings().detailLevel;
}

bool CPacketListFrame::BlackAndWhite() const {
    return container_.HasDumpWriter() ? container_.PeekDumpWriter()->BlackAndWhite()
                                      : ProgramDumpSettings().blackAndWhite;
}

void CPacketListFrame::SetDetailLevel(int level) {
    CBasePacketListView* view = ListView();
    // The worker may be dumping with the writer: it changes between dumps,
    // and the row is dumped again.
    if (view) view->CancelDecode();
    // The program-wide level follows only when the writer's SetDetailLevel returns nonzero.
    if (container_.DumpWriter().SetDetailLevel(level) != 0)
        ProgramDumpSettings().detailLevel = level;
    if (view) view->DecodeShownRowAgain();
}

void CPacketListFrame::ToggleBlackAndWhite() {
    CBasePacketListView* view = ListView();
    if (view) view->CancelDecode();
    CDumpWriter& writer = container_.DumpWriter();
    writer.SetBlackAndWhite(!writer.BlackAndWhite());
    // The new state also becomes the program-wide setting.
    ProgramDumpSettings().blackAndWhite = writer.BlackAndWhite();
    if (view) view->DecodeShownRowAgain();
}

void CPacketListFrame::MoveToBookmark(bool forward) {
    CBasePacketListView* view = ListView();
    // The row reached is decoded at once; a row kept (no bookmark) is not.
    if (view && view->MoveToBookmark(forward)) view->ShowCursorRow();
}

// --- view filter -----------------------------------------------------------------

void CPacketListFrame::EditViewFilter() {
    CVexaDoc* document = Document();
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!document || !context) return;
    // hadBit decides at the end whether a filter bit made here has to be given back.
    const bool hadBit = container_.viewFilterBit != 0;
    CFilterBitRegistry& registry = context->GetFilterBitRegistry();
    if (!hadBit) {
        const uint32_t bit = registry.AllocateBit();
        // A bit of 0 means that none is left to allocate.
        if (bit == 0) {
            DocMessageBox(std::string(LoadResString(kMsgNoFilterBitLeft)),
                          wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        container_.viewFilterBit = bit;
        document->AddToSinkBit(bit);
        // While collecting, the new bit is activated at once, masked by the bits the registry has
        // allocated.
        if (document->IsCollecting()) registry.ActivateBits(bit & registry.AllocatedBits());
    }
    omSettingsManager* manager = context->GetSettingsManager(container_.viewFilterBit);
    bool applied = false;
    if (manager) {
        // The manager calls back for every Apply and once after an OK that
        // applied anything.
        filterManager_ = manager;
        manager->SetCallback(&CPacketListFrame::ViewFilterApplied, this);
        manager->SetNoApply(false);
        for (const char* key : kViewFilterPages) manager->AddVisiblePage(key);
        manager->SetInputTree(container_.viewSettings);
        const bool ok = context->RunSettingsDialog(*manager, this) == wxID_OK;
        filterManager_ = nullptr;
        // An Apply counts even when the dialog ends with Cancel.
        applied = ok || manager->WasApplied();
        if (applied) TakeViewSettings(*manager);
        // The callback is cleared, since the manager lives on for the bit after the dialog closes.
        manager->SetCallback(nullptr, nullptr);
    }
    // A new filter stays only when it hides something: OK after a change of
    // the columns alone sets none.
    if (!hadBit && !(applied && ViewFilterRejectsAny())) {
        // The second argument is whether the rows shown were made by this bit.
        document->ReleaseViewFilter(container_,
                                    container_.rowsFilterBit == container_.viewFilterBit);
    }
}

bool CPacketListFrame::ViewFilterRejectsAny() const {
    CCaptureAppContext* context = GetCaptureAppContext();
    const uint32_t bit = container_.viewFilterBit;
    if (!context || bit == 0) return false;
    // An address filter that is on for the bit already hides packets; otherwise the protocol types
    // are checked.
    if (context->GetFilterBitRegistry().AnyAddressFilterOn(bit)) return true;
    CProtocolTypeFilter protocols;
    protocols.Fill(context->GetDecodeModuleManager(), bit);
    // Any protocol type left unchecked counts as hiding something.
    return !protocols.AllChecked();
}

void CPacketListFrame::TakeViewSettings(const omSettingsManager& manager) {
    CVexaDoc* document = Document();
    if (!document) return;
    // The worker reads them under the document's lock when it lays out columns.
    std::lock_guard guard(document->Lock());
    container_.viewSettings = manager.GetWorkingTree();
}

void CPacketListFrame::ViewFilterApplied(void* frame, const char* pageKey) {
    // The manager passes back the frame pointer given to SetCallback as its context.
    static_cast<CPacketListFrame*>(frame)->OnViewFilterApplied(pageKey);
}

void CPacketListFrame::OnViewFilterApplied(const char* pageKey) {
    CVexaDoc* document = Document();
    CBasePacketListView* view = ListView();
    if (!document || !view) return;
    if (filterManager_) TakeViewSettings(*filterManager_);
    // A null page key, the call made after OK, and a change on the column page both lay out the
    // columns again.
    if (!pageKey || kPListColsKey == pageKey) document->PostReapplyViewColumns(view);
    // Rows the filter made are made again; a filter that hides nothing yet
    // leaves the rows as they are.
    if (container_.viewFilterBit != 0 &&
        (container_.rowsFilterBit == container_.viewFilterBit || ViewFilterRejectsAny())) {
        view->Refilter();
    }
}

void CPacketListFrame::RemoveViewFilter() {
    if (CVexaDoc* document = Document()) document->ReleaseViewFilter(container_, true);
}

// --- panes ---------------------------------------------------------------------

CRtfPane* CPacketListFrame::FocusedPane() const {
    // The pane focused last, or the text pane while neither pane has had the focus.
    CVexaRtfView* view =
        hexFocused_ ? static_cast<CVexaRtfView*>(hexView_) : static_cast<CVexaRtfView*>(dumpView_);
    return view ? view->Pane() : nullptr;
}

void CPacketListFrame::CopyFocused() {
    const wxWindow* focus = FindFocus();
    CBasePacketListView* view = ListView();
    // With no focus window or the focus in the grid, Copy copies the selected rows instead of pane
    // text.
    if (view && view->Grid() && (!focus || IsWithin(focus, view->Grid()))) {
        view->Grid()->CopySelected(false);
        return;
    }
    // The panes have no selection of their own: Copy takes the whole text.
    CRtfPane* pane = FocusedPane();
    if (!pane) return;
    wxClipboardLocker lock;
    // When the clipboard cannot be opened, nothing is copied.
    if (!lock) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(pane->PlainText())));
}

bool CPacketListFrame::FindInPane(const std::string& text, bool down) {
    CRtfPane* pane = FocusedPane();
    if (!pane || text.empty()) return false;
    // Text and direction are kept even when nothing is found, for Find Next.
    findText_ = text;
    findDown_ = down;
    // Both sides are lowercased, so the search ignores case.
    const wxString needle = wxString::FromUTF8(text).Lower();
    const wxArrayString lines = wxSplit(wxString::FromUTF8(pane->PlainText()), '\n', '\0');
    const int count = static_cast<int>(lines.size());
    const int first = pane->FirstVisibleLine();
    for (int step = 1; step <= count; ++step) {
        // The search begins on the line after (or before) the first visible line and wraps, ending
        // with that line itself: with 10 lines, first 0 and searching up, step 1 gives (-1 % 10 +
        // 10) % 10 = 9.
        const int line = ((down ? first + step : first - step) % count + count) % count;
        if (lines[static_cast<size_t>(line)].Lower().Contains(needle)) {
            pane->ScrollToLine(line);
            return true;
        }
    }
    return false;
}

void CPacketListFrame::OnFind(wxFindDialogEvent& event) {
    // The message for a failed search is shown over the find dialog.
    Find(event.GetFindString().utf8_string(), (event.GetFlags() & wxFR_DOWN) != 0, findDialog_);
}

void CPacketListFrame::Find(const std::string& text, bool down, wxWindow* parent) {
    if (text.empty() || FindInPane(text, down)) return;
    // Only the selected row's pane is searched: the message says where.
    DocMessageBox("\"" + text + "\" not found in the " +
                      (hexFocused_ ? "hex bytes" : "decoded text") + " of the selected packet.",
                  wxOK | wxICON_INFORMATION, parent);
}

// --- windows -------------------------------------------------------------------

wxString CPacketListFrame::FilterNote() const {
    const CBufferDataSrcBase* rows = container_.DataSource();
    // There is a note only while the shown rows were made by the view filter's bit.
    if (container_.viewFilterBit == 0 || container_.rowsFilterBit != container_.viewFilterBit ||
        !rows) {
        return wxString();
    }
    const long shown = rows->RowCountNow();
    // Held never counts below shown: with 120 shown and 100 held, the note reads 120 of 120.
    const long held = std::max(shown, container_.packetsHeld.load(std::memory_order_relaxed));
    return wxString::Format("View filter: %ld of %ld packets shown", shown, held);
}

void CPacketListFrame::UpdateFilterNote() {
    if (!filterBar_) return;
    const wxString note = FilterNote();
    // Runs on every idle event, so the label is set only when its text changes.
    if (filterNote_->GetLabel() != note) filterNote_->SetLabel(note);
    // The frame is laid out again only when the bar appears or disappears.
    if (filterBar_->IsShown() != !note.empty()) {
        filterBar_->Show(!note.empty());
        Layout();
    }
}

void CPacketListFrame::OpenNewWindow() {
    CVexaDoc* document = Document();
    wxDocTemplate* docTemplate = document ? document->GetDocumentTemplate() : nullptr;
    if (!docTemplate) return;
    // The template's list view opens its own frame.
    wxView* view = docTemplate->CreateView(document);
    // The new view is given its initial update here, as the template does not do it.
    if (auto* list = dynamic_cast<CBasePacketListView*>(view)) list->OnInitialUpdate();
}

uint32_t CPacketListFrame::GetHelpId() const {
    const wxWindow* focus = FindFocus();
    // The help id follows the focus: the text pane, the hex pane, otherwise the list.
    if (dumpView_ && IsWithin(focus, dumpView_->GetViewWindow())) return kHelpIdText;
    if (hexView_ && IsWithin(focus, hexView_->GetViewWindow())) return kHelpIdHex;
    return kHelpIdList;
}

// --- saving --------------------------------------------------------------------

wxDocument* CPacketListFrame::SaveSourceDocument() const { return Document(); }

void CPacketListFrame::SetSaveOptionsAllowed(CVexaDoc& document) {
    CBasePacketListView* view = ListView();
    PacketListSaveOptions& options = document.saveOptions;
    // Saving the filtered packets is offered only while a view filter bit exists.
    options.filteredAllowed = container_.viewFilterBit != 0;
    // Saving the selection is offered only when the grid has selected rows.
    options.selectedAllowed =
        view && view->Grid() && !CGridSelectedIterator::SelectedRows(*view->Grid()).empty();
}

CBufferIterator* CPacketListFrame::CreateFilteredIterator() {
    CBasePacketListView* view = ListView();
    // A new iterator over the list view's data source, or null when there is no view.
    return view ? new CListViewFilteredIterator(view->DataSource()) : nullptr;
}

CBufferIterator* CPacketListFrame::CreateSelectedIterator() {
    CBasePacketListView* view = ListView();
    if (!view || !view->Grid()) return nullptr;
    // A new iterator over the rows selected in the grid, or null when there is no view or no grid.
    return new CGridSelectedIterator(view->DataSource(), *view->Grid());
}
