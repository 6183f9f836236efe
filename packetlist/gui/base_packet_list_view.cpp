#include "packetlist/gui/base_packet_list_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include <algorithm>
#include <vector>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/packet_sink_doc_template.h"
#include "capture/packet_decode_request.h"
#include "capture/packet_sink.h"
#include "decode/decode_module_manager.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/program_dump_settings.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "packetlist/packet_list_column_settings.h"
#include "resources/view_hints.h"

CBasePacketListView::CBasePacketListView() = default;
CBasePacketListView::~CBasePacketListView() = default;

void CBasePacketListView::DestroyGrid() {
    LeaveContainer();
    if (CPacketGrid* grid = grid_.get()) {
        grid->SetDecodeRowHandler({});
        grid->SetHighlightHandler({});
        delete grid;
    }
    SetShownPacket(-1, nullptr);
}

void CBasePacketListView::CancelDecode() {
    CCaptureAppContext* app = GetCaptureAppContext();
    if (app && container_) app->CancelWorkerJobs(container_);
}

void CBasePacketListView::LeaveContainer() {
    CPacketViewContainer* container = container_;
    if (!container) return;
    CancelDecode();
    if (CVexaDoc* document = container->document) {
        document->ReleaseViewFilter(*container, false);
        document->RemoveViewContainer(container);
        container->document = nullptr;
    }
    if (container->listView == this) container->listView = nullptr;
    container->SetDataSource(nullptr);
    container_ = nullptr;
}

bool CBasePacketListView::OnCreate(wxDocument* document, long) {
    if (GetViewWindow()) return true;
    auto* doc = dynamic_cast<CVexaDoc*>(document);
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!doc || !parent) return false;
    auto* frame = new CPacketListFrame();
    if (!frame->Create(doc, parent, document->GetUserReadableName(), this)) {
        // The frame must not delete this view: the caller does.
        frame->SetView(nullptr);
        SetDocChildFrame(nullptr);
        LeaveContainer();
        frame->Destroy();
        return false;
    }
    const auto* sinkTemplate =
        dynamic_cast<CPacketSinkDocTemplate*>(document->GetDocumentTemplate());
    if (!sinkTemplate || sinkTemplate->OpeningVisible()) {
        frame->ActivateFrame();
    }
    TitleWindows(*document, nullptr);
    return true;
}

void CBasePacketListView::OnChangeFilename() {
    if (wxDocument* document = GetDocument()) TitleWindows(*document, nullptr);
}

void CBasePacketListView::TitleWindows(wxDocument& document, const wxView* leaving) {
    std::vector<wxView*> views;
    for (wxView* view : document.GetViewsVector()) {
        if (view != leaving && view->GetFrame()) views.push_back(view);
    }
    const wxString name = document.GetUserReadableName();
    for (size_t i = 0; i < views.size(); ++i) {
        wxString title = name;
        if (views.size() > 1) title << ":" << (i + 1);
        if (document.IsModified()) title += "*";
        wxWindow* frame = views[i]->GetFrame();
        if (frame->GetLabel() != title) frame->SetLabel(title);
    }
}

bool CBasePacketListView::OnClose(bool deleteWindow) {
    CancelDecode();
    wxDocument* document = GetDocument();
    if (!document || document->GetViews().GetCount() <= 1) {
        if (!omWindowView::OnClose(deleteWindow)) return false;
    } else {
        TitleWindows(*document, this);
    }
    LeaveContainer();
    return true;
}

omDir CBasePacketListView::SettingsRoot() {
    omUiAppContext* context = GetUiAppContext();
    omDir* root = context ? context->GetSettingsTree() : nullptr;
    return root ? *root : omDir();
}

CVexaDoc* CBasePacketListView::Document() const { return dynamic_cast<CVexaDoc*>(GetDocument()); }

