#pragma once

#include <string_view>

#include "shell/gui/customize_manager_dlg.h"

class IF_CustomizeFrame;

// The program's customize dialog: the tabbed-MDI, toolbars, commands and
// shortcut-key pages and the program's fonts page.
class CVexaCustomizeManager : public COXCustomizeManager {
  public:
    CVexaCustomizeManager(wxWindow* parent, IF_CustomizeFrame& frame);
    ~CVexaCustomizeManager() override;

    std::string_view GetHelpTopicFile() const override { return "customize.txt"; }
    bool Destroy() override;

    // Shows the frame's modeless dialog (making it the first time; it
    // destroys itself when closed) with the page of that id, or the first
    // page when there is none. `dialog` is the frame's weak reference.
    static CVexaCustomizeManager* Open(wxWindow* parent, IF_CustomizeFrame& frame, int pageId,
                                       CVexaCustomizeManager*& dialog);

  private:
    CVexaCustomizeManager** owner_ = nullptr;
};
