/*
 * Grid view that lists one row per packet sink document: the document's title in column 0 and, for
 * sinks that report a fill level, a horizontal fill bar in column 1. A New button row below the
 * sinks offers the enabled sink types. A new sink takes a free slot in sinks_, gets its settings
 * through a replaceable runner and a buffer, and has its document opened through the application
 * context before AddSinkRow lists it. rows_, rowState_ and the rows of cells_ run in parallel,
 * with cells_ holding one extra row for the button. PostFillRefresh collapses repeated fill
 * requests into one queued call.
 */
#include "capture/gui/packet_sink_view.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdint>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/packet_source_view.h"
#include "capture/gui/sink_settings_pages.h"
#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketSinkView, CGridView);

namespace {

constexpr uint32_t kTitleStringId = 150;
constexpr uint32_t kNewButtonStringId = 125;
constexpr COLORREF kWhite = 0xFFFFFF;
// The cell's margins and a grid line around a text.
constexpr int kCellMargins = 8;

COLORREF SystemColour(wxSystemColour which) {
    return ColorrefFromColour(wxSystemSettings::GetColour(which));
}

// The application's settings dialog runs the sink's pages in its manager.
bool RunApplicationSettings(CPacketSink& sink, const std::filesystem::path* settingsFile,
                            omDir* settings) {
    CCaptureAppContext* context = GetCaptureAppContext();
    omSettingsManager* manager = context ? context->GetSettingsManager(sink.FilterBit()) : nullptr;
    if (!manager) return false;
    return CPacketSinkView::RunSinkSettings(
        *manager, sink, settingsFile,
        [&] { return context->RunSettingsDialog(*manager, wxTheApp->GetTopWindow()) == wxID_OK; },
        settings);
}

CPacketSinkView::SettingsRunner& Runner() {
    // A function-local static, so the runner starts as RunApplicationSettings and is shared by all
    // views.
    static CPacketSinkView::SettingsRunner runner = RunApplicationSettings;
    return runner;
}

PacketSinkEngines Engines() {
    PacketSinkEngines engines;
    if (CCaptureAppContext* context = GetCaptureAppContext()) {
        engines.registry = &context->GetFilterBitRegistry();
        engines.manager = &context->GetDecodeModuleManager();
    }
    return engines;
}

}  // namespace

void CPacketSinkView::SetSettingsRunner(SettingsRunner runner) {
    // An empty runner puts RunApplicationSettings back.
    Runner() = runner ? std::move(runner) : SettingsRunner(RunApplicationSettings);
}

bool CPacketSinkView::RunSinkSettings(omSettingsManager& manager, CPacketSink& sink,
                                      const std::filesystem::path* settingsFile,
                                      const std::function<bool()>& show, omDir* settings) {
    manager.SetNoApply(true);
    AddSinkSettingsPages(sink, manager);
    manager.SetInputTree(omDir());
    // A given settings file is applied without showing the dialog; otherwise show() decides, with
    // true meaning OK.
    const bool ok = settingsFile ? manager.ApplySettingsFile(*settingsFile) : show();
    if (!ok) return false;
    *settings = manager.GetWorkingTree();
    // A run that leaves a null working tree counts as failed, as does Cancel.
    return !settings->IsNull();
}

CPacketSinkView::~CPacketSinkView() {
    std::vector<CPacketSink*> sinks;
    // rows_ and rowState_ are emptied before any sink is deleted, so FindRow and RowOfSink find no
    // row for a sink being torn down.
    sinks.swap(rows_);
    rowState_.clear();
    for (CPacketSink* sink : sinks) {
        if (!sink) continue;
        sinks_.Remove(sink->ViewIndex());
        sink->SetView(nullptr, -1);
        // The view deletes each listed sink after freeing its slot and unhooking it.
        delete sink;
    }
}

wxWindow* CPacketSinkView::CreateViewWindow(wxWindow* parent) {
    wxWindow* window = CGridView::CreateViewWindow(parent);
    if (!window) return nullptr;
    CGridCtrl* grid = GetGrid();
    grid->SetNumberCols(kColumns);
    for (int col = 0; col < kColumns; ++col) grid->SetColWidth(col, kColumnWidths[col]);
    CUGCell heading;
    heading.SetText(std::string(LoadResString(kTitleStringId)).c_str());
    // Row -1 is the top heading; column 0 gets the title text.
    cells_.WriteCell(0, -1, heading);
    grid->SetDataSource(&cells_);
    // The title column takes the room the pane's width leaves beside the
    // fill bars; a title shortened to it shows whole in its tooltip.
    grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Deferred with CallAfter, so the fit runs after this size event has been handled.
        CallAfter([this] { FitTitles(); });
    });
    grid->GetGridWindow()->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        ShowTitleTip(event.GetPosition());
    });
    return window;
}

