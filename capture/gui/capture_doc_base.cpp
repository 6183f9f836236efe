#include "capture/gui/capture_doc_base.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/mdi.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_doc_template.h"
#include "capture/gui/sink_settings_pages.h"
#include "capture/gui/source_condition_notice.h"
#include "capture/notification_hub.h"
#include "capture/packet_sink.h"
#include "capture/packet_source.h"
#include "capture/tick_notification_source.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"

namespace {

// Subscriptions are made by the hub thread. Start collect waits for its own,
// so that a stop right after it always finds the sink to take off (a
// subscription still on its way would otherwise outlive the document).
void WaitUntilSubscribed(CTickNotificationSource& source, const CNotificationSinkBase* sink) {
    constexpr int kTries = 2000;
    for (int i = 0; i < kTries; ++i) {
        bool found = false;
        {
            std::lock_guard guard(CNotificationHub::Lock());
            source.ForEachActiveSink(
                [&](const CNotificationSinkBase* active) { found |= active == sink; });
        }
        if (found) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct SettingsRun {
    void* document;
    omSettingsManager* manager;
};

}  // namespace

void CBaseDocViewUpdateNotificationSink::OnTickAction() {
    IF_CaptureDocument* document = Document();
    if (!document || busy_.exchange(true, std::memory_order_acquire)) return;
    document->UpdateViewsOnTick();
    busy_.store(false, std::memory_order_release);
}

template <typename TBase>
vexaBaseDoc<TBase>::vexaBaseDoc()
    : context_(GetCaptureAppContext()),
      captureManager_(context_ ? &context_->GetCaptureManager() : nullptr) {
    const auto command = [](int id) { return cmd::WxIdFromCommand(id); };
    this->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnStartCommand(); }, command(doccmd::kStartCollect));
    this->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnStopCollect(); }, command(doccmd::kStopCollect));
    this->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnCaptureSettings(); },
        command(doccmd::kCaptureSettings));
    this->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAutoStart(); }, command(doccmd::kAutoStart));
    this->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) { event.Enable(!readOnlyContent_ && !collecting_); },
        command(doccmd::kStartCollect));
    this->Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(collecting_); },
        command(doccmd::kStopCollect));
    this->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            if (readOnlyContent_) event.Enable(false);
        },
        command(doccmd::kCaptureSettings));
}

template <typename TBase>
vexaBaseDoc<TBase>::~vexaBaseDoc() {
    // A document deleted without its close (a failed open) may still collect;
    // no tick may reach it once it is gone.
    if (collecting_) {
        closing_ = true;
        OnStopCollect();
    }
    tickSink_.SetDocument(nullptr);
}

template <typename TBase>
void vexaBaseDoc<TBase>::SetPacketSink(CPacketSink* sink) {
    sink_ = sink;
    if (sink) sinkBit_ = sink->FilterBit();
}

template <typename TBase>
bool vexaBaseDoc<TBase>::OnNewDocument() {
    if (!TBase::OnNewDocument()) return false;
    if (auto* sinkTemplate = dynamic_cast<CPacketSinkDocTemplate*>(this->GetDocumentTemplate())) {
        SetDocumentTitle(sinkTemplate->NextDefaultTitle());
    }
    return true;
}

template <typename TBase>
void vexaBaseDoc<TBase>::SetDocumentTitle(const wxString& title) {
    this->SetTitle(title);
    for (wxView* view : this->GetViewsVector()) view->OnChangeFilename();
}

template <typename TBase>
void vexaBaseDoc<TBase>::SetDistinctTitle(const wxString& name) {
    std::vector<wxString> taken;
    if (wxDocManager* manager = this->GetDocumentManager()) {
        for (const wxDocument* doc : manager->GetDocumentsVector()) {
            if (doc != this) taken.push_back(doc->GetTitle());
        }
    }
    wxString title = name;
    for (int n = 2; std::find(taken.begin(), taken.end(), title) != taken.end(); ++n) {
        title = wxString::Format("%s (%d)", name, n);
    }
    SetDocumentTitle(title);
}

template <typename TBase>
bool vexaBaseDoc<TBase>::OnSaveModified() {
    if (context_ && context_->IsAutomaticMode()) return true;
    // Asked to end by a signal: the changes go as the answer No drops them.
    if (context_ && context_->IsEndingOnSignal()) {
        this->Modify(false);
        return true;
    }
    if (!this->IsModified()) return true;
    // The question is about this document: its window comes to the front.
    if (auto* child = dynamic_cast<wxMDIChildFrame*>(this->GetDocumentWindow())) {
        child->Activate();
    }
    const std::string text = "Save changes to " + this->GetUserReadableName().utf8_string() + "?";
    const long style = wxYES_NO | wxCANCEL | wxICON_EXCLAMATION;
    switch (DocMessageBox(text, style, this->GetDocumentWindow())) {
        case wxYES:
            return this->Save();
        case wxNO:
            this->Modify(false);
            return true;
        default:
            return false;
    }
}

template <typename TBase>
bool vexaBaseDoc<TBase>::CollectsFrom(const CPacketSourceBase& source) const {
    return collecting_ && sink_ && sink_->ChoosesSource(source);
}

template <typename TBase>
std::vector<CPacketSourceBase*> vexaBaseDoc<TBase>::Sources() const {
    std::vector<CPacketSourceBase*> sources;
    if (!captureManager_) return sources;
    for (const std::unique_ptr<CPacketSource>& source : captureManager_->Sources()) {
        sources.push_back(source.get());
    }
    return sources;
}

