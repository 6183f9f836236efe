#pragma once

#include <map>
#include <string>

#include "capture/packet_sink.h"
#include "tests/capture_doc_test_app.h"

class CPacketSinkDocTemplate;
class wxDocMDIParentFrame;

// The application of the report, scheduled-collection, web-log and
// load-over-time window tests: the shared engines and fakes, a main frame,
// and one template per document kind, which opens the sinks' documents.
class ReportsTestApp : public CaptureDocTestApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) override;

    std::map<SinkDocumentKind, CPacketSinkDocTemplate*> templates;
    wxDocMDIParentFrame* mainFrame = nullptr;
};

inline ReportsTestApp& TestApp() { return *static_cast<ReportsTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
