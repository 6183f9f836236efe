#pragma once

// The base of the test applications of the capture documents' window tests
// (packet lists, statistics, reports): the real engines a document uses
// (filter bits, the built-in decoders, tick sources, an empty capture manager,
// the time reference, a settings tree) and fakes that record what documents
// post and broadcast. Each GUI test folder derives its application from it.

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/log.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "addressdb/gui/address_app_context.h"
#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"
#include "capture/notification_hub.h"
#include "capture/packet_source_base.h"
#include "capture/tick_notification_source.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "foundation/ui/help_context.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/time_reference.h"
#include "tests/capture_app_context_fake.h"

// A tick source that tells whether a sink is subscribed to it.
class WatchedTickSource : public CTickNotificationSource {
  public:
    using CTickNotificationSource::CTickNotificationSource;
    bool HasActiveSink(const CNotificationSinkBase* sink) {
        std::lock_guard guard(CNotificationHub::Lock());
        bool found = false;
        ForEachActiveSink([&](const CNotificationSinkBase* active) { found |= active == sink; });
        return found;
    }
};

// Records the help contexts the windows ask for.
class RecordingHelpService : public omHelpService {
  public:
    bool UsesHtmlHelp() const override { return false; }
    std::string HelpFilePath() const override { return {}; }
    void ShowControlHelp(const omControlHelpRequest&, int, int) override {}
    void ShowContext(uint32_t context) override { contexts.push_back(context); }

    std::vector<uint32_t> contexts;
};

class CaptureDocTestApp : public wxApp,
                          public CaptureAppContextFake,
                          public CAddressAppContext,
                          public omUiAppContext {
  public:
    // Errors go to stderr (a message box would wait for nobody); the engines start.
    void StartEngines() {
        delete wxLog::SetActiveTarget(new wxLogStderr());
        manager = std::make_unique<CDecodeModuleManager>(registry);
        manager->LoadDecoders(BuiltinDecodeLibraries());
        manager->CompleteLoading();
        linkFinder = std::make_unique<CModuleManagerLinkFinder>(*manager);
        time.Calibrate();
        tick1 = std::make_unique<WatchedTickSource>(500, true);
        tick2 = std::make_unique<WatchedTickSource>(500, false);
        settings.Reset();
        docManager = new wxDocManager();
    }

    // The document manager closes what is open before the engines stop.
    void StopEngines() {
        delete docManager;
        docManager = nullptr;
        tick1.reset();
        tick2.reset();
        manager->Clear();
    }

    CCaptureManager& GetCaptureManager() override { return captureManager; }
    CDecodeModuleManager& GetDecodeModuleManager() override { return *manager; }
    // Also the address windows' registry.
    CFilterBitRegistry& GetFilterBitRegistry() override { return registry; }
    CAddrDatabase& GetAddrDatabase() override { return manager->AddrDatabase(); }
    CTickNotificationSource* GetTickSource(int which) override {
        return which == kFixedTickSource   ? tick1.get()
               : which == kClockTickSource ? tick2.get()
                                           : nullptr;
    }
    bool IsAutomaticMode() const override { return automaticMode; }
    bool IsEasyStatistics() const override { return easyStatistics; }
    void UpdateAllDocumentViews(wxView*, uint32_t hint, wxObject*) override {
        broadcasts.push_back(hint);
    }
    void PostDocumentsHint(uint32_t hint, void* object) override {
        posted.emplace_back(hint, object);
    }
    // Worker jobs are kept until the test runs them (RunWorkerJobs) or they
    // are dropped: by their owner's cancel, as the worker drops them, or by
    // ResetRecords.
    bool PostWorkerJob(const void* owner, std::function<void()> run,
                       std::function<void()> drop) override {
        worker.push_back({owner, std::move(run), std::move(drop)});
        return true;
    }
    void CancelWorkerJobs(const void* owner) override {
        DropWorkerJobs([owner](const WorkerPost& post) { return post.owner == owner; });
    }
    // Runs the recorded jobs in order, as the worker would.
    void RunWorkerJobs() {
        std::vector<WorkerPost> jobs;
        jobs.swap(worker);
        for (WorkerPost& job : jobs) job.run();
    }
    wxDocument* OpenSinkDocument(CPacketSink*, const std::string&) override { return nullptr; }
    void ReportCaptureProblem(const std::string& text) override { captureProblems.push_back(text); }
    // An automatic run's outcomes, in the order they came.
    void AutomaticRunFailed(const std::string& why) override {
        automaticOutcomes.push_back("failed: " + why);
    }
    void AutomaticRunCutShort(AutomaticRunCut cut, const std::string& why) override {
        automaticOutcomes.push_back(
            (cut == AutomaticRunCut::kSourcesLost ? "sources lost: " : "stopped: ") + why);
    }
    void AutomaticRunDone() override { automaticOutcomes.push_back("done"); }

    omHelpService* GetHelpService() override { return &help; }
    omDir* GetSettingsTree() override { return &settings; }

    // Forgets what was recorded; the jobs not run are dropped.
    void ResetRecords() {
        broadcasts.clear();
        automaticOutcomes.clear();
        posted.clear();
        DropWorkerJobs([](const WorkerPost&) { return true; });
    }

    struct WorkerPost {
        const void* owner;
        std::function<void()> run;
        std::function<void()> drop;
    };

    std::vector<std::string> captureProblems;
    std::vector<std::string> automaticOutcomes;
    std::unique_ptr<CDecodeModuleManager> manager;
    std::unique_ptr<CModuleManagerLinkFinder> linkFinder;
    CCaptureManager captureManager;
    std::unique_ptr<WatchedTickSource> tick1;
    std::unique_ptr<WatchedTickSource> tick2;
    omDir settings;
    RecordingHelpService help;
    bool automaticMode = false;
    bool easyStatistics = true;  // the program's default
    std::vector<uint32_t> broadcasts;
    std::vector<std::pair<uint32_t, void*>> posted;
    std::vector<WorkerPost> worker;

    wxDocManager* docManager = nullptr;

  private:
    void DropWorkerJobs(const std::function<bool(const WorkerPost&)>& which) {
        std::vector<WorkerPost> kept;
        std::vector<WorkerPost> dropped;
        for (WorkerPost& post : worker) (which(post) ? dropped : kept).push_back(std::move(post));
        worker.swap(kept);
        for (WorkerPost& post : dropped) {
            if (post.drop) post.drop();
        }
    }
};
