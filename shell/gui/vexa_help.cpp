/*
 * Finds and shows pages of an HTML help book. Book loads the file into a toolkit help controller
 * on first success and keeps it. Every show method goes through Book, so a missing or unloadable
 * file gives a message (unless quiet) and no display. A later call tries the load again.
 */
#include "shell/gui/vexa_help.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>

#include <cstdio>
#include <system_error>

#include "foundation/ui/gui/file_name_text.h"

std::string TipTopic(int tip) {
    char topic[32];
    // Pads to two digits: tip 7 gives "Tips/Tip07.htm".
    std::snprintf(topic, sizeof topic, "Tips/Tip%02u.htm", static_cast<unsigned>(tip));
    return topic;
}

std::string MissingHelpMessage(const std::filesystem::path& file) {
    return "Help is not available: the help file \"" + file.string() + "\" is not installed.";
}

CVexaHelpService::CVexaHelpService(std::filesystem::path file, Tell tell)
    : file_(std::move(file)), tell_(std::move(tell)) {}

CVexaHelpService::~CVexaHelpService() = default;

bool CVexaHelpService::HasBook() const {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path report false instead of throwing.
    return std::filesystem::is_regular_file(file_, ec);
}

wxHtmlHelpController* CVexaHelpService::Book(bool quiet) {
    if (controller_) return controller_.get();
    if (HasBook()) {
        auto controller = std::make_unique<wxHtmlHelpController>();
        // The controller is kept only when the book loads, so a failed load is retried on the next
        // request.
        if (controller->AddBook(wxFileName(FileNameToWx(file_.string())))) {
            controller_ = std::move(controller);
            return controller_.get();
        }
    }
    if (!quiet && tell_) tell_(MissingHelpMessage(file_));
    return nullptr;
}

// The click position is not used; only the request's context picks the page.
void CVexaHelpService::ShowControlHelp(const omControlHelpRequest& request, int, int) {
    ShowContext(request.context);
}

void CVexaHelpService::ShowContext(uint32_t context) {
    if (wxHtmlHelpController* book = Book(false)) {
        book->Display(static_cast<int>(context ? context : kDefaultHelpContext));
    }
}

void CVexaHelpService::ShowContents() {
    if (wxHtmlHelpController* book = Book(false)) book->DisplayContents();
}

bool CVexaHelpService::ShowTopic(const std::string& topic, bool quiet) {
    wxHtmlHelpController* book = Book(quiet);
    // False both when there is no book and when the controller does not show the topic.
    return book && book->Display(wxString::FromUTF8(topic));
}
