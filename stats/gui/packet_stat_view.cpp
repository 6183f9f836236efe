#include "stats/gui/packet_stat_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/ui/column_widths.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_frame.h"
#include "stats/gui/stat_grid.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketStatView, omWindowView);

CPacketStatView::CPacketStatView() {
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (grid_) grid_->CopySelected(false);
        },
        cmd::WxIdFromCommand(cmd::kEditCopy));
}

CPacketStatView::~CPacketStatView() {
    // The window goes after this part of the view: it must not call back.
    if (grid_) grid_->Unbind(wxEVT_DESTROY, &CPacketStatView::OnGridDestroyed, this);
    Teardown();
}

void CPacketStatView::OnGridDestroyed(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == grid_) {
        // The grid's own parts are gone already: nothing may call it.
        grid_ = nullptr;
        Teardown();
    }
    event.Skip();
}

CPacketStatDoc* CPacketStatView::StatDocument() const {
    return dynamic_cast<CPacketStatDoc*>(GetDocument());
}

wxWindow* CPacketStatView::CreateViewWindow(wxWindow* parent) {
    auto* grid = new CStatGrid();
    if (!grid->Create(parent, CStatGrid::kControlId)) {
        delete grid;
        return nullptr;
    }
    grid_ = grid;
    // A grid destroyed before the view (its frame went first) must not be
    // told row counts any more.
    grid->Bind(wxEVT_DESTROY, &CPacketStatView::OnGridDestroyed, this);
    if (CPacketStatDoc* document = StatDocument()) {
        registeredWith_ = document;
        document->AddStatView(this);
    }
    AttachDataSource();
    return grid;
}

void CPacketStatView::Teardown() {
    CPacketStatDoc* document = registeredWith_;
    registeredWith_ = nullptr;
    if (!document) return;
    // Out of the document's list first: no tick or row notice reaches the
    // view from here on.
    std::lock_guard guard(document->Lock());
    document->RemoveStatView(this);
    DetachDataSource();
}

bool CPacketStatView::OnCreate(wxDocument* document, long) {
    if (GetViewWindow()) return true;
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CPacketStatFrame();
    if (!frame->Create(document, parent, document->GetUserReadableName(), this)) {
        frame->Destroy();
        return false;
    }
    frame->ActivateFrame();
    return true;
}

bool CPacketStatView::OnClose(bool deleteWindow) {
    // Closing one of several windows leaves the document and its counts; the
    // framework closes the document with its last view.
    wxDocument* document = GetDocument();
    if (document && document->GetViews().GetCount() > 1) {
        Teardown();
        return true;
    }
    if (!omWindowView::OnClose(deleteWindow)) return false;
    Teardown();
    return true;
}

void CPacketStatView::AttachDataSource() {
    CPacketStatDoc* document = StatDocument();
    if (!document || !grid_) return;
    std::lock_guard guard(document->Lock());
    if (source_) return;
    CStatDataSrc* source = document->CreateViewDataSource();
    if (!source) return;
    grid_->AttachSource(source);
    ApplyColumnLayout(*document, *source);
    source_ = source;
    source->Refresh();
}

void CPacketStatView::DetachDataSource() {
    CStatDataSrc* source = source_;
    if (!source) return;
    source_ = nullptr;
    if (grid_) {
        grid_->SetNumberRows(0);
        grid_->SetNumberCols(0);
        grid_->AttachSource(nullptr);
    }
    source->SetGrid(nullptr);
    source->Detach();
    delete source;
}

void CPacketStatView::RebuildColumns() {
    CPacketStatDoc* document = StatDocument();
    if (!document) return;
    std::lock_guard guard(document->Lock());
    CStatDataSrc* source = source_;
    if (!source) return;
    source_ = nullptr;
    CStatCollectorBase* collector = source->Collector();
    if (grid_) grid_->SetNumberCols(0);
    source->Detach();
    ApplyColumnLayout(*document, *source);
    source->AttachCollector(collector);
    source->Refresh();
    source_ = source;
}

void CPacketStatView::ApplyColumnLayout(CPacketStatDoc& document, CStatDataSrc& source) {
    CPacketSink* sink = document.GetPacketSink();
    if (!sink) return;
    omDir section;
    omDir columns;
    if (!sink->Settings().FindSubDir(kStatSettingsSection, section) ||
        !section.FindSubDir(kStatColumnsKey, columns)) {
        return;
    }
    omDir widths;
    if (omUiAppContext* context = GetUiAppContext()) {
        if (omDir* tree = context->GetSettingsTree(); tree && *tree) {
            omDir all = tree->GetOrCreateSubDir(kColumnWidthDirName);
            if (all) widths = all.GetOrCreateSubDir(source.GetName());
        }
    }
    int shownWidths[kMaxStatColumns] = {};
    // The columns at their default width, by their name; null for the others.
    const char* defaultWidthNames[kMaxStatColumns] = {};
    std::vector<int> fitted;
    bool addressColumns = false;
    int count = 0;
    for (; count < kMaxStatColumns; ++count) {
        const auto* value = dynamic_cast<const omDirStatColumnEntry*>(
            columns.FindIndexedValue(count, &omDirStatColumnEntry::CreateInstance));
        if (!value) break;
        const omDirStatColumnEntry::Fields& fields = value->Get();
        StatColumnSetting setting;
        setting.columnId = fields.columnId;
        setting.displayType = fields.displayType;
        setting.width = fields.width;
        setting.barMinimum = fields.barMinimum;
        setting.barMaximum = fields.barMaximum;
        setting.colour = fields.colour;
        source.SetColumn(count, setting);
        const StatColumnDef& def = source.GetColumnDef(fields.columnId);
        const int stored = widths ? widths.GetIndexedInt(fields.columnId, -1) : -1;
        shownWidths[count] = stored >= 0 ? stored : fields.width;
        if (stored < 0 && fields.width == static_cast<int32_t>(def.width)) {
            defaultWidthNames[count] = def.name;
        }
        // Addresses and protocol names widen their column as they come, into
        // the room the counts leave, unless the user sized it; a text cut
        // shows whole in the pointer's tip.
        if (stored < 0 && def.IsText()) fitted.push_back(count);
        if (def.IsText() && !def.IsProtocolText()) addressColumns = true;
    }
    source.SetColumnCount(count);
    if (!grid_) return;
    grid_->SetNumberCols(count);
    for (int i = 0; i < count; ++i) {
        // A column at its default width leaves its heading room for the sort
        // arrow beside the whole name.
        if (const char* name = defaultWidthNames[i]) {
            shownWidths[i] = std::max(shownWidths[i], grid_->SortedHeadingWidth(name));
        }
        grid_->SetColWidth(i, shownWidths[i]);
    }
    grid_->SetFittedColumns(std::move(fitted), addressColumns);
}

void CPacketStatView::OnUpdateHint(wxView*, int hint, void*) {
    if (hint == viewhint::kStatisticsFontChanged) {
        if (grid_) grid_->ApplyStatisticsFont();
    } else if (hint == viewhint::kAddressNamesChanged) {
        if (CPacketStatDoc* document = StatDocument()) {
            std::lock_guard guard(document->Lock());
            if (source_) {
                // Text sorts follow the new names.
                source_->SetSort(source_->SortColumn(), source_->SortDirection());
                source_->Refresh();
            }
        }
    }
    if (grid_) grid_->RedrawAll();
}
