/*
 * Builds help requests for dialog controls. The context id is the control base plus the control
 * id, and with HTML help the topic names the help file and the control's topic file.
 */
#include "foundation/ui/help_context.h"

std::string_view ControlTopicFile(int controlId, std::string_view dialogTopicFile) {
    // Ids below 12 are the standard buttons, so every dialog shares one topic file for them.
    return controlId < kFirstDialogOwnControlId ? kStdControlsTopicFile : dialogTopicFile;
}

omControlHelpRequest MakeControlHelpRequest(const omHelpService& help, int controlId,
                                            std::string_view dialogTopicFile) {
    omControlHelpRequest r;
    r.htmlHelp = help.UsesHtmlHelp();
    r.controlId = static_cast<uint32_t>(controlId);
    r.context = kControlHelpBase + r.controlId;
    if (r.htmlHelp) {
        r.topic =
            help.HelpFilePath() + "::/" + std::string(ControlTopicFile(controlId, dialogTopicFile));
    }
    return r;
}
