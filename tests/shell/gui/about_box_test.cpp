/*
 * Builds the About dialog with no parent and checks its title, that its version line and first
 * system line begin as expected, that there are at least four system lines naming libpcap, libpng
 * and wxWidgets, and that the mail, product and maker links all exist, the mail link being a
 * mailto URL.
 */
#include <gtest/gtest.h>
#include <wx/hyperlink.h>

#include <string>

#include "shell/gui/about_dlg.h"
#include "tests/gui_test_runner.h"

namespace {

TEST(AboutBox, ShowsTheBuildTheRunningSystemAndItsLinks) {
    CAboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "About Vexa");
    EXPECT_EQ(dialog.GetVersionText().rfind("Version ", 0), 0u);
    const auto& lines = dialog.GetSystemLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("System: Linux ", 0), 0u) << lines[0];
    // Looks for the word anywhere in any system line, so the order of the library lines is not
    // part of the check.
    auto has = [&](const char* word) {
        for (const std::string& line : lines) {
            if (line.find(word) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("libpcap"));
    EXPECT_TRUE(has("libpng"));
    EXPECT_TRUE(has("wxWidgets"));
    ASSERT_NE(dialog.GetLink(CAboutDlg::kMailLinkId), nullptr);
    EXPECT_TRUE(dialog.GetLink(CAboutDlg::kMailLinkId)->GetURL().StartsWith("mailto:"));
    EXPECT_NE(dialog.GetLink(CAboutDlg::kProductLinkId), nullptr);
    EXPECT_NE(dialog.GetLink(CAboutDlg::kMakerLinkId), nullptr);
}

}  // namespace
