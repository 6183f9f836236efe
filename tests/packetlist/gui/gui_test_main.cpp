// Test program main of the packet-list document tests.

#include "capture/gui/packet_sink_doc_template.h"
#include "capture/packet_sink.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "tests/packetlist/gui/docs_test_app.h"

// The views of the test templates: no window, nothing drawn.
class DocsTestView : public wxView {
  public:
    // No window and no drawing: the documents under test are driven only through their own methods
    // and the views the tests build themselves.
    void OnDraw(wxDC*) override {}

  private:
    wxDECLARE_DYNAMIC_CLASS(DocsTestView);
};
wxIMPLEMENT_DYNAMIC_CLASS(DocsTestView, wxView);

// The engines start before either template is built. Both templates use the same kpz filter and
// extension and differ in description, document class and type name, so OpenSinkDocument picks
// between them explicitly.
bool DocsTestApp::OnInit() {
    StartEngines();
    liveTemplate = new CPacketSinkDocTemplate(
        docManager, "Packet List", "*.kpz", "", "kpz", "PacketList", "Packet List View",
        wxCLASSINFO(CPacketListDoc), wxCLASSINFO(DocsTestView));
    fileTemplate = new CPacketSinkDocTemplate(
        docManager, "Vexa Files", "*.kpz", "", "kpz", "FilePacketList", "Packet List View",
        wxCLASSINFO(CFilePacketListDoc), wxCLASSINFO(DocsTestView));
    return true;
}

int DocsTestApp::OnExit() {
    StopEngines();
    return wxApp::OnExit();
}

wxDocument* DocsTestApp::OpenSinkDocument(CPacketSink* sink, const std::string& path) {
    // A sink whose kind is file packet list opens under the file template; a sink of any other
    // kind opens under the live template.
    CPacketSinkDocTemplate* docTemplate =
        sink->GetDocumentKind() == SinkDocumentKind::kFilePacketList ? fileTemplate : liveTemplate;
    return docTemplate->OpenDocumentFileWithSink(sink, path, true);
}

// RunGuiTests is given the app type, which TestApp() later reaches through wxTheApp.
int main(int argc, char** argv) { return RunGuiTests<DocsTestApp>(argc, argv); }
