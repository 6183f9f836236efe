#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/help_context.h"

class wxHtmlHelpController;

// The help book the program looks for next to the program file.
inline constexpr const char* kHelpFileName = "vexa.htb";
// A help request without a context opens this one.
inline constexpr uint32_t kDefaultHelpContext = 0x20067;
// Help > Quickstart.
inline constexpr uint32_t kQuickstartHelpContext = 0x1000;

// The topic of tip n of the tip of the day, inside the help book.
std::string TipTopic(int tip);
// What the user reads when the help book is missing.
std::string MissingHelpMessage(const std::filesystem::path& file);

// The program's help: an HTML help book shown by the toolkit's help
// controller. Help is optional content: without the book every request ends
// in a plain message (or, for requests made without the user asking, in
// nothing but a false result).
class CVexaHelpService : public omHelpService {
  public:
    using Tell = std::function<void(const std::string& message)>;
    CVexaHelpService(std::filesystem::path file, Tell tell);
    ~CVexaHelpService() override;

    bool UsesHtmlHelp() const override { return true; }
    std::string HelpFilePath() const override { return file_.string(); }
    void ShowControlHelp(const omControlHelpRequest& request, int x, int y) override;
    // Context 0 stands for the program's default topic.
    void ShowContext(uint32_t context) override;

    // The book's contents (Help > Help Topics).
    void ShowContents();
    // A page of the book by its name in the book; `quiet` leaves the user
    // untold when the book is missing. False when nothing was shown.
    bool ShowTopic(const std::string& topic, bool quiet);
    bool HasBook() const;

  private:
    // The controller with the book loaded, or null (the user is told unless
    // quiet).
    wxHtmlHelpController* Book(bool quiet);

    std::filesystem::path file_;
    Tell tell_;
    std::unique_ptr<wxHtmlHelpController> controller_;
};
