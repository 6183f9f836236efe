#include "foundation/ui/gui/check_tree_ctrl.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "tests/foundation/ui/gui/gui_test_app.h"

namespace {

class CheckTreeCtrlTest : public testing::Test {
  protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "check tree");
        tree = new omCheckTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 300));
        frame->Show();
        PumpEvents();
    }
    void TearDown() override {
        frame->Destroy();
        PumpEvents();
    }

    // The children of a tree item as "text:image", in the control's order.
    std::vector<std::string> Children(omTreeItemHandle item) {
        std::vector<std::string> out;
        for (omTreeItemHandle child = tree->FirstChild(item); child;
             child = tree->NextSibling(child)) {
            out.push_back(tree->ItemText(child) + ":" + std::to_string(tree->ItemImage(child)));
        }
        return out;
    }

    wxFrame* frame = nullptr;
    omCheckTreeCtrl* tree = nullptr;
};

// The control keeps the nodes in wx tree items: sorted insertion, the images
// the counts ask for, the space key toggling the selected node, accepted
// labels sorted again, and the expanded state in what it stores.
TEST_F(CheckTreeCtrlTest, KeepsTheCheckTreeInItsItems) {
    ASSERT_NE(tree->GetImageList(), nullptr);
    EXPECT_EQ(tree->GetImageList()->GetImageCount(), 11);
    EXPECT_TRUE(tree->UsesLightImages());

    omCheckTreeGroup* web = tree->InsertGroup("Web", nullptr, nullptr);
    omCheckTreeGroup* mail = tree->InsertGroup("mail", nullptr, nullptr);
    for (const char* name : {"TCP", "HTTP", "DNS"})
        tree->InsertCheckItem(name, false, web, nullptr);
    omCheckTreeItem* smtp = tree->InsertCheckItem("SMTP", true, mail, nullptr);
    ASSERT_TRUE(web && mail && smtp);
    EXPECT_EQ(Children(tree->RootItem()), (std::vector<std::string>{"mail:8", "Web:0"}));
    EXPECT_EQ(Children(web->Handle()), (std::vector<std::string>{"DNS:9", "HTTP:9", "TCP:9"}));

    // Space toggles the selected node; the character is not passed on.
    tree->SelectItem(web->Handle());
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(tree);
    tree->ProcessWindowEvent(space);
    EXPECT_EQ(Children(web->Handle()), (std::vector<std::string>{"DNS:10", "HTTP:10", "TCP:10"}));
    EXPECT_EQ(Children(tree->RootItem()), (std::vector<std::string>{"mail:8", "Web:8"}));
    EXPECT_EQ(tree->RootGroup().Checked(), 4);

    tree->ToggleItem(smtp->Handle());
    tree->ToggleItem(tree->FirstChild(web->Handle()));
    EXPECT_EQ(Children(tree->RootItem()), (std::vector<std::string>{"mail:0", "Web:5"}));

    EXPECT_TRUE(tree->AcceptLabel(mail->Handle(), "x-mail"));
    EXPECT_EQ(Children(tree->RootItem()), (std::vector<std::string>{"Web:5", "x-mail:0"}));

    tree->ExpandItem(web->Handle());
    omDir saved;
    tree->SaveToDir(saved, tree->RootItem());
    EXPECT_TRUE(
        static_cast<omCheckTreeGroup*>(saved.GetSubDir("Web").LookupIndexedValue(0))->IsExpanded());
    EXPECT_FALSE(static_cast<omCheckTreeGroup*>(saved.GetSubDir("x-mail").LookupIndexedValue(0))
                     ->IsExpanded());

    ASSERT_TRUE(tree->LoadFromDir(saved, "", nullptr));
    EXPECT_EQ(Children(tree->RootItem()), (std::vector<std::string>{"Web:0", "x-mail:0"}));
    omTreeItemHandle loadedWeb = tree->FirstChild(tree->RootItem());
    EXPECT_TRUE(tree->IsExpanded(omCheckTreeCtrl::IdOf(loadedWeb)));
    EXPECT_EQ(Children(loadedWeb), (std::vector<std::string>{"DNS:9", "HTTP:9", "TCP:9"}));

    // A dark background takes the images drawn for it.
    tree->SetBackgroundColour(*wxBLACK);
    EXPECT_FALSE(tree->UsesLightImages());
    EXPECT_EQ(tree->GetImageList()->GetImageCount(), 11);
}

}  // namespace