template <typename TBase>
CTickNotificationSource* vexaBaseDoc<TBase>::TickSource() {
    const int which = GetTickSource();
    if (!context_ || (which != CCaptureAppContext::kFixedTickSource &&
                      which != CCaptureAppContext::kClockTickSource)) {
        return nullptr;
    }
    return context_->GetTickSource(which);
}

template <typename TBase>
void vexaBaseDoc<TBase>::OnStartCollect() {
    if (collecting_ || readOnlyContent_) return;
    collecting_ = true;
    OnCollectStarting();
    // The sink's bit is active before the sink joins its sources: reception
    // starts as soon as the hub thread makes the first subscription, and the
    // frames dispatched before the bit were set would reach no sink (a
    // replayed adapter plays its whole file at that moment).
    CFilterBitRegistry* registry = context_ ? &context_->GetFilterBitRegistry() : nullptr;
    if (registry) registry->ActivateBits(sinkBit_ & registry->AllocatedBits());
    if (!sink_ || !sink_->AttachToSources(Sources(), false)) {
        if (registry) registry->DeactivateBits(sinkBit_);
        collecting_ = false;
        return;
    }
    if (context_) context_->PostDocumentsHint(viewhint::kCollectStarted, sink_);
    tickSink_.SetDocument(this);
    if (CTickNotificationSource* source = TickSource(); source && source->Subscribe(&tickSink_)) {
        WaitUntilSubscribed(*source, &tickSink_);
    }
}

template <typename TBase>
void vexaBaseDoc<TBase>::OnStartCommand() {
    // A source that ended before this start (a replayed file played to its
    // end), was removed or is down sends this document nothing (for now).
    const std::vector<CPacketSourceBase*> silent =
        sink_ ? sink_->SourcesNotDelivering(Sources()) : std::vector<CPacketSourceBase*>();
    OnStartCollect();
    if (collecting_ && !silent.empty()) TellSilentSources(silent);
    if (collecting_ || readOnlyContent_ || !context_ || !Sources().empty()) return;
    // Without capture the start does nothing; the user who asked is told why.
    std::string text = "Collection cannot start: there are no packet sources.";
    const std::string& why = captureManager_ ? captureManager_->StatusText() : std::string();
    if (!why.empty()) text += "\n" + why;
    context_->ReportCaptureProblem(text);
}

template <typename TBase>
void vexaBaseDoc<TBase>::OnStopCollect() {
    if (!collecting_) return;
    collecting_ = false;
    // A tick already running finds no document from here on.
    tickSink_.SetDocument(nullptr);
    if (context_) context_->GetFilterBitRegistry().DeactivateBits(sinkBit_);
    if (sink_) sink_->DetachFromSources(Sources());
    if (CTickNotificationSource* source = TickSource()) source->Unsubscribe(&tickSink_);
    OnCollectStopped();
    if (!closing_ && context_) context_->PostDocumentsHint(viewhint::kCollectStopped, sink_);
}

// The applied callback's user value: the document and its dialog's manager.
template <typename TBase>
void vexaBaseDoc<TBase>::SettingsApplied(void* run, const char* pageKey) {
    const auto& settingsRun = *static_cast<const SettingsRun*>(run);
    auto* document = static_cast<vexaBaseDoc*>(settingsRun.document);
    // What Apply stored holds from now on, as after OK: the document reads
    // it from the sink.
    if (document->sink_) document->sink_->SetSettings(settingsRun.manager->GetWorkingTree());
    document->OnSettingsApplied(pageKey);
}

template <typename TBase>
void vexaBaseDoc<TBase>::OnCaptureSettings() {
    if (!sink_ || !context_) return;
    omSettingsManager* settings = context_->GetSettingsManager(sinkBit_);
    if (!settings) return;
    omSettingsManager& manager = *settings;
    SettingsRun run{this, &manager};
    if (SupportsSettingsApply()) {
        manager.SetCallback(&vexaBaseDoc::SettingsApplied, &run);
        manager.SetNoApply(false);
    } else {
        manager.SetCallback(nullptr, nullptr);
        manager.SetNoApply(true);
    }
    AddSinkSettingsPages(*sink_, manager);
    // The dialog works on a copy: its pages store what they hold while the
    // dialog is still open (before another page may refuse, and the user
    // cancel), and only OK or Apply may reach the sink.
    omDir input;
    input.CopyDeep(sink_->Settings());
    manager.SetInputTree(input);
    const int answer = context_->RunSettingsDialog(manager, this->GetDocumentWindow());
    manager.SetCallback(nullptr, nullptr);  // `run` ends here
    if (answer != wxID_OK) return;
    sink_->SetSettings(manager.GetWorkingTree());
    if (collecting_) sink_->AttachToSources(Sources(), true);
    OnCaptureSettingsChanged();
}

template <typename TBase>
void vexaBaseDoc<TBase>::OnAutoStart() {
    if (collecting_ || readOnlyContent_ || !AllowsAutoStart()) return;
    wxView* view = this->GetFirstView();
    if (!view) return;
    // Routed by the view back to this document's Start collect.
    wxCommandEvent start(wxEVT_MENU, cmd::WxIdFromCommand(doccmd::kStartCollect));
    view->ProcessEvent(start);
}

template class vexaBaseDoc<wxDocument>;
