#pragma once

#include <wx/docview.h>

#include "capture/gui/packet_sink_doc_template.h"

// The web logger's window: it draws nothing of its own and gives its frame
// the web logger's icon.
class CWebLogView : public wxView {
  public:
    static constexpr int kIconId = 265;

    // Made by the document template: opens its frame in the main MDI frame.
    bool OnCreate(wxDocument* document, long flags) override;
    void OnDraw(wxDC*) override {}

  private:
    wxDECLARE_DYNAMIC_CLASS(CWebLogView);
};

// The web logger's template, with the framework's document strings.
class CWebLogDocTemplate : public CPacketSinkDocTemplate {
  public:
    explicit CWebLogDocTemplate(wxDocManager* manager);
};
