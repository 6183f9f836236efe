#pragma once

#include <wx/docmdi.h>

#include <cstdint>

// Base of the document frames: the first one opens maximized, and help on
// the frame opens the topic of the frame's help id.
class omMaxMDIChildWnd : public wxDocMDIChildFrame {
  public:
    omMaxMDIChildWnd();
    omMaxMDIChildWnd(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, wxWindowID id,
                     const wxString& title, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);

    // The frame's help id; 0 = none.
    virtual uint32_t GetHelpId() const { return 0; }
    // The help context the frame answers with: 0x60000 + its help id.
    uint32_t GetHelpContext() const;

    // Shows and activates the frame; with the default show command (-1) it
    // opens maximized when no other child frame is active yet.
    void ActivateFrame(int show = -1);

  private:
    void BindHelp();
};
