/*
 * Supplies the report generator's message view, its frame and its document template. When the
 * template makes a view, OnCreate opens a CReportFrame inside the application's top MDI frame. The
 * view's first messages schedule the document's first run.
 */
#include "stats/reports/gui/report_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include "resources/string_table.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/report_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CReportView, CMessageView);

namespace {

constexpr uint32_t kIdsDocumentName = 237;
constexpr uint32_t kIdsStatusHeading = 224;
constexpr uint32_t kIdsTimeHeading = 287;

// The template's document name, which new documents are titled after.
wxString DocumentName() {
    return wxString::FromUTF8(std::string(LoadResString(kIdsDocumentName)));
}

}  // namespace

void CReportView::GetColumnHeading(int col, std::string& text) const {
    // Column 0 gets the status heading and any other column gets the time heading.
    text = std::string(LoadResString(col == 0 ? kIdsStatusHeading : kIdsTimeHeading));
}

void CReportView::OnInitMessages(wxDocument* doc) {
    if (auto* report = dynamic_cast<CReportDoc*>(doc)) report->ScheduleFirst();
}

bool CReportView::OnCreate(wxDocument* document, long) {
    // A view that already has a window is not given a second frame.
    if (GetViewWindow()) return true;
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // Fails when the top window is missing or is not an MDI parent frame.
    if (!parent) return false;
    auto* frame = new CReportFrame();
    if (!frame->Create(document, parent, document->GetUserReadableName(), this)) {
        frame->Destroy();
        return false;
    }
    frame->ActivateFrame();
    return true;
}

// The document name serves as both the description and the default name of new documents; the
// template is invisible.
CReportDocTemplate::CReportDocTemplate(wxDocManager* manager)
    : CPacketSinkDocTemplate(
          manager, DocumentName(), wxString(), wxString(), wxString(), DocumentName(),
          "Report View", CLASSINFO(CReportDoc),
          CLASSINFO(CReportView), nullptr, wxTEMPLATE_INVISIBLE) {}
