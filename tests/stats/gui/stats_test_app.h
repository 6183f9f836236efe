#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <memory>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_source_base.h"
#include "capture/tick_notification_source.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/help_context.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/time_reference.h"

class CPacketStatDocTemplate;
class wxDocMDIParentFrame;

// Records the help contexts the windows ask for.
class StatsRecordingHelp : public omHelpService {
  public:
    bool UsesHtmlHelp() const override { return false; }
    std::string HelpFilePath() const override { return {}; }
    void ShowControlHelp(const omControlHelpRequest&, int, int) override {}
    void ShowContext(uint32_t context) override { contexts.push_back(context); }

    std::vector<uint32_t> contexts;
};

// The application of the statistics window tests: real engines (filter bits,
// the built-in decoders, tick sources, an empty capture manager), a settings
// tree for the column widths, and fakes for what the documents post.
class StatsTestApp : public wxApp, public CCaptureAppContext, public omUiAppContext {
  public:
    bool OnInit() override;
    int OnExit() override;

    CCaptureManager& GetCaptureManager() override { return captureManager; }
    CDecodeModuleManager& GetDecodeModuleManager() override { return *manager; }
    CFilterBitRegistry& GetFilterBitRegistry() override { return registry; }
    CTickNotificationSource* GetTickSource(int which) override {
        return which == kFixedTickSource   ? tick1.get()
               : which == kClockTickSource ? tick2.get()
                                           : nullptr;
    }
    const CTimeReference& GetTimeReference() const override { return time; }
    omSettingsManager* GetSettingsManager(uint32_t) override { return nullptr; }
    bool IsAutomaticMode() const override { return false; }
    bool IsAutoStart() const override { return false; }
    void UpdateAllDocumentViews(wxView*, uint32_t, wxObject*) override {}
    void PostDocumentsHint(uint32_t, void*) override {}
    bool PostWorkerMessage(uint32_t, uintptr_t, void*) override { return true; }
    wxDocument* OpenSinkDocument(CPacketSink*, const std::string&) override { return nullptr; }

    omHelpService* GetHelpService() override { return &help; }
    omDir* GetSettingsTree() override { return &settings; }

    CFilterBitRegistry registry;
    std::unique_ptr<CDecodeModuleManager> manager;
    std::unique_ptr<CModuleManagerLinkFinder> linkFinder;
    CCaptureManager captureManager;
    std::unique_ptr<CTickNotificationSource> tick1;
    std::unique_ptr<CTickNotificationSource> tick2;
    CTimeReference time;
    omDir settings;
    StatsRecordingHelp help;

    wxDocManager* docManager = nullptr;
    CPacketStatDocTemplate* statTemplate = nullptr;
    wxDocMDIParentFrame* mainFrame = nullptr;
};

inline StatsTestApp& TestApp() { return *static_cast<StatsTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
