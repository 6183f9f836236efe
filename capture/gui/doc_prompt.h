#pragma once

#include <functional>
#include <string>

class wxWindow;

// The message boxes of the capture documents. Scripted runs (tests) put an
// answering function in place of the box for as long as a DocPromptOverride
// lives; the box itself is wxMessageBox.
//
// style: wx message box flags (wxYES_NO, wxICON_EXCLAMATION ...); returns the
// wx answer (wxYES, wxNO, wxOK, wxCANCEL).
int DocMessageBox(const std::string& text, long style, wxWindow* parent = nullptr);

class DocPromptOverride {
  public:
    using Answer = std::function<int(const std::string& text, long style)>;
    explicit DocPromptOverride(Answer answer);
    ~DocPromptOverride();
    DocPromptOverride(const DocPromptOverride&) = delete;
    DocPromptOverride& operator=(const DocPromptOverride&) = delete;

  private:
    Answer previous_;
};