wxWindow* CBasePacketListView::CreateViewWindow(wxWindow* parent) {
    auto* grid = new CPacketGrid();
    grid->Attach(&DataSource(), &columns_);
    if (!grid->Create(parent, CPacketGrid::kControlId)) {
        delete grid;
        return nullptr;
    }
    grid->SetDecodeRowHandler([this](long row) { DecodeRow(row); });
    grid->SetHighlightHandler([this] { ShowHighlightedRow(); });
    if (CCaptureAppContext* app = GetCaptureAppContext()) {
        grid->SetProtocolNames(app->GetDecodeModuleManager().GetProtocolDirectory());
    }
    if (CPacketGrid::PacketListFont().GetFont()) grid->SetFontCache(&CPacketGrid::PacketListFont());
    grid_ = grid;
    return grid;
}

void CBasePacketListView::CopyColumnsFromSink(const omDir& sinkSettings) {
    if (!container_) return;
    omDir view = ViewPacketListColumns(container_->viewSettings, SettingsRoot());
    const omDir sink = SinkPacketListColumns(sinkSettings);
    if (sink) ReplacePacketListColumns(view, sink);
}

void CBasePacketListView::CopyColumnsToSink(omDir& sinkSettings) {
    if (!container_) return;
    const omDir view = ViewPacketListColumns(container_->viewSettings, SettingsRoot());
    omDir sink = sinkSettings.GetOrCreateSubDir(kPListColsKey).GetOrCreateSubDir(kPListColsListKey);
    if (view && sink) ReplacePacketListColumns(sink, view);
}

void CBasePacketListView::ApplyColumnLayout() {
    if (!container_) return;
    const PacketListColumnLayout layout =
        ResolvePacketListColumns(container_->viewSettings, omDir(), SettingsRoot(), true);
    std::lock_guard guard(pendingLock_);
    pending_ = layout;
    hasPending_ = true;
}

void CBasePacketListView::ApplyColumnLayoutNow(bool sinkFirst) {
    if (!container_) return;
    CVexaDoc* document = Document();
    CPacketSink* sink = document ? document->GetPacketSink() : nullptr;
    omDir sinkSettings = sink ? sink->Settings() : omDir();
    UseLayout(ResolvePacketListColumns(container_->viewSettings, sinkSettings, SettingsRoot(),
                                       sinkFirst));
}

void CBasePacketListView::TakePendingLayout() {
    PacketListColumnLayout layout;
    {
        std::lock_guard guard(pendingLock_);
        if (!hasPending_) return;
        layout = pending_;
        hasPending_ = false;
    }
    UseLayout(layout);
}

void CBasePacketListView::UseLayout(const PacketListColumnLayout& layout) {
    layout_ = layout;
    columns_.SetLayout(layout);
    columns_.Apply(DataSource());
    if (!grid_) return;
    grid_->SetNumberCols(layout.count);
    grid_->SetColumnWidths(layout);
    grid_->RedrawAll();
}

void CBasePacketListView::RefitColumns() {
    if (!grid_) return;
    // A column the user sized since the layout was made has its width
    // stored by now.
    const omDir root = SettingsRoot();
    for (int i = 0; i < layout_.count; ++i) {
        const int stored = StoredPacketListColumnWidth(root, layout_.ids[i], -1);
        if (stored < 0) continue;
        layout_.widths[i] = stored;
        layout_.widthStored[i] = true;
    }
    grid_->SetColumnWidths(layout_);
}

void CBasePacketListView::Repaint() {
    TakePendingLayout();
    if (grid_) grid_->RedrawAll();
}

void CBasePacketListView::PostDecodeRequest(PacketDecodeRequest* request) {
    if (!request) return;
    CCaptureAppContext* app = GetCaptureAppContext();
    // A document that let the container go may be freeing the sources
    // the packets point to.
    CDumpWriter* writer = container_ && container_->document ? &container_->DumpWriter() : nullptr;
    if (!app || !writer) {
        request->Release();
        return;
    }
    // The decode reads the request's packet (and through it the packet
    // source the document keeps) and fills the container's writer and panes:
    // the container is the owner, cancelled before it or the document's
    // sources go. Dropped, the request is given back undecoded.
    app->PostWorkerJob(
        container_, [request, writer] { DecodeRequestDetail(request, writer); },
        [request] { request->Release(); });
}

