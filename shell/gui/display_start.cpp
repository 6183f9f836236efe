/*
 * Starts the toolkit on a display while keeping what it logs. StartOnDisplay swaps in a log target
 * that stores messages, runs the initializer, and restores the previous target. On success the
 * messages go to stderr; on failure they are joined into an error text that names the display.
 * DisplayName gives the display in use.
 */
#include "shell/gui/display_start.h"

#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Keeps what the toolkit logs while it starts.
class KeptLog : public wxLog {
  public:
    const std::vector<std::string>& Messages() const { return messages_; }

  protected:
    // The message itself: no time stamp or level in front of it.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        messages_.push_back(message.utf8_string());
    }

  private:
    std::vector<std::string> messages_;
};

}  // namespace

std::string DisplayName() {
    // DISPLAY is tried before WAYLAND_DISPLAY; empty values are skipped, and empty is returned
    // when neither is set.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(variable); value && *value) return value;
    }
    return {};
}

std::string StartOnDisplay(const std::function<bool()>& initialize) {
    KeptLog kept;
    wxLog* const before = wxLog::SetActiveTarget(&kept);
    const bool started = initialize();
    // Restored before kept, a local, goes out of scope.
    wxLog::SetActiveTarget(before);
    std::string reasons;
    for (const std::string& message : kept.Messages()) {
        if (started) {
            std::fprintf(stderr, "vexa: %s\n", message.c_str());
        } else {
            // Messages "a" and "b" become "a; b".
            reasons += (reasons.empty() ? "" : "; ") + message;
        }
    }
    if (started) return {};
    const std::string display = DisplayName();
    std::string why = display.empty()
                          ? "cannot open a display: none is named (DISPLAY is unset or empty)"
                          : "cannot open the display \"" + display + "\"";
    // With DISPLAY=":1" and reason "x": cannot open the display ":1": x.
    return reasons.empty() ? why : why + ": " + reasons;
}