wxString CPacketSinkView::RowTitle(size_t index) const {
    wxDocument* doc = index < rowState_.size() ? rowState_[index].document.get() : nullptr;
    return doc ? doc->GetUserReadableName() : wxString();
}

void CPacketSinkView::FitTitles() {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    // Starting at the column's minimum keeps widest at or above kColumnWidths[0], which std::clamp
    // below needs.
    int widest = kColumnWidths[0];
    for (size_t i = 0; i < rows_.size(); ++i) {
        widest = std::max(widest, dc.GetTextExtent(RowTitle(i)).x + kCellMargins);
    }
    const int room = grid->GetClientSize().x - grid->GetRowLabelSize() - grid->GetColSize(1);
    // If the minimum were 150 px, the widest title 230 px and the room 400 px, the column gets 230
    // px; with only 100 px of room it stays at 150 px.
    const int width = std::clamp(room, kColumnWidths[0], widest);
    if (width != grid->GetColSize(0)) grid->SetColWidth(0, width);
    // Titles are shortened again against the new width.
    for (size_t i = 0; i < rows_.size(); ++i) WriteRow(i);
    grid->RedrawAll();
}

void CPacketSinkView::ShowTitleTip(const wxPoint& position) {
    CGridCtrl* grid = GetGrid();
    if (!grid) return;
    // Mouse positions are in the visible window; unscrolling maps them onto grid rows and columns.
    const wxPoint at = grid->CalcUnscrolledPosition(position);
    const long row = grid->YToRow(at.y);
    // Only title cells of sink rows get a tip; the button row and the bar column clear it.
    const bool title = grid->XToCol(at.x) == 0 && row >= 0 && row < NewButtonRow();
    const wxString tip = title ? RowTitle(static_cast<size_t>(row)) : wxString();
    wxWindow* window = grid->GetGridWindow();
    if (tip.empty()) {
        if (window->GetToolTip()) window->UnsetToolTip();
    } else if (window->GetToolTipText() != tip) {
        window->SetToolTip(tip);
    }
}

void CPacketSinkView::OnInitialUpdate() {
    // The two bar styles differ only in fill colour; WriteRow points each bar cell at one of them.
    idleBar_.SetBitmap(res::kBitmapHorzBar, kIdleFill, kWhite, res::kBitmapHorzBarCap);
    collectingBar_.SetBitmap(res::kBitmapHorzBar, kCollectingFill, kWhite, res::kBitmapHorzBarCap);
    CGridView::OnInitialUpdate();
}

void CPacketSinkView::OnUpdateHint(wxView*, int hint, void* object) {
    switch (hint) {
        case viewhint::kStartupDone:
            BuildEmptyGrid();
            break;
        case viewhint::kDocumentSaved:
            // Hints carry the sink or its document; a saved document may have a new title, so the
            // titles are refitted.
            if (FindRow(object) >= 0) FitTitles();
            break;
        case viewhint::kBufferEmptied:
            // RefreshFill redraws the rows it changes, so no full redraw follows.
            RefreshFill();
            return;
        case viewhint::kCollectStarted:
        case viewhint::kCollectStopped:
            if (const long row = FindRow(object); row >= 0) {
                // Only the colouring changes: the title colour and, for sinks with a fill, the bar
                // style.
                rowState_[row].collecting = hint == viewhint::kCollectStarted;
                if (rowState_[row].hasFill) WriteRow(static_cast<size_t>(row));
            }
            break;
        default:
            // Other hints redraw nothing.
            return;
    }
    if (CGridCtrl* grid = GetGrid()) grid->RedrawAll();
}

long CPacketSinkView::FindRow(void* object) const {
    if (!object) return -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Matches either the sink or its document.
        if (rows_[i] == object || rowState_[i].document.get() == object) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

long CPacketSinkView::RowOfSink(const CPacketSink* sink) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i] == sink) return static_cast<long>(i);
    }
    return -1;
}

void CPacketSinkView::BuildEmptyGrid() {
    // Sinks listed before start-up finished keep their rows.
    cells_.Reset(static_cast<long>(rows_.size()) + 1);
    for (size_t i = 0; i < rows_.size(); ++i) WriteRow(i);
    WriteNewButton();
    if (CGridCtrl* grid = GetGrid()) grid->SetNumberRows(cells_.GetNumRows());
}

void CPacketSinkView::WriteNewButton() {
    CUGCell button;
    button.SetText(std::string(LoadResString(kNewButtonStringId)).c_str());
    button.SetBackColor(SystemColour(wxSYS_COLOUR_BTNFACE));
    if (CGridCtrl* grid = GetGrid()) button.SetCellType(grid->ButtonIndex());
    cells_.WriteCell(0, NewButtonRow(), button);
}

