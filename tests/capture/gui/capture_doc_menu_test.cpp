// The menu bar of a capture document's window: its own menus go after File
// and before Window, which are found by a command each holds, not by label.

#include "capture/gui/capture_doc_menu.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/command_ids.h"

namespace {

// Command 0 gives a menu with no items, which can match neither File nor Window.
wxMenu* MenuWith(int command) {
    auto* menu = new wxMenu;
    if (command != 0) menu->Append(cmd::WxIdFromCommand(command), "item");
    return menu;
}

// GetMenuLabelText drops the & mnemonic, so the expected labels are written without it.
std::vector<std::string> Labels(const wxMenuBar& bar) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        labels.push_back(bar.GetMenuLabelText(i).utf8_string());
    }
    return labels;
}

TEST(CaptureDocMenu, OwnMenusGoAfterFileAndBeforeWindowWhateverTheirLabels) {
    // Only the menu holding the open command counts as File, and only the one holding cascade
    // counts as Window, whatever their labels. In the second case, "File" and "Window" are decoys.
    // With neither menu present, Edit goes first and Capture last.
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> menus;  // command held, label
        std::vector<std::string> expected;
    } cases[] = {
        {"translated labels",
         {{cmd::kFileOpen, "&Datei"}, {0, "&Ansicht"}, {cmd::kWindowCascade, "&Fenster"}},
         {"Datei", "Edit", "Ansicht", "Capture", "Fenster"}},
        {"labels of other menus",
         {{0, "&File"},
          {cmd::kFileOpen, "&Documents"},
          {0, "&Window"},
          {cmd::kWindowCascade, "&Arrange"}},
         {"File", "Documents", "Edit", "Window", "Capture", "Arrange"}},
        {"neither menu", {{0, "&View"}}, {"Edit", "View", "Capture"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bar = std::make_unique<wxMenuBar>();
        for (const auto& [command, label] : c.menus) bar->Append(MenuWith(command), label);
        InsertMenuAfterFile(*bar, MenuWith(0), "&Edit");
        InsertMenuBeforeWindow(*bar, MenuWith(0), "&Capture");
        EXPECT_EQ(Labels(*bar), c.expected);
    }
}

}  // namespace
