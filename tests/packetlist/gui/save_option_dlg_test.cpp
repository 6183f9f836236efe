/*
 * Tests two packet-list dialogs built without a parent. The save-option dialog enables its choices
 * as the options allow, and its mode follows the chosen button. A greyed choice carries a tooltip
 * saying why. The file-properties dialog gives back the name, date and comment, as edited in its
 * controls.
 */
#include "packetlist/gui/save_option_dlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "packetlist/gui/dlg_file_properties.h"
#include "packetlist/gui/vexa_doc.h"
#include "tests/packetlist/gui/docs_test_app.h"

namespace {

TEST(SaveOptionDialog, ChoicesFollowWhatTheOptionsAllow) {
    PacketListSaveOptions options;
    options.compress = true;
    options.filteredAllowed = true;
    options.selectedAllowed = false;
    // Selected is not allowed and Filtered is, so the dialog opens on All with only Selected
    // greyed.
    CSaveOptionDialog dialog(nullptr, options);
    CSaveOptionPanel& panel = *dialog.Panel();
    EXPECT_EQ(dialog.GetTitle(), "Save Options");
    EXPECT_TRUE(panel.AllButton()->GetValue());
    EXPECT_TRUE(panel.FilteredButton()->IsEnabled());
    EXPECT_FALSE(panel.SelectedButton()->IsEnabled());
    EXPECT_EQ(panel.Mode(), PacketListSaveOptions::kAll);
    EXPECT_TRUE(panel.Compress());
    // Setting the Filtered button changes Mode() at once.
    panel.FilteredButton()->SetValue(true);
    EXPECT_EQ(panel.Mode(), PacketListSaveOptions::kFiltered);

    // A greyed choice says why; a usable one says nothing.
    const auto tip = [](wxWindow* control) {
        // A control with no tooltip gives an empty string.
        return control->GetToolTip() ? control->GetToolTip()->GetTip().utf8_string() : "";
    };
    EXPECT_EQ(tip(panel.SelectedButton()), "No packet of the list is selected.");
    EXPECT_EQ(tip(panel.FilteredButton()), "");
    EXPECT_TRUE(panel.CompressBox()->IsEnabled());
}

TEST(FileProperties, EditsTheThreeNotes) {
    CDlgFileProperties dialog(nullptr, "HOST", "2026-12-15", "first line");
    EXPECT_EQ(dialog.ComputerName(), "HOST");
    EXPECT_EQ(dialog.Date(), "2026-12-15");
    auto* comment = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgFileProperties::kCommentId));
    ASSERT_TRUE(comment);
    // The edited text, with its line break, is what Comment() returns.
    comment->SetValue("first line\nsecond line");
    EXPECT_EQ(dialog.Comment(), "first line\nsecond line");
}

}  // namespace
