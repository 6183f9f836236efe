/*
 * Owns one statistics collector, through a CStatModule, together with the list of views that show
 * it. A sink change, applied settings or Empty Buffer create, drop or replace the collector.
 * Capture threads reach the views through AddRowToViews, and timer ticks reach them through
 * UpdateViewsOnTick. Every method that switches the collector takes the hub lock first and then
 * the document's lock. A dropped collector is kept alive until every view has detached its data
 * source.
 */
#include "stats/gui/packet_stat_doc.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <mutex>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/doc_prompt.h"
#include "capture/notification_hub.h"
#include "foundation/values/hash_array.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketStatDoc, wxDocument);

namespace {

constexpr uint32_t kIdsConfirmResetStatistics = 3010;

}  // namespace

// The Empty Buffer menu command is bound here to OnEmptyBuffer.
CPacketStatDoc::CPacketStatDoc() : module_(this) {
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnEmptyBuffer(); },
        cmd::WxIdFromCommand(doccmd::kEmptyBuffer));
}

CPacketStatDoc::~CPacketStatDoc() {
    // A document deleted without its close (a failed open) still lets go of
    // its collector the safe way.
    std::lock_guard hub(CNotificationHub::Lock());
    // The locks are taken in the same order as everywhere else: hub first, then document.
    std::lock_guard guard(lock_);
    DropModuleLocked();
    module_.SetSink(nullptr);
}

const char* CPacketStatDoc::GetModuleKey() const { return StatModuleKeyOf(GetPacketSink()); }

bool CPacketStatDoc::CreateModule(const std::string& key) {
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    // This refuses while a collector exists. The title is set whenever a collector now exists,
    // even if Create reported that it could not connect.
    if (module_.Collector()) return false;
    const bool connected = module_.Create(key);
    if (module_.Collector()) SetTitleFromModule();
    return connected;
}

void CPacketStatDoc::DropModule() {
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    DropModuleLocked();
}

void CPacketStatDoc::DropModuleLocked() {
    // The released collector lives until this function returns, so every view detaches before it
    // is deleted.
    std::unique_ptr<CStatCollectorBase> old = module_.Release();
    if (!old) return;
    for (CPacketStatView* view : views_) view->DetachDataSource();
}

void CPacketStatDoc::ReplaceModuleLocked(const std::string& key) {
    DropModuleLocked();
    // CreateModule takes both locks again; lock_ is recursive. Views get new sources only when the
    // creation succeeds; otherwise they stay detached.
    if (!CreateModule(key)) return;
    for (CPacketStatView* view : views_) view->AttachDataSource();
}

CStatDataSrc* CPacketStatDoc::CreateViewDataSource() {
    std::lock_guard guard(lock_);
    CStatCollectorBase* collector = module_.Collector();
    return collector ? CreateStatDataSource(*collector) : nullptr;
}

void CPacketStatDoc::SetTitleFromModule() {
    CStatCollectorBase* collector = module_.Collector();
    if (!collector) return;
    const CCaptureAppContext* context = Context();
    // Without an application context, the default easy-statistics setting names the type.
    const bool easy = context ? context->IsEasyStatistics() : kEasyStatsDefault;
    SetDistinctTitle(wxString::FromUTF8(collector->GetStatType().GetDisplayName(easy)));
}

void CPacketStatDoc::AddStatView(CPacketStatView* view) {
    std::lock_guard guard(lock_);
    // Adding a view that is already listed does nothing.
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CPacketStatDoc::RemoveStatView(CPacketStatView* view) {
    std::lock_guard guard(lock_);
    std::erase(views_, view);
}

std::vector<CPacketStatView*> CPacketStatDoc::StatViews() {
    std::lock_guard guard(lock_);
    // A copy is returned so that callers can walk the views without holding the lock.
    return views_;
}

void CPacketStatDoc::AddRowToViews(uint32_t entryOffset) {
    std::lock_guard guard(lock_);
    for (CPacketStatView* view : views_) {
        // Views without a data source are skipped.
        if (CStatDataSrc* source = view->DataSource()) source->AddRow(entryOffset);
    }
}

void CPacketStatDoc::SetPacketSink(CPacketSink* sink) {
    // A sink that is handed back (a failed open) no longer counts into the
    // collector of this document.
    if (sink != GetPacketSink()) DropModule();
    vexaBaseDoc::SetPacketSink(sink);
    {
        std::lock_guard guard(lock_);
        // A sink that is not a statistics sink gives the module a null sink.
        module_.SetSink(dynamic_cast<CStatSink*>(sink));
    }
    // The collector named in the sink's settings is then made; this does nothing when a collector
    // already exists.
    if (const char* key = GetModuleKey()) CreateModule(key);
}

void CPacketStatDoc::UpdateViewsOnTick() {
    std::lock_guard guard(lock_);
    CStatCollectorBase* collector = module_.Collector();
    if (!collector) return;
    // The collector's tick and the refresh of every view run under the same lock hold.
    collector->Tick();
    RefreshViewSources();
}

void CPacketStatDoc::RefreshViewSources() {
    for (CPacketStatView* view : views_) {
        if (CStatDataSrc* source = view->DataSource()) source->Refresh();
    }
}

void CPacketStatDoc::OnCollectStopped() {
    // This returns at once once the close has begun, since OnCloseDocument sets the closing flag
    // before it stops collection.
    if (IsClosing()) return;
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    CStatCollectorBase* collector = module_.Collector();
    if (!collector) return;
    collector->CloseFinalInterval();
    RefreshViewSources();
}

void CPacketStatDoc::OnSettingsApplied(const char*) {
    const char* found = GetModuleKey();
    if (!found) return;
    const std::string key(found);
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    // With the same module, only the views' columns are rebuilt and the counts are kept; another
    // module gets a new collector.
    if (key != module_.Key()) {
        ReplaceModuleLocked(key);
    } else {
        for (CPacketStatView* view : views_) view->RebuildColumns();
    }
}

void CPacketStatDoc::OnEmptyBuffer() {
    const char* found = GetModuleKey();
    CStatCollectorBase* collector = Collector();
    // When there is nothing to reset, the method returns without asking.
    if (!GetPacketSink() || !collector || !found || collector->EntryArray().GetCount() == 0) {
        return;
    }
    const std::string key(found);
    // The question is asked before the locks are taken, so neither lock is held while the message
    // box is open.
    if (DocMessageBox(std::string(LoadResString(kIdsConfirmResetStatistics)),
                      wxYES_NO | wxICON_QUESTION, GetDocumentWindow()) != wxYES) {
        return;
    }
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    // Replacing the collector with a new one of the same key starts every count again from zero.
    ReplaceModuleLocked(key);
}

bool CPacketStatDoc::OnNewDocument() {
    if (!vexaBaseDoc::OnNewDocument()) return false;
    SetTitleFromModule();
    return true;
}

bool CPacketStatDoc::OnCloseDocument() {
    SetClosing();
    OnStopCollect();
    // The collector is disconnected while the sink still lives: Close may
    // delete the sink.
    DropModule();
    if (CPacketSink* sink = GetPacketSink()) {
        {
            std::lock_guard guard(lock_);
            module_.SetSink(nullptr);
        }
        // The base's sink pointer is cleared before Close, so the document holds no reference to a
        // sink that Close may delete.
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}
