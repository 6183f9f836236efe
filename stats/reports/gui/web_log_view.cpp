#include "stats/reports/gui/web_log_view.h"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/mstream.h>

#include "resources/image_resources.h"
#include "stats/reports/gui/web_log_doc.h"
#include "stats/reports/gui/web_log_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWebLogView, wxView);

namespace {

void SetFrameIcon(wxTopLevelWindow& frame, int iconId) {
    std::span<const uint8_t> png = FindImageResource(static_cast<uint32_t>(iconId));
    if (png.empty()) return;
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) return;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    frame.SetIcon(icon);
}

}  // namespace

bool CWebLogView::OnCreate(wxDocument* document, long) {
    auto* parent = dynamic_cast<wxMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent) return false;
    auto* frame = new CWebLogFrame();
    if (!frame->Create(document, this, parent, document->GetUserReadableName())) {
        frame->Destroy();
        return false;
    }
    SetFrame(frame);
    SetFrameIcon(*frame, kIconId);
    frame->ActivateFrame();
    return true;
}

CWebLogDocTemplate::CWebLogDocTemplate(wxDocManager* manager)
    : CPacketStatDocTemplate(manager, "Web Logger", wxString(), wxString(), wxString(), "WebLog",
                             "WebLog View", CLASSINFO(CWebLogDoc), CLASSINFO(CWebLogView), nullptr,
                             wxTEMPLATE_INVISIBLE) {}
