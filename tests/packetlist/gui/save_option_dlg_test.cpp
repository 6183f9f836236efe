#include "packetlist/gui/save_option_dlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "packetlist/gui/dlg_file_properties.h"
#include "packetlist/gui/vexa_doc.h"
#include "tests/packetlist/gui/docs_test_app.h"

namespace {

TEST(SaveOptionDialog, ChoicesFollowWhatTheOptionsAllow) {
    PacketListSaveOptions options;
    options.compress = true;
    options.filteredAllowed = true;
    options.selectedAllowed = false;
    options.compressAllowed = true;
    CSaveOptionDialog dialog(nullptr, options);
    CSaveOptionPanel& panel = *dialog.Panel();
    EXPECT_EQ(dialog.GetTitle(), "Save Options");
    EXPECT_TRUE(panel.AllButton()->GetValue());
    EXPECT_TRUE(panel.FilteredButton()->IsEnabled());
    EXPECT_FALSE(panel.SelectedButton()->IsEnabled());
    EXPECT_EQ(panel.Mode(), PacketListSaveOptions::kAll);
    EXPECT_TRUE(panel.Compress());
    panel.FilteredButton()->SetValue(true);
    EXPECT_EQ(panel.Mode(), PacketListSaveOptions::kFiltered);

    // Compression not allowed: off whatever was chosen before.
    options.compressAllowed = false;
    CSaveOptionDialog plain(nullptr, options);
    EXPECT_FALSE(plain.Panel()->CompressBox()->IsEnabled());
    EXPECT_FALSE(plain.Panel()->Compress());
}

TEST(FileProperties, EditsTheThreeNotes) {
    CDlgFileProperties dialog(nullptr, "HOST", "2026-12-15", "first line");
    EXPECT_EQ(dialog.ComputerName(), "HOST");
    EXPECT_EQ(dialog.Date(), "2026-12-15");
    auto* comment = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgFileProperties::kCommentId));
    ASSERT_TRUE(comment);
    comment->SetValue("first line\nsecond line");
    EXPECT_EQ(dialog.Comment(), "first line\nsecond line");
}

}  // namespace
