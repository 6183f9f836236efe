#include "capture/gui/doc_prompt.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/message_line_breaks.h"

namespace {

// Only the UI thread shows message boxes, so the override needs no lock.
DocPromptOverride::Answer& CurrentAnswer() {
    static DocPromptOverride::Answer answer;
    return answer;
}

}  // namespace

int DocMessageBox(const std::string& text, long style, wxWindow* parent) {
    if (const DocPromptOverride::Answer& answer = CurrentAnswer()) return answer(text, style);
    // A long file name is broken into lines, so that the box fits the screen.
    return wxMessageBox(ShownText(BreakLongRuns(text)),
                        wxTheApp ? wxTheApp->GetAppDisplayName() : "", style, parent);
}

DocPromptOverride::DocPromptOverride(Answer answer) : previous_(std::move(CurrentAnswer())) {
    CurrentAnswer() = std::move(answer);
}

DocPromptOverride::~DocPromptOverride() { CurrentAnswer() = std::move(previous_); }
