/*
 * Tests the dialog that edits one address's user name and colour, and the context menu command
 * that opens it. OpenEditDialog finds the dialog once it runs modally. AnswerEditDialog queues a
 * callback before the modal call; the callback fills the dialog and clicks a button once the
 * dialog's modal loop processes events. The fixture clears the app's recorded broadcasts before
 * each test, and NewInfo adds a 10.7.0.x address to the manager's database, with a system name if
 * one is given.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <array>
#include <functional>
#include <string>

#include "addressdb/addr_database.h"
#include "addressdb/gui/addr_info_ctx_cmd_target.h"
#include "addressdb/gui/dlg_edit_address_info.h"
#include "decode/decode_module_manager.h"
#include "resources/command_ids.h"
#include "tests/addressdb/gui/address_test_app.h"

namespace {

using Ip4 = std::array<uint8_t, 4>;

CAddrDatabase& Db() { return TestApp().manager->AddrDatabase(); }

// The edit dialog once it runs modally.
CDlgEditAddressInfo* OpenEditDialog() {
    for (wxWindow* top : wxTopLevelWindows) {
        // Only a modal dialog of this class counts, so other top-level windows, and an edit dialog
        // not yet running, are skipped.
        if (auto* dialog = dynamic_cast<CDlgEditAddressInfo*>(top); dialog && dialog->IsModal()) {
            return dialog;
        }
    }
    return nullptr;
}

// Answers the next edit dialog: fills it, then presses a button as the user
// would (OK reads the controls first).
void AnswerEditDialog(std::function<void(CDlgEditAddressInfo&)> fill, int button) {
    // CallAfter runs the callback from the event loop, which is the dialog's modal loop once
    // ShowModal has started; a failed ASSERT only leaves the callback.
    wxTheApp->CallAfter([fill, button] {
        CDlgEditAddressInfo* dialog = OpenEditDialog();
        ASSERT_NE(dialog, nullptr);
        if (fill) fill(*dialog);
        wxWindow* pressed = dialog->FindWindow(button);
        ASSERT_NE(pressed, nullptr);
        // The event carries the button as its object, like a real click, so OK reads the controls
        // before it closes.
        wxCommandEvent click(wxEVT_BUTTON, button);
        click.SetEventObject(pressed);
        pressed->GetEventHandler()->ProcessEvent(click);
    });
}

class AddressInfoEdit : public ::testing::Test {
  protected:
    void SetUp() override { TestApp().ResetRecords(); }

    // A fresh address with its system name.
    CAddrInfo* NewInfo(uint8_t last, const char* systemName = nullptr) {
        CAddrInfo* info = Db().FindOrAddIp4Addr(Ip4{10, 7, 0, last});
        if (systemName) info->SetSystemName(systemName);
        return info;
    }
};

struct EditCase {
    const char* name;
    const char* userBefore;  // null: not edited
    const char* typed;
    uint32_t color;
    const char* userAfter;
    bool persistent;
};

// What OK stores: the trimmed name, the colour, and persistence unless the
// entry is left as the system named it with the automatic colour.
TEST_F(AddressInfoEdit, ApplyStoresTheValues) {
    // For example, "colour alone" keeps the system name but sets a colour, so the entry becomes
    // persistent; "back to the system name" with the automatic colour 0 leaves it temporary.
    const EditCase cases[] = {
        {"renamed", nullptr, "  Gateway \t", 0, "Gateway", true},
        {"cleared", nullptr, "", 0, "host.lab", false},
        {"cleared keeps an edited name", "Mine", "   ", 0, "Mine", false},
        {"colour alone", nullptr, "host.lab", 0x0000FF, "host.lab", true},
        {"back to the system name", "Mine", "host.lab", 0, "host.lab", false},
    };
    uint8_t last = 1;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAddrInfo* info = NewInfo(last++, "host.lab");
        if (c.userBefore) info->SetUserName(c.userBefore);
        CDlgEditAddressInfo dialog(TestApp().mainFrame, info);
        // With no edited user name, the user box shows the system name.
        EXPECT_EQ(dialog.UserCtrl()->GetValue(), c.userBefore ? c.userBefore : "host.lab");
        EXPECT_EQ(dialog.SystemCtrl()->GetValue(), "host.lab");
        EXPECT_FALSE(dialog.SystemCtrl()->IsEditable());
        EXPECT_EQ(dialog.RawCtrl()->GetValue().utf8_string(), info->GetRawText().view());
        dialog.UserCtrl()->ChangeValue(c.typed);
        dialog.ColorButton()->SetColor(c.color);
        // Reading the controls first, as OK does, is what Apply then stores.
        ASSERT_TRUE(dialog.TransferDataFromWindow());
        dialog.Apply();
        EXPECT_EQ(info->GetUserName().view(), c.userAfter);
        EXPECT_EQ(info->GetSystemName().view(), "host.lab");
        EXPECT_EQ(info->GetColor(), c.color);
        EXPECT_EQ((info->Flags() & kAddrPersistent) != 0, c.persistent);
        // The edited flag is set exactly when the stored user name differs from the system name.
        EXPECT_EQ((info->Flags() & kAddrUserNameEdited) != 0,
                  std::string(c.userAfter) != "host.lab");
    }
}

TEST_F(AddressInfoEdit, ResetTakesBackTheNameAndTheColour) {
    CAddrInfo* info = NewInfo(20, "printer.lab");
    info->SetUserName("Printer");
    info->SetColor(0x00FF00);
    CDlgEditAddressInfo dialog(TestApp().mainFrame, info);
    EXPECT_EQ(dialog.ColorButton()->GetColor(), 0x00FF00u);
    dialog.Show();
    SaveScreenshot(&dialog, "edit_address_info.png");
    dialog.UserCtrl()->ChangeValue("typed");
    wxCommandEvent click(wxEVT_BUTTON, CDlgEditAddressInfo::kResetId);
    wxWindow* reset = dialog.FindWindow(CDlgEditAddressInfo::kResetId);
    ASSERT_NE(reset, nullptr);
    click.SetEventObject(reset);
    reset->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(dialog.UserCtrl()->GetValue(), "Printer");
    // Reset restores the stored user name and sets the colour back to 0, not to the stored
    // 0x00FF00.
    EXPECT_EQ(dialog.ColorButton()->GetColor(), 0u);
}

// The menu's command opens the dialog; OK renames the address in the
// database and tells every view, Cancel changes nothing.
TEST_F(AddressInfoEdit, ContextMenuEditsTheAddress) {
    CAddrInfo* info = NewInfo(30);
    const Ip4 address{10, 7, 0, 30};

    ASSERT_TRUE(CAddressContextMenu::Build(*info));
    const wxMenu* popup = omCtxMenu::Get().GetPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 1u);
    const wxMenuItem* item = popup->FindItemByPosition(0);
    EXPECT_EQ(cmd::CommandFromWxId(item->GetId()), cmd::kEditProperties);
    EXPECT_EQ(item->GetItemLabel(), "&Properties");

    // The answer is queued before the command, because the command blocks in the modal dialog.
    AnswerEditDialog([](CDlgEditAddressInfo& d) { d.UserCtrl()->ChangeValue("Gateway"); }, wxID_OK);
    omCtxMenu::Get().OnNotifyCommand(cmd::kEditProperties);
    EXPECT_EQ(Db().Find(omDirIp4AddrName(address))->GetUserName().view(), "Gateway");
    EXPECT_TRUE(info->Flags() & kAddrPersistent);
    // OK sends one broadcast, with hint 3.
    EXPECT_EQ(TestApp().broadcasts, std::vector<uint32_t>{3});

    TestApp().ResetRecords();
    AnswerEditDialog([](CDlgEditAddressInfo& d) { d.UserCtrl()->ChangeValue("Other"); },
                     wxID_CANCEL);
    // Cancel makes EditInfo return false and leaves the name as it was.
    EXPECT_FALSE(CAddrInfoCtxCmdTarget::EditInfo(*info, cmd::kEditProperties));
    EXPECT_EQ(info->GetUserName().view(), "Gateway");
    // Another command opens nothing.
    EXPECT_FALSE(CAddrInfoCtxCmdTarget::EditInfo(*info, cmd::kEditProperties + 1));
    EXPECT_TRUE(TestApp().broadcasts.empty());
}

TEST_F(AddressInfoEdit, PlaceholdersHaveNoMenu) {
    // Releases the popup left by an earlier test, so a null popup afterwards shows that Build made
    // none.
    omCtxMenu::Get().Release();
    EXPECT_FALSE(CAddressContextMenu::Build(TestApp().manager->Ip4Placeholder()));
    EXPECT_EQ(omCtxMenu::Get().GetPopup(), nullptr);
}

}  // namespace
