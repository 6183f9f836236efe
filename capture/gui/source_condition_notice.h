#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <span>
#include <string>

#include "capture/packet_source_base.h"

class wxStaticBitmap;
class wxStaticText;

// A window that tells of one packet source's condition. It does not wait for
// an answer: while it is open each later change of that source is written
// into it, so a link that goes down and up again keeps one window, whose
// icon says whether the news is good or bad. OK closes it.
class CSourceConditionNotice : public wxDialog {
  public:
    explicit CSourceConditionNotice(wxWindow* parent);

    // Shows the text with the icon of good news (information) or bad news
    // (warning).
    void Tell(const std::string& text, bool good);
    wxString GetText() const;
    bool IsGoodNews() const { return good_; }

  private:
    wxStaticBitmap* icon_ = nullptr;
    wxStaticText* text_ = nullptr;
    bool good_ = false;
};

// Tells the user that a packet source reached `condition` (went down, came
// back up, was removed, is back), naming the documents that collect from it; nothing
// when none does. The news goes to the main window's status line and, when
// it is bad, into the source's notice window (made when none is open); good
// news only updates a notice window that is open. An unattended run, or one
// that ends on a signal, writes it to standard error instead. UI thread.
void TellSourceCondition(const CPacketSourceBase& source, SourceCondition condition,
                         wxWeakRef<CSourceConditionNotice>& notice);

// What the user hears of packet sources that deliver nothing to a document
// starting on them: `lines`, every source's note (one line each), and
// `untold`, the notes of the conditions no message box or notice has told
// yet. With `markTold` those count as told from now on: a source's end is
// told once, not at every document made on it.
struct SilentSourcesNews {
    std::string lines;
    std::string untold;
};
SilentSourcesNews NewsOfSilentSources(std::span<CPacketSourceBase* const> silent, bool markTold);

// A document the user started collects from sources that deliver nothing
// now: the main window's status line says so, and a message box names the
// conditions not told yet. UI thread.
void TellSilentSources(std::span<CPacketSourceBase* const> silent);

// Tells every capture document that a packet source stopped for good (see
// IF_CaptureDocument::OnSourceLost). UI thread.
void TellSourceLost();
