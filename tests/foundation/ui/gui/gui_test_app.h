#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/ui/help_context.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"

// Records what the windows ask of the help service.
class RecordingHelp : public omHelpService {
  public:
    bool UsesHtmlHelp() const override { return true; }
    std::string HelpFilePath() const override { return "vexa.chm"; }
    void ShowControlHelp(const omControlHelpRequest& request, int, int) override {
        controls.push_back(request);
    }
    void ShowContext(uint32_t context) override { contexts.push_back(context); }

    std::vector<omControlHelpRequest> controls;
    std::vector<uint32_t> contexts;
};

// The application of the GUI tests: a document manager and the services
// the foundation's windows look for.
class GuiTestApp : public wxApp, public omUiAppContext {
  public:
    bool OnInit() override;
    int OnExit() override;

    omHelpService* GetHelpService() override { return &help; }
    omDir* GetSettingsTree() override { return &settings; }

    RecordingHelp help;
    omDir settings;
    wxDocManager* docManager = nullptr;
};

inline GuiTestApp& TestApp() { return *static_cast<GuiTestApp*>(wxTheApp); }

#include "tests/gui_test_runner.h"
