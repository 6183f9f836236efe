#include "capture/gui/source_condition_notice.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>

#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/capture_doc_base.h"

void TellSourceLost() {
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!documents) return;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        if (auto* capture = dynamic_cast<IF_CaptureDocument*>(document)) capture->OnSourceLost();
    }
}

namespace {

constexpr int kTextWidth = 420;

wxBitmap NewsIcon(bool good) {
    return wxArtProvider::GetBitmap(good ? wxART_INFORMATION : wxART_WARNING, wxART_MESSAGE_BOX);
}

}  // namespace

CSourceConditionNotice::CSourceConditionNotice(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon_ = new wxStaticBitmap(this, wxID_ANY, NewsIcon(false));
    row->Add(icon_, 0, wxALL, 10);
    text_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    row->Add(text_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    all->Add(row, 1, wxEXPAND);
    auto* ok = new wxButton(this, wxID_OK);
    all->Add(ok, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizer(all);
    SetEscapeId(wxID_OK);
    // Nobody waits for the answer: closing the window ends it.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void CSourceConditionNotice::Tell(const std::string& text, bool good) {
    good_ = good;
    icon_->SetBitmap(NewsIcon(good));
    text_->SetLabelText(wxString::FromUTF8(text));
    text_->Wrap(FromDIP(kTextWidth));
    GetSizer()->SetSizeHints(this);
    Layout();
}

wxString CSourceConditionNotice::GetText() const { return text_->GetLabelText(); }

void TellSourceCondition(const CPacketSourceBase& source, SourceCondition condition,
                         wxWeakRef<CSourceConditionNotice>& notice) {
    const CDeviceInfo* info = source.GetDeviceInfo();
    CCaptureAppContext* context = GetCaptureAppContext();
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!info || !context || !documents) return;
    std::string names;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        const auto* capture = dynamic_cast<const IF_CaptureDocument*>(document);
        if (!capture || !capture->CollectsFrom(source)) continue;
        if (!names.empty()) names += ", ";
        names += document->GetUserReadableName().utf8_string();
    }
    if (names.empty()) return;
    const std::string note = SourceConditionNote(info->sourceIndex, info->adapterName, condition,
                                                 source.FailureReason());
    const std::string text = note + "\nCollecting from it: " + names + ".";
    if (context->IsAutomaticMode() || context->IsEndingOnSignal()) {
        context->ReportCaptureProblem(text);
        return;
    }
    auto* frame = dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow());
    if (frame && frame->GetStatusBar()) frame->SetStatusText(wxString::FromUTF8(note), 0);
    const bool good = condition == SourceCondition::kCapturing;
    if (notice && notice->IsBeingDeleted()) notice = nullptr;  // closed, not yet gone
    if (!notice) {
        if (good) return;
        notice = new CSourceConditionNotice(frame);
    }
    notice->Tell(text, good);
    if (!notice->IsShown()) {
        notice->CentreOnParent();
        notice->Show();
    } else if (!good) {
        notice->Raise();
    }
}
