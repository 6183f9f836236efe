#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/device_address_book.h"
#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "capture/tick_notification_source.h"
#include "decode/decode_module_manager.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/time_reference.h"
#include "tests/capture_app_context_fake.h"
#include "tests/without_worker.h"

// The document a sink opens in these tests: it only keeps its sink.
class SinkTestDoc : public wxDocument {
  public:
    CPacketSink* sink = nullptr;
    wxDECLARE_DYNAMIC_CLASS(SinkTestDoc);
};

// An address book that makes one address info per adapter address.
class TestAddressBook : public IF_DeviceAddressBook {
  public:
    ~TestAddressBook();
    IF_AddressInfo* SetDefaultMacName(const platform::MacAddress& mac,
                                      std::string_view name) override;
    IF_AddressInfo* FindOrAddMacAddr(const platform::MacAddress& mac) override;

    std::vector<std::pair<std::string, CAddrInfo*>> infos;
};

// A link finder that binds nothing: the replayed frames go undecoded.
class NoLinkFinder : public IF_LinkProtocolFinder {
  public:
    const omDecodeDataElem* FindLinkProtocol(const char*) override { return nullptr; }
};

// The application of the capture windows' tests: real engines where they
// are cheap (filter bits, tick sources, time, a capture manager over
// replayed files) and fakes for what the windows ask of the application
// (documents opened for sinks, hint broadcasts).
// No worker: every job is dropped.
class CaptureGuiTestApp : public wxApp,
                          public omUiAppContext,
                          public WithoutWorker<CaptureAppContextFake> {
  public:
    bool OnInit() override;
    int OnExit() override;

    // omUiAppContext
    omHelpService* GetHelpService() override { return nullptr; }
    omDir* GetSettingsTree() override { return &settings; }

    // CCaptureAppContext
    CCaptureManager& GetCaptureManager() override { return *capture; }
    CDecodeModuleManager& GetDecodeModuleManager() override { return *modules; }
    CTickNotificationSource* GetTickSource(int which) override {
        return which == 1 ? &fixedTicks : which == 2 ? &clockTicks : nullptr;
    }
    // The sink view's message boxes would wait for nobody: its tests run as
    // in automatic mode.
    bool IsAutomaticMode() const override { return true; }
    void UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject* object) override;
    void PostDocumentsHint(uint32_t hint, void* object) override;
    wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) override;

    // Starts a new capture manager over replayed files.
    bool StartCapture(const std::vector<std::string>& files);
    void StopCapture() { capture = std::make_unique<CCaptureManager>(); }
    // Capture through a starter that is not there: the program runs without
    // capture privilege.
    bool StartWithoutStarter();

    omDir settings;
    wxDocManager* docManager = nullptr;
    std::unique_ptr<CDecodeModuleManager> modules;
    CTickNotificationSource fixedTicks{500, true};
    CTickNotificationSource clockTicks{500, false};
    TestAddressBook book;
    NoLinkFinder finder;
    std::unique_ptr<CCaptureManager> capture = std::make_unique<CCaptureManager>();

    // What the fakes saw and do.
    std::vector<uint32_t> broadcastHints;
    wxDocument* sourcesDoc = nullptr;  // receives the broadcasts
    bool failDocumentOpen = false;
    bool closeSinkOnFailure = false;  // a failing document closes its sink itself
    std::vector<SinkTestDoc*> openedDocs;
};

inline CaptureGuiTestApp& TestApp() { return *static_cast<CaptureGuiTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