void CPacketSinkView::WriteRow(size_t index) {
    const Row& state = rowState_[index];
    const long row = static_cast<long>(index);
    CUGCell title;
    wxString text = RowTitle(index);
    if (CGridCtrl* grid = GetGrid()) {
        wxClientDC dc(grid->GetGridWindow());
        dc.SetFont(grid->GetDefaultCellFont());
        const int room = grid->GetColSize(0) - kCellMargins;
        if (dc.GetTextExtent(text).x > room) {
            // Titles too wide for column 0 less its margins are cut at the end; the whole title is
            // in the tooltip.
            text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, std::max(room, 0));
        }
    }
    title.SetText(text.utf8_string().c_str());
    title.SetTextColor(state.collecting ? kCollectingTitle : SystemColour(wxSYS_COLOUR_WINDOWTEXT));
    cells_.WriteCell(0, row, title);
    CUGCell bar;
    if (state.hasFill) {
        CUGCell old;
        cells_.ReadCell(1, row, old);
        // The previous percent is kept, so a rewrite does not drop the bar to zero before the next
        // refresh; a cell that held no uint32 starts at 0.
        bar.SetUInt32(old.GetDataType() == CUGCell::kTypeUInt32 ? old.GetUInt32() : 0);
        if (CGridCtrl* grid = GetGrid()) bar.SetCellType(grid->HorzBarIndex());
        // The param carries the address of a bar style that is a member of this view.
        bar.SetParam(reinterpret_cast<intptr_t>(state.collecting ? &collectingBar_ : &idleBar_));
    }
    // A sink without a fill gets an empty cell, which also clears any earlier bar.
    cells_.WriteCell(1, row, bar);
}

void CPacketSinkView::OnGridButton(int col, long row) {
    if (col != 0 || row != NewButtonRow()) return;
    wxMenu menu;
    std::vector<size_t> entries;
    for (size_t n = 0; n < types_.Count(); ++n) {
        const CPacketSinkType* type = types_.At(n);
        if (!type->IsEnabled()) continue;
        // Menu ids are 1-based positions in entries: with types 0, 1 and 2 and type 1 disabled,
        // entries is {0, 2} and id 2 creates type 2.
        menu.Append(static_cast<int>(entries.size()) + 1,
                    wxString::FromUTF8(std::string(type->Name())));
        entries.push_back(n);
    }
    CGridCtrl* grid = GetGrid();
    if (!grid || entries.empty()) return;
    const wxRect cell = grid->GetCellRect(col, row);
    const int chosen = grid->GetPopupMenuSelectionFromUser(menu, cell.GetBottomLeft());
    // A dismissed menu gives no id in range, so nothing is created.
    if (chosen >= 1 && static_cast<size_t>(chosen) <= entries.size()) {
        CreateSinkByIndex(entries[chosen - 1]);
    }
}

void CPacketSinkView::OnGridKeyDown(int* key, bool) {
    if (*key != WXK_F1) return;
    ShowPacketSourcesHelp();
    *key = 0;
}

wxDocument* CPacketSinkView::CreateSinkByIndex(size_t n) {
    const CPacketSinkType* type = types_.At(n);
    return type ? CreateSinkWithSettings(*type, nullptr) : nullptr;
}

void CPacketSinkView::ShowMessage(uint32_t id) const {
    CCaptureAppContext* context = GetCaptureAppContext();
    // Automatic mode shows no message boxes.
    if (context && context->IsAutomaticMode()) return;
    wxMessageBox(wxString::FromUTF8(std::string(LoadResString(id))), wxTheApp->GetAppDisplayName(),
                 wxOK | wxICON_EXCLAMATION);
}

void CPacketSinkView::DeleteSink(CPacketSink* sink) {
    if (!sink) return;
    sinks_.Remove(sink->ViewIndex());
    sink->SetView(nullptr, -1);
    delete sink;
}

CPacketSink* CPacketSinkView::NewSink(const CPacketSinkType& type) {
    const int32_t index = sinks_.FindFreeIndex();
    // A negative index means no slot is free, so no sink is created.
    if (index < 0) return nullptr;
    uint32_t message = 0;
    CPacketSink* sink = type.CreateSink(Engines(), &message);
    if (!sink) {
        // The type may report a message id for its failure; 0 means there is nothing to show.
        if (message) ShowMessage(message);
        return nullptr;
    }
    // The slot is filled and the sink learns its index, which DeleteSink and RemoveSink use to
    // free it.
    sinks_.Set(index, sink);
    sink->SetView(this, index);
    return sink;
}

