#pragma once

#include <string>

#include "tests/capture_doc_test_app.h"

class CPacketSinkDocTemplate;

// The application of the packet-list document tests: the shared engines and
// fakes, and the live and file packet-list templates that open sinks'
// documents.
class DocsTestApp : public CaptureDocTestApp {
  public:
    bool OnInit() override;
    int OnExit() override;

    wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) override;

    CPacketSinkDocTemplate* liveTemplate = nullptr;
    CPacketSinkDocTemplate* fileTemplate = nullptr;
};

inline DocsTestApp& TestApp() { return *static_cast<DocsTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
