/*
 * Implements the status views and document templates of the two schedule document kinds, report
 * generators and scheduled collectors. Each view and template is bound to one constant
 * ScheduleWindowKind, which supplies its strings, extension, icon, heading and help topic. The
 * template creates the view, and the view's OnCreate opens a CScheduleFrame in the application's
 * top MDI frame.
 */
#include "stats/reports/gui/schedule_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include "resources/string_table.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/schedule_frame.h"

wxIMPLEMENT_ABSTRACT_CLASS(CScheduleView, CMessageView);
wxIMPLEMENT_DYNAMIC_CLASS(CReportView, CScheduleView);
wxIMPLEMENT_DYNAMIC_CLASS(CSchedCollView, CScheduleView);

namespace {

constexpr uint32_t kIdsTimeHeading = 287;

// These kinds have static storage, which the reference each view keeps in kind_ needs, since it
// must outlive every view.
constexpr ScheduleWindowKind kReportWindow{237, "", "Report View", 264, 224, 3};
constexpr ScheduleWindowKind kSchedCollWindow{280, "kpz", "SchedColl View", 284, 281, 8};

wxString ResString(uint32_t id) { return wxString::FromUTF8(std::string(LoadResString(id))); }

}  // namespace

void CScheduleView::GetColumnHeading(int col, std::string& text) const {
    // Column 0 shows the kind's status heading; every other column gets the shared time heading.
    text = std::string(LoadResString(col == 0 ? kind_.statusHeadingId : kIdsTimeHeading));
}

// Only a CScheduleDoc is asked to plan its first run; any other document is ignored.
void CScheduleView::OnInitMessages(wxDocument* doc) {
    if (auto* schedule = dynamic_cast<CScheduleDoc*>(doc)) schedule->ScheduleFirst();
}

bool CScheduleView::OnCreate(wxDocument* document, long) {
    // A view that already has its window is already shown, so a second call succeeds without
    // making a second frame.
    if (GetViewWindow()) return true;
    // The parent must be the application's top window, and it must be an MDI parent frame;
    // otherwise no frame is made.
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CScheduleFrame(kind_.helpId);
    if (!frame->Create(document, parent, document->GetUserReadableName(), this)) {
        frame->Destroy();
        return false;
    }
    frame->ActivateFrame();
    return true;
}

CReportView::CReportView() : CScheduleView(kReportWindow) {}

CSchedCollView::CSchedCollView() : CScheduleView(kSchedCollWindow) {}

// The kind's document name string is loaded for two of the template's names, and
// wxTEMPLATE_INVISIBLE marks the template invisible.
CScheduleDocTemplate::CScheduleDocTemplate(wxDocManager* manager, const ScheduleWindowKind& kind,
                                           wxClassInfo* docClass, wxClassInfo* viewClass)
    : CPacketSinkDocTemplate(manager, ResString(kind.documentNameId), wxString(), wxString(),
                             kind.extension, ResString(kind.documentNameId), kind.viewTypeName,
                             docClass, viewClass, nullptr, wxTEMPLATE_INVISIBLE) {}

CReportDocTemplate::CReportDocTemplate(wxDocManager* manager)
    : CScheduleDocTemplate(manager, kReportWindow, CLASSINFO(CReportDoc), CLASSINFO(CReportView)) {}

CSchedCollDocTemplate::CSchedCollDocTemplate(wxDocManager* manager)
    : CScheduleDocTemplate(manager, kSchedCollWindow, CLASSINFO(CSchedCollDoc),
                           CLASSINFO(CSchedCollView)) {}