void CBasePacketListView::SetShownPacket(long row, CPacketDecodeInfo* info) {
    if (shownInfo_) shownInfo_->Release();
    shownRow_ = row;
    shownInfo_ = info;
}

bool CBasePacketListView::ShowsPacketOf(long row) {
    if (row < 0) return false;
    CPacketDecodeInfo* info = DataSource().GetRowDecodeInfo(row);
    const bool shown = info == shownInfo_ && (info || row == shownRow_);
    if (info) info->Release();
    return shown;
}

void CBasePacketListView::DecodeRow(long row) {
    SetShownPacket(row, DataSource().GetRowDecodeInfo(row));
    // The decode still under way is of the row shown before: it gives way,
    // so that the panes come to show this row.
    if (DataSource().Request().IsBusy()) CancelDecode();
    PacketDecodeRequest* request = DataSource().PrepareDecodeRequest(row);
    if (!request && DataSource().RecordBytesLost()) {
        if (CVexaDoc* document = Document()) document->ReportRecordBytesLost();
    }
    PostDecodeRequest(request);
}

void CBasePacketListView::ShowRow(long row) {
    if (!grid_ || row < 0 || row >= grid_->GetNumberRows()) return;
    grid_->SelectOnly(row);
    DecodeRow(row);
}

void CBasePacketListView::ShowCursorRow() {
    if (grid_) ShowRow(grid_->GetGridCursorRow());
}

void CBasePacketListView::DecodeShownRowAgain() {
    if (shownRow_ >= 0) DecodeRow(shownRow_);
}

void CBasePacketListView::ShowHighlightedRow() {
    if (!grid_) return;
    const long cursor = grid_->GetGridCursorRow();
    long row = grid_->NearestHighlightedRow(cursor);
    // The shown packet stays in the panes while it is highlighted, wherever
    // the cursor went.
    if (row != cursor && shownRow_ >= 0 && shownRow_ < grid_->GetNumberRows() &&
        grid_->IsInSelection(static_cast<int>(shownRow_), 0) && ShowsPacketOf(shownRow_)) {
        row = shownRow_;
    }
    if (row < 0) {
        if (shownRow_ >= 0) ClearPanes();
        return;
    }
    // The cursor marks the row the panes show.
    if (row != cursor) grid_->PlaceCursor(row);
    if (ShowsPacketOf(row)) {
        shownRow_ = row;
    } else {
        DecodeRow(row);
    }
}

void CBasePacketListView::ShowNoRow() {
    if (grid_) grid_->DropSelection();
    ClearPanes();
}

void CBasePacketListView::ClearPanes() {
    SetShownPacket(-1, nullptr);
    CancelDecode();
    if (!container_) return;
    for (wxView* pane : {container_->textView, container_->hexView}) {
        auto* rtf = dynamic_cast<CVexaRtfView*>(pane);
        if (rtf && rtf->Pane()) rtf->Pane()->Clear();
    }
}

CPacketDecodeInfo* CBasePacketListView::ShownPacket() {
    if (shownInfo_) shownInfo_->AddRef();
    return shownInfo_;
}

void CBasePacketListView::FollowShownPacket(CPacketDecodeInfo* shown) {
    long row = -1;
    const long rows = grid_ ? grid_->GetNumberRows() : 0;
    for (long r = DataSource().FirstHeldRow(); shown && r < rows && row < 0; ++r) {
        CPacketDecodeInfo* info = DataSource().GetRowDecodeInfo(r);
        if (info == shown) row = r;
        if (info) info->Release();
    }
    if (shown) shown->Release();
    if (row < 0) {
        // The view filter hides it, or no packet was shown: rows that came
        // back are neither selected nor shown.
        ShowNoRow();
        return;
    }
    // The panes keep showing it: only the row it has now is selected.
    shownRow_ = row;
    grid_->SelectOnly(row);
}

