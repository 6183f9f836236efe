/*
 * Tells the user when packet sources stop or come back. Silent sources are summed up on the status
 * line, and only conditions not yet marked told go to the app context's problem report. One
 * source's change names the capture documents collecting from it. It then goes to the problem
 * report in automatic mode or when ending on a signal, or else to a modeless notice that a
 * per-source weak reference reuses instead of stacking, and that destroys itself when closed.
 */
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

// Every open document that is a capture document hears OnSourceLost; other documents are skipped,
// and without a document manager nothing happens.
void TellSourceLost() {
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!documents) return;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        if (auto* capture = dynamic_cast<IF_CaptureDocument*>(document)) capture->OnSourceLost();
    }
}

namespace {

// Notice text wraps at this width in device-independent pixels, scaled by FromDIP in Tell.
constexpr int kTextWidth = 420;

wxBitmap NewsIcon(bool good) {
    return wxArtProvider::GetBitmap(good ? wxART_INFORMATION : wxART_WARNING, wxART_MESSAGE_BOX);
}

void AddLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += '\n';
    text += line;
}

// Newlines become two spaces because the status field shows one line; without a top frame that has
// a status bar the text is dropped.
void ShowOnStatusLine(const std::string& text) {
    auto* frame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!frame || !frame->GetStatusBar()) return;
    wxString line = wxString::FromUTF8(text);
    line.Replace("\n", "  ");
    frame->SetStatusText(line, 0);
}

}  // namespace

// lines gets every silent source's note, while untold gets only those whose MarkConditionTold call
// returns true, so a condition already reported is not reported twice. Null entries and sources
// capturing again are left out of both.
SilentSourcesNews NewsOfSilentSources(std::span<CPacketSourceBase* const> silent, bool markTold) {
    SilentSourcesNews news;
    for (const CPacketSourceBase* source : silent) {
        if (!source) continue;
        const SourceCondition condition = source->Condition();
        if (condition == SourceCondition::kCapturing) continue;  // up again meanwhile
        const std::string note = source->ConditionNote();
        AddLine(news.lines, note);
        if (markTold && source->MarkConditionTold(condition)) AddLine(news.untold, note);
    }
    return news;
}

void TellSilentSources(std::span<CPacketSourceBase* const> silent) {
    const SilentSourcesNews news = NewsOfSilentSources(silent, true);
    if (news.lines.empty()) return;
    ShowOnStatusLine(news.lines);
    CCaptureAppContext* context = GetCaptureAppContext();
    if (context && !news.untold.empty()) context->ReportCaptureProblem(news.untold);
}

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

// A notice is reused for later news, so icon, text and wrap are set anew on each call, and
// SetSizeHints lets the dialog grow or shrink to the new text.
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
    // Up again: the next stop is news again.
    if (condition == SourceCondition::kCapturing) source.MarkConditionTold(condition);
    std::string names;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        const auto* capture = dynamic_cast<const IF_CaptureDocument*>(document);
        if (!capture || !capture->CollectsFrom(source)) continue;
        if (!names.empty()) names += ", ";
        names += document->GetUserReadableName().utf8_string();
    }
    // No document collects from this source, so there is no one to tell.
    if (names.empty()) return;
    const std::string note = SourceConditionNote(info->sourceIndex, info->adapterName, condition,
                                                 source.FailureReason(), source.MayComeBack());
    const std::string text = note + "\nCollecting from it: " + names + ".";
    source.MarkConditionTold(condition);
    // With no interactive user, or while ending on a signal, the text goes to the problem report
    // and no window opens.
    if (context->IsAutomaticMode() || context->IsEndingOnSignal()) {
        context->ReportCaptureProblem(text);
        return;
    }
    ShowOnStatusLine(note);
    auto* frame = dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow());
    const bool good = condition == SourceCondition::kCapturing;
    // A closed notice is destroyed lazily; treating it as gone makes a new window rather than
    // writing into a dying one.
    if (notice && notice->IsBeingDeleted()) notice = nullptr;  // closed, not yet gone
    if (!notice) {
        // Good news never opens a window of its own; it only updates one that is already open.
        if (good) return;
        notice = new CSourceConditionNotice(frame);
    }
    notice->Tell(text, good);
    // A hidden notice is centred and shown; an open one is raised only for bad news, so a recovery
    // updates it quietly.
    if (!notice->IsShown()) {
        notice->CentreOnParent();
        notice->Show();
    } else if (!good) {
        notice->Raise();
    }
}
