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
#include "capture/packet_decode_request.h"
#include "capture/packet_source_base.h"
#include "capture/tick_notification_source.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "foundation/ui/help_context.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/time_reference.h"
#include "resources/worker_jobs.h"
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
    bool PostWorkerMessage(uint32_t message, uintptr_t wParam, void* lParam,
                           const void* owner) override {
        worker.push_back({message, wParam, lParam, owner});
        return true;
    }
    // The owner's recorded jobs go, as the worker drops them: a decode
    // request is released.
    void CancelWorkerJobs(const void* owner) override {
        std::erase_if(worker, [owner](const WorkerPost& post) {
            if (post.owner != owner) return false;
            if (post.message == ::worker::kDetailDecode) {
                static_cast<PacketDecodeRequest*>(post.lParam)->Release();
            }
            return true;
        });
    }
    wxDocument* OpenSinkDocument(CPacketSink*, const std::string&) override { return nullptr; }
    void ReportCaptureProblem(const std::string& text) override { captureProblems.push_back(text); }

    omHelpService* GetHelpService() override { return &help; }
    omDir* GetSettingsTree() override { return &settings; }

    // Forgets what was recorded.
    void ResetRecords() {
        broadcasts.clear();
        posted.clear();
        worker.clear();
    }

    struct WorkerPost {
        uint32_t message;
        uintptr_t wParam;
        void* lParam;
        const void* owner;
    };

    std::vector<std::string> captureProblems;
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
};
