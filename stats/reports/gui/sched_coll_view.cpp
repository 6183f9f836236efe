/*
 * Supplies the scheduled collector's view and its template: the two column headings come from the
 * string table, the document's first run is planned when the view's messages begin, and the view
 * makes its own frame under the application's top MDI window. The template ties the collector
 * document class to this view class.
 */
#include "stats/reports/gui/sched_coll_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include "resources/string_table.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/sched_coll_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSchedCollView, CMessageView);

namespace {

constexpr uint32_t kIdsDocumentName = 280;
constexpr uint32_t kIdsStatusHeading = 281;
constexpr uint32_t kIdsTimeHeading = 287;

// The template's document name, which new documents are titled after.
wxString DocumentName() {
    return wxString::FromUTF8(std::string(LoadResString(kIdsDocumentName)));
}

}  // namespace

void CSchedCollView::GetColumnHeading(int col, std::string& text) const {
    // Column 0 gets the status heading; every other column number, not only 1, gets the time
    // heading.
    text = std::string(LoadResString(col == 0 ? kIdsStatusHeading : kIdsTimeHeading));
}

void CSchedCollView::OnInitMessages(wxDocument* doc) {
    if (auto* collector = dynamic_cast<CSchedCollDoc*>(doc)) collector->ScheduleFirst();
}

bool CSchedCollView::OnCreate(wxDocument* document, long) {
    // A view whose window already exists gets no second frame.
    if (GetViewWindow()) return true;
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CSchedCollFrame();
    if (!frame->Create(document, parent, document->GetUserReadableName(), this)) {
        // The frame never showed, so it is destroyed here and creation fails.
        frame->Destroy();
        return false;
    }
    frame->ActivateFrame();
    return true;
}

CSchedCollDocTemplate::CSchedCollDocTemplate(wxDocManager* manager)
    : CPacketSinkDocTemplate(
          manager, DocumentName(), wxString(), wxString(), "kpz", DocumentName(),
          "SchedColl View", CLASSINFO(CSchedCollDoc),
          CLASSINFO(CSchedCollView), nullptr, wxTEMPLATE_INVISIBLE) {}