void CBasePacketListView::RefreshRows() {
    CVexaDoc* document = Document();
    if (!container_ || !document) return;
    const bool autoScroll = grid_ && grid_->IsAutoScroll();
    if (grid_) grid_->SetAutoScroll(false);
    DataSource().Refresh();
    if (grid_) grid_->SetAutoScroll(autoScroll);
}

void CBasePacketListView::OnInitialUpdate() {
    // The grid put its cursor on the first row as its first rows came, and
    // that move chose nothing: the row is shown and selected now.
    ShowCursorRow();
    omWindowView::OnInitialUpdate();
}

void CBasePacketListView::OnUpdateHint(wxView* sender, int hint, void*) {
    switch (hint) {
        case viewhint::kBufferChanged:
            RefreshRows();
            break;
        case viewhint::kRedrawRows:
            if (sender != this && grid_) grid_->RedrawAll();
            break;
        case viewhint::kColumnsReapplied:
            Repaint();
            break;
        case viewhint::kAddressNamesChanged:
            // The panes name the addresses too: the packet they show is
            // decoded again with the new names.
            if (grid_) grid_->RedrawAll();
            DecodeShownRowAgain();
            break;
        case viewhint::kDecodeFontChanged:
            // The worker may be dumping with the writer: it changes between
            // dumps, and the shown packet is dumped again in the new fonts.
            if (container_ && container_->HasDumpWriter()) {
                CancelDecode();
                container_->DumpWriter().SetFonts(ProgramDumpSettings());
            }
            DecodeShownRowAgain();
            break;
        case viewhint::kPacketListFontChanged:
            if (grid_) {
                grid_->SetFontCache(&CPacketGrid::PacketListFont());
                RefitColumns();
                grid_->RedrawAll();
            }
            break;
        default:
            // Names and colours of addresses and protocols are read when a
            // row is drawn: the visible rows are drawn again, as the
            // framework repaints a view on any other hint.
            if (grid_) grid_->RedrawAll();
            break;
    }
}

void CBasePacketListView::ToggleBookmark() {
    if (!grid_) return;
    const int row = grid_->GetGridCursorRow();
    if (row < 0) return;
    DataSource().ToggleMark(row, CPacketDecodeInfo::kBookmarkFlag);
    // Bookmarks are saved with the list: the save check asks for them.
    if (CVexaDoc* document = Document()) document->Modify(true);
    grid_->RedrawRow(row);
    if (wxDocument* document = GetDocument()) {
        UpdateAllViewsWithHint(document, this, viewhint::kRedrawRows, nullptr);
    }
}

bool CBasePacketListView::MoveToBookmark(bool forward) {
    if (!grid_) return false;
    return DataSource().FindMarked(grid_->GetGridCursorRow(), CPacketDecodeInfo::kBookmarkFlag,
                                   forward) != 0;
}

void CBasePacketListView::RemoveAllBookmarks() {
    if (CVexaDoc* document = Document())
        document->PostClearPacketFlags(CPacketDecodeInfo::kBookmarkFlag);
}

void CBasePacketListView::SetRelativeTimeOrigin() {
    CVexaDoc* document = Document();
    if (!grid_ || !document) return;
    uint64_t timestamp = 0;
    if (DataSource().GetTimestamp(grid_->GetGridCursorRow(), &timestamp) && timestamp != 0) {
        document->SetTimeOrigin(static_cast<int64_t>(timestamp));
    }
}

void CBasePacketListView::ToggleAutoScroll() {
    if (grid_) grid_->SetAutoScroll(!grid_->IsAutoScroll());
}
