#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Help context ids of the program's windows.
inline constexpr uint32_t kControlHelpBase = 0x50000;  // dialog controls
inline constexpr uint32_t kPageHelpBase = 0x20000;     // settings pages
inline constexpr uint32_t kFrameHelpBase = 0x60000;    // document frames

inline constexpr std::string_view kStdControlsTopicFile = "std_controls.txt";
inline constexpr std::string_view kDefaultDialogTopicFile = "cshelp.txt";

// Controls below this id are the standard buttons (OK, Cancel, Help ...).
inline constexpr int kFirstDialogOwnControlId = 12;

// A help request on one dialog control.
struct omControlHelpRequest {
    bool htmlHelp = false;
    // With HTML help: help file + "::/" + topic file of the control.
    std::string topic;
    uint32_t controlId = 0;
    uint32_t context = 0;  // kControlHelpBase + control id
};

// Shows help; the application provides it (tests provide a recorder).
class omHelpService {
  public:
    virtual ~omHelpService() = default;

    virtual bool UsesHtmlHelp() const = 0;
    virtual std::string HelpFilePath() const = 0;
    // The pop-up help of a control, shown at a screen point.
    virtual void ShowControlHelp(const omControlHelpRequest& request, int x, int y) = 0;
    // The help topic of a context id (frames, pages).
    virtual void ShowContext(uint32_t context) = 0;
};

// The topic file of a control: the standard controls' file for ids below 12,
// else the dialog's own topic file.
std::string_view ControlTopicFile(int controlId, std::string_view dialogTopicFile);

omControlHelpRequest MakeControlHelpRequest(const omHelpService& help, int controlId,
                                            std::string_view dialogTopicFile);

inline uint32_t FrameHelpContext(uint32_t helpId) { return kFrameHelpBase + helpId; }