wxDocument* CPacketSinkView::CreateSinkWithSettings(const CPacketSinkType& type,
                                                    const std::filesystem::path* settingsFile) {
    CPacketSink* sink = NewSink(type);
    if (!sink) return nullptr;

    omDir settings;
    // Fails when the runner says no or leaves an empty tree, and the sink is freed.
    if (!Runner()(*sink, settingsFile, &settings) || !settings) {
        DeleteSink(sink);
        return nullptr;
    }
    sink->SetSettings(settings);
    // 4096 MB and more do not fit the 32-bit byte count.
    const int64_t bytes = int64_t{SinkBufferMegabytes(settings)} << 20;
    // 4095 MB is 4293918720 bytes and fits; 4096 MB is 4294967296, one past UINT32_MAX, and is
    // refused.
    if (bytes > UINT32_MAX || !sink->CreateBuffer(static_cast<uint32_t>(bytes))) {
        ShowMessage(kMsgBufferNotCreated);
        DeleteSink(sink);
        return nullptr;
    }
    wxDocument* doc = AddSinkRow(sink, std::string());
    CCaptureAppContext* context = GetCaptureAppContext();
    if (doc && context && context->IsAutoStart()) {
        if (wxView* first = doc->GetFirstView()) {
            // Queued rather than run, so auto-start happens after this creation has returned.
            first->QueueEvent(
                new wxCommandEvent(wxEVT_MENU, cmd::WxIdFromCommand(doccmd::kAutoStart)));
        }
    }
    return doc;
}

wxDocument* CPacketSinkView::CreateSink(const CPacketSinkType& type, const std::string& path) {
    CPacketSink* sink = NewSink(type);
    if (!sink) return nullptr;
    // This path asks for a zero-size buffer; on failure the sink is freed without a message.
    if (!sink->CreateBuffer(0)) {
        DeleteSink(sink);
        return nullptr;
    }
    return AddSinkRow(sink, path);
}

wxDocument* CPacketSinkView::AddSinkRow(CPacketSink* sink, const std::string& path) {
    if (!sink) return nullptr;
    CCaptureAppContext* context = GetCaptureAppContext();
    wxDocument* doc = context ? context->OpenSinkDocument(sink, path) : nullptr;
    if (!doc) {
        // The document may have closed the sink already while failing.
        if (sinks_.At(sink->ViewIndex()) == sink) DeleteSink(sink);
        return nullptr;
    }
    // If the slot no longer holds the sink after the open, the sink is put back in it.
    if (sink->ViewIndex() >= 0 && sinks_.At(sink->ViewIndex()) != sink) {
        sinks_.Set(sink->ViewIndex(), sink);
    }
    const size_t index = rows_.size();
    // The new cell row goes at the old sink count, just before the button row, which stays last.
    cells_.InsertRow(static_cast<long>(index));
    rows_.push_back(sink);
    Row state;
    state.document = doc;
    // Called with null, only the returned flag is used: whether the sink reports a fill level.
    state.hasFill = sink->GetFillPercent(nullptr);
    rowState_.push_back(state);
    WriteRow(index);
    WriteNewButton();
    if (CGridCtrl* grid = GetGrid()) grid->SetNumberRows(cells_.GetNumRows());
    // FitTitles also rewrites and redraws every row.
    FitTitles();
    return doc;
}

void CPacketSinkView::RemoveSink(CPacketSink* sink) {
    const long row = RowOfSink(sink);
    // A sink that is not listed is ignored.
    if (row < 0) return;
    sinks_.Remove(sink->ViewIndex());
    cells_.DeleteRow(row);
    rows_.erase(rows_.begin() + row);
    rowState_.erase(rowState_.begin() + row);
    sink->SetView(nullptr, -1);
    delete sink;
    if (CGridCtrl* grid = GetGrid()) grid->SetNumberRows(cells_.GetNumRows());
    FitTitles();
}

void CPacketSinkView::RefreshFill() {
    // A nested call made during the loop returns at once.
    if (refreshing_) return;
    refreshing_ = true;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!rowState_[i].hasFill) continue;
        int percent = 0;
        if (!rows_[i]->GetFillPercent(&percent)) continue;
        CUGCell bar;
        // The stored cell is read first so its cell type and bar style stay; only the percent
        // changes.
        cells_.ReadCell(1, static_cast<long>(i), bar);
        bar.SetUInt32(static_cast<uint32_t>(percent));
        cells_.WriteCell(1, static_cast<long>(i), bar);
        if (CGridCtrl* grid = GetGrid()) grid->RedrawRow(static_cast<long>(i));
    }
    refreshing_ = false;
}

void CPacketSinkView::PostFillRefresh() {
    // exchange returns the old flag, so while a refresh is queued, further posts do nothing.
    if (fillPosted_.exchange(true)) return;
    CallAfter([this] {
        // Cleared before refreshing, so a post made during the refresh queues another.
        fillPosted_ = false;
        RefreshFill();
    });
}
