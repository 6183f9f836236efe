#pragma once

#include "capture/gui/packet_sink_doc_template.h"
#include "foundation/ui/gui/message_view.h"

// The status lines of a scheduled collector's runs: "Collection Status" and
// "Time". Its first update plans the first scheduled run.
class CSchedCollView : public CMessageView {
  public:
    static constexpr int kIconId = 284;

    CSchedCollView() : CMessageView(2) {}

    int GetIconId() const override { return kIconId; }
    void GetColumnHeading(int col, std::string& text) const override;
    void OnInitMessages(wxDocument* doc) override;

    // Made by the document template: the view opens its frame in the main
    // MDI frame and shows itself there.
    bool OnCreate(wxDocument* document, long flags) override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CSchedCollView);
};

// The scheduled collector's template: its new documents are titled "Packet
// Collector1", "Packet Collector2" ... and its output takes the packet
// list's file extension.
class CSchedCollDocTemplate : public CPacketSinkDocTemplate {
  public:
    CSchedCollDocTemplate(wxDocManager* manager);
};
