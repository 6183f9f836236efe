#include <gtest/gtest.h>

#include "foundation/ui/gui/file_dialog_resize_dlg.h"

namespace {

// The extension a save dialog gives a name typed without one: the chosen
// filter's single extension, else the first filter's.
TEST(FileDialogExtension, ComesFromTheChosenFilterOrElseTheFirst) {
    const struct {
        const char* wildcard;
        int index;
        const char* extension;
    } cases[] = {
        {"Address DB files (*.omadb)|*.omadb|All files (*.*)|*.*", 0, "omadb"},
        {"Address DB files (*.omadb)|*.omadb|All files (*.*)|*.*", 1, "omadb"},
        {"Ombrel Vexa Files (*.kpz)|*.kpz|All files (*)|*", 1, "kpz"},
        {"PNG 8 bit (*.png)|*.png|BMP 1-8 bit (*.bmp)|*.bmp|SVG (*.svg)|*.svg", 2, "svg"},
        {"Upper and lower (*.kpz;*.KPZ)|*.kpz;*.KPZ", 0, "kpz"},
        {"Address Import files (*.txt;*.csv)|*.txt;*.csv", 0, ""},
        {"All files (*.*)|*.*", 0, ""},
        {"Settings files (*.kpset)|*.kpset", 7, "kpset"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wildcard) + " #" + std::to_string(c.index));
        EXPECT_EQ(CFileDialogResize::ExtensionForFilter(c.wildcard, c.index), c.extension);
    }
}

TEST(FileDialogExtension, IsAddedOnlyToANameWithoutOne) {
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"/some/dir/exp", "/some/dir/exp.omadb"},
        {"/some/dir/exp.omadb", "/some/dir/exp.omadb"},
        {"/some/dir/exp.backup", "/some/dir/exp.backup"},
        {"/some/dir.d/exp", "/some/dir.d/exp.omadb"},
        {"/some/dir/", "/some/dir/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFileDialogResize::WithExtension(c.typed, "omadb"), c.written) << c.typed;
    }
    EXPECT_EQ(CFileDialogResize::WithExtension("/some/dir/exp", ""), "/some/dir/exp");
}

}  // namespace
