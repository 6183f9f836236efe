#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"
#include "capture/notification_hub.h"
#include "capture/packet_source_base.h"
#include "capture/tick_notification_source.h"
#include "decode/decode_module_manager.h"
#include "foundation/values/time_reference.h"

class CPacketListDocTemplate;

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

// The application of the packet-list document tests: real engines (filter
// bits, the built-in decoders, tick sources, an empty capture manager), and
// fakes that record what the documents post and broadcast.
class DocsTestApp : public wxApp, public CCaptureAppContext {
  public:
    bool OnInit() override;
    int OnExit() override;

    CCaptureManager& GetCaptureManager() override { return captureManager; }
    CDecodeModuleManager& GetDecodeModuleManager() override { return *manager; }
    CFilterBitRegistry& GetFilterBitRegistry() override { return registry; }
    CTickNotificationSource* GetTickSource(int which) override {
        return which == kFixedTickSource ? tick1.get()
               : which == kClockTickSource ? tick2.get()
                                           : nullptr;
    }
    const CTimeReference& GetTimeReference() const override { return time; }
    omSettingsManager* GetSettingsManager(uint32_t filterBit) override {
        settingsBits.push_back(filterBit);
        return settingsManager;
    }
    int RunSettingsDialog(omSettingsManager& manager, wxWindow*) override {
        return runSettings ? runSettings(manager) : wxID_CANCEL;
    }
    bool IsAutomaticMode() const override { return automaticMode; }
    bool IsAutoStart() const override { return false; }
    void UpdateAllDocumentViews(wxView*, uint32_t hint, wxObject*) override {
        broadcasts.push_back(hint);
    }
    void PostDocumentsHint(uint32_t hint, void* object) override {
        posted.emplace_back(hint, object);
    }
    bool PostWorkerMessage(uint32_t message, uintptr_t wParam, void* lParam) override {
        worker.push_back({message, wParam, lParam});
        return true;
    }
    wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) override;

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
    };

    CFilterBitRegistry registry;
    std::unique_ptr<CDecodeModuleManager> manager;
    std::unique_ptr<CModuleManagerLinkFinder> linkFinder;
    CCaptureManager captureManager;
    std::unique_ptr<WatchedTickSource> tick1;
    std::unique_ptr<WatchedTickSource> tick2;
    CTimeReference time;
    bool automaticMode = false;
    std::vector<uint32_t> broadcasts;
    std::vector<std::pair<uint32_t, void*>> posted;
    std::vector<WorkerPost> worker;
    // The settings dialog: none unless a test gives a manager; the run is the
    // test's (it answers wxID_OK or wxID_CANCEL). The bits it was asked for.
    omSettingsManager* settingsManager = nullptr;
    std::function<int(omSettingsManager&)> runSettings;
    std::vector<uint32_t> settingsBits;

    wxDocManager* docManager = nullptr;
    CPacketListDocTemplate* liveTemplate = nullptr;
    CPacketListDocTemplate* fileTemplate = nullptr;
};

inline DocsTestApp& TestApp() { return *static_cast<DocsTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
