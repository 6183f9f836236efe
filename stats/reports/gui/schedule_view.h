#pragma once

#include <cstdint>

#include "capture/gui/packet_sink_doc_template.h"
#include "foundation/ui/gui/message_view.h"

// What tells the windows of one kind of schedule document from the other's.
struct ScheduleWindowKind {
    uint32_t documentNameId;   // string: new documents are titled after it
    const char* extension;     // of the files the runs write; empty for none
    const char* viewTypeName;  // the template's view type
    int iconId;
    uint32_t statusHeadingId;  // string: the first column's heading
    uint32_t helpId;           // the frame's help topic
};

// The status lines of a schedule document's runs: "<kind> Status" and
// "Time". Its first messages plan the first run.
class CScheduleView : public CMessageView {
  public:
    explicit CScheduleView(const ScheduleWindowKind& kind) : CMessageView(2), kind_(kind) {}

    int GetIconId() const override { return kind_.iconId; }
    void GetColumnHeading(int col, std::string& text) const override;
    void OnInitMessages(wxDocument* doc) override;

    // Made by the document template: the view opens its frame in the main
    // MDI frame and shows itself there.
    bool OnCreate(wxDocument* document, long flags) override;

  private:
    const ScheduleWindowKind& kind_;

    wxDECLARE_ABSTRACT_CLASS(CScheduleView);
};

// A report generator's window: "Report Status".
class CReportView : public CScheduleView {
  public:
    CReportView();

  private:
    wxDECLARE_DYNAMIC_CLASS(CReportView);
};

// A scheduled collector's window: "Collection Status".
class CSchedCollView : public CScheduleView {
  public:
    CSchedCollView();

  private:
    wxDECLARE_DYNAMIC_CLASS(CSchedCollView);
};

// The template of a schedule document kind; its new documents are titled
// after the kind's document name with a running number ("Report1").
class CScheduleDocTemplate : public CPacketSinkDocTemplate {
  public:
    CScheduleDocTemplate(wxDocManager* manager, const ScheduleWindowKind& kind,
                         wxClassInfo* docClass, wxClassInfo* viewClass);
};

// The report generators' template: "Report1", "Report2" ...
class CReportDocTemplate : public CScheduleDocTemplate {
  public:
    explicit CReportDocTemplate(wxDocManager* manager);
};

// The scheduled collectors' template: "Packet Collector1" ...; the runs'
// output takes the packet list's file extension.
class CSchedCollDocTemplate : public CScheduleDocTemplate {
  public:
    explicit CSchedCollDocTemplate(wxDocManager* manager);
};
