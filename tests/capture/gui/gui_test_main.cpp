// Test program main of the capture windows' tests.

#include <wx/image.h>

#include "foundation/ui/gui/window_view.h"
#include "foundation/values/library_types.h"
#include "foundation/values/type_registry.h"
#include "tests/capture/gui/capture_gui_test_app.h"

// Serves as the wx application for the capture GUI tests. OnInit registers image handlers and
// library types and creates the document manager and the decode module manager; OnExit tears them
// down again. A test address book hands out one address entry per MAC text, made on first lookup
// and deleted with the book. Hints are recorded in broadcastHints and then passed to the sources
// document's views, either at once or later through CallAfter. OpenSinkDocument fails on request,
// closing the sink if asked; otherwise it makes a titled SinkTestDoc, which the tests delete.
wxIMPLEMENT_DYNAMIC_CLASS(SinkTestDoc, wxDocument);

TestAddressBook::~TestAddressBook() {
    for (auto& [mac, info] : infos) delete info;
}

// Searches by the MAC's text, so the same address always returns the same entry; an unknown
// address gets a new entry with that text as its raw text.
IF_AddressInfo* TestAddressBook::FindOrAddMacAddr(const platform::MacAddress& mac) {
    const std::string text = MacText(mac);
    for (auto& [known, info] : infos) {
        if (known == text) return info;
    }
    auto* info = new CAddrInfo();
    info->SetRawText(text);
    infos.emplace_back(text, info);
    return info;
}

IF_AddressInfo* TestAddressBook::SetDefaultMacName(const platform::MacAddress& mac,
                                                   std::string_view name) {
    auto* info = static_cast<CAddrInfo*>(FindOrAddMacAddr(mac));
    // Only sets the system name while the user-edited flag is clear, so a name the user typed is
    // kept.
    if (!(info->Flags() & kAddrUserNameEdited)) info->SetSystemName(name);
    return info;
}

bool CaptureGuiTestApp::OnInit() {
    wxInitAllImageHandlers();
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    omTypeRegistry::Shared().Build();
    docManager = new wxDocManager();
    modules = std::make_unique<CDecodeModuleManager>(registry);
    time.Calibrate();
    return true;
}

int CaptureGuiTestApp::OnExit() {
    capture.reset();
    fixedTicks.StopThread();
    clockTicks.StopThread();
    delete docManager;
    docManager = nullptr;
    modules.reset();
    return wxApp::OnExit();
}

bool CaptureGuiTestApp::StartCapture(const std::vector<std::string>& files) {
    StopCapture();
    CaptureManagerOptions options;
    options.capture.replayFiles = files;
    return capture->Init({registry, finder, &book, time.Scale()}, options);
}

bool CaptureGuiTestApp::StartWithoutStarter() {
    StopCapture();
    CaptureManagerOptions options;
    options.path = CapturePath::kStarter;
    // No starter can exist at this path, so Init returns false; the tests then expect the
    // no-privilege status.
    options.starter.starterPath = "/nonexistent/vexa-test/Wirekeep";
    return capture->Init({registry, finder, &book, time.Scale()}, options);
}

void CaptureGuiTestApp::UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject*) {
    broadcastHints.push_back(hint);
    if (sourcesDoc) UpdateAllViewsWithHint(sourcesDoc, sender, static_cast<int>(hint), nullptr);
}

void CaptureGuiTestApp::PostDocumentsHint(uint32_t hint, void* object) {
    CallAfter([this, hint, object] {
        broadcastHints.push_back(hint);
        if (sourcesDoc) UpdateAllViewsWithHint(sourcesDoc, nullptr, static_cast<int>(hint), object);
    });
}

wxDocument* CaptureGuiTestApp::OpenSinkDocument(CPacketSink* sink, const std::string&) {
    if (failDocumentOpen) {
        if (closeSinkOnFailure) sink->Close();
        return nullptr;
    }
    auto* doc = new SinkTestDoc();
    doc->sink = sink;
    // Titles count from one: with two documents already opened, the next is "List 3".
    doc->SetTitle(wxString::Format("List %zu", openedDocs.size() + 1));
    openedDocs.push_back(doc);
    return doc;
}

int main(int argc, char** argv) { return RunGuiTests<CaptureGuiTestApp>(argc, argv); }
