/*
 * Opens the web logger view's frame inside the application's top MDI frame, and defines the
 * invisible document template that pairs CWebLogDoc with CWebLogView under the "WebLog" names.
 */
#include "stats/reports/gui/web_log_view.h"

#include <wx/app.h>
#include <wx/mdi.h>

#include "foundation/ui/gui/frame_icon.h"
#include "stats/reports/gui/web_log_doc.h"
#include "stats/reports/gui/web_log_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWebLogView, wxView);

bool CWebLogView::OnCreate(wxDocument* document, long) {
    // With no application, or a top window that is not an MDI parent frame, there is nowhere to
    // put the frame, so the view fails to open.
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CWebLogFrame();
    if (!frame->Create(document, this, parent, document->GetUserReadableName())) {
        // The frame that failed to create is destroyed here, since nothing else holds it yet.
        frame->Destroy();
        return false;
    }
    SetFrame(frame);
    SetFrameIcon(frame, kIconId);
    frame->ActivateFrame();
    return true;
}

CWebLogDocTemplate::CWebLogDocTemplate(wxDocManager* manager)
    : CPacketSinkDocTemplate(manager, "Web Logger", wxString(), wxString(), wxString(), "WebLog",
                             "WebLog View", CLASSINFO(CWebLogDoc), CLASSINFO(CWebLogView), nullptr,
                             wxTEMPLATE_INVISIBLE) {}
