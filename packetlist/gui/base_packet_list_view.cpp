#include "packetlist/gui/base_packet_list_view.h"

#include "capture/buffer_data_src_base.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "packetlist/packet_list_column_settings.h"

namespace {

constexpr uint32_t kBookmarkBit = 1;

}  // namespace

CBasePacketListView::CBasePacketListView() = default;
CBasePacketListView::~CBasePacketListView() = default;

void CBasePacketListView::DestroyGrid() {
    if (CPacketGrid* grid = grid_.get()) {
        grid->SetDecodeRowHandler({});
        delete grid;
    }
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
    columns_.SetLayout(layout);
    columns_.Apply(DataSource());
    if (!grid_) return;
    grid_->SetNumberCols(layout.count);
    for (int i = 0; i < layout.count; ++i) grid_->SetColWidth(i, layout.widths[i]);
    grid_->RedrawAll();
}

void CBasePacketListView::Repaint() {
    TakePendingLayout();
    if (grid_) grid_->RedrawAll();
}

void CBasePacketListView::PostDecodeRequest(PacketDecodeRequest* request) {
    if (!request) return;
    CCaptureAppContext* app = GetCaptureAppContext();
    CDumpWriter* writer = container_ ? &container_->DumpWriter() : nullptr;
    if (!app || !writer ||
        !app->PostWorkerMessage(kDecodePacketMessage, reinterpret_cast<uintptr_t>(writer),
                                request)) {
        request->Release();
    }
}

void CBasePacketListView::DecodeRow(long row) {
    PostDecodeRequest(DataSource().PrepareDecodeRequest(row));
}

void CBasePacketListView::RefreshRows() {
    CVexaDoc* document = Document();
    if (!container_ || !document || document->IsCollecting()) return;
    const bool autoScroll = grid_ && grid_->IsAutoScroll();
    if (grid_) grid_->SetAutoScroll(false);
    DataSource().Refresh();
    if (grid_) grid_->SetAutoScroll(autoScroll);
}

void CBasePacketListView::OnUpdateHint(wxView* sender, int hint, void*) {
    switch (hint) {
        case kHintRefreshRows:
            RefreshRows();
            break;
        case kHintRedrawRows:
            if (sender != this && grid_) grid_->RedrawAll();
            break;
        case kHintColumnsReapplied:
            Repaint();
            break;
        default:
            break;
    }
}

void CBasePacketListView::ToggleBookmark() {
    if (!grid_) return;
    const int row = grid_->GetGridCursorRow();
    if (row < 0) return;
    DataSource().ToggleMark(row, kBookmarkBit);
    grid_->RedrawRow(row);
    if (wxDocument* document = GetDocument()) {
        UpdateAllViewsWithHint(document, this, kHintRedrawRows, nullptr);
    }
}

bool CBasePacketListView::MoveToBookmark(bool forward) {
    if (!grid_) return false;
    return DataSource().FindMarked(grid_->GetGridCursorRow(), kBookmarkBit, forward) != 0;
}

void CBasePacketListView::RemoveAllBookmarks() {
    if (CVexaDoc* document = Document()) document->PostClearPacketFlags(kBookmarkBit);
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
