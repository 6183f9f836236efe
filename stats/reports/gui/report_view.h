#pragma once

#include "capture/gui/packet_sink_doc_template.h"
#include "foundation/ui/gui/message_view.h"

// The status lines of a report generator's runs: "Report Status" and "Time".
// Its first messages plan the first run.
class CReportView : public CMessageView {
  public:
    static constexpr int kIconId = 264;

    CReportView() : CMessageView(2) {}

    int GetIconId() const override { return kIconId; }
    void GetColumnHeading(int col, std::string& text) const override;
    void OnInitMessages(wxDocument* doc) override;

    // Made by the document template: the view opens its frame in the main
    // MDI frame and shows itself there.
    bool OnCreate(wxDocument* document, long flags) override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CReportView);
};

// The report generator's template: its new documents are titled "Report1", "Report2" ...
class CReportDocTemplate : public CPacketSinkDocTemplate {
  public:
    explicit CReportDocTemplate(wxDocManager* manager);
};
