// The "psources" settings page in the settings dialog over two replayed
// adapters: fresh settings from the application-wide defaults, OK with its
// refusal and the defaults it keeps, and page files by list position.
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "capture/gui/dlg_select_packet_sources.h"
#include "capture/packet_sink.h"
#include "capture/packet_sink_type.h"
#include "capture/packet_source.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "tests/capture/gui/capture_gui_test_app.h"
#include "tests/shared_captures.h"

namespace {

// Each test replays two shared captures, so the capture has exactly two sources for the page's
// list.
class SelectPacketSourcesPage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SharedCapturesPresent());
        ASSERT_TRUE(
            TestApp().StartCapture({SharedCapture("dns_udp.pcap"), SharedCapture("dns_tcp.pcap")}));
        // The remembered defaults live under "sps"; removing them here and in TearDown keeps one
        // test's choices from reaching the next.
        TestApp().settings.RemoveSubDir("sps");
        ASSERT_TRUE(manager_.RegisterPage(page_));
    }
    void TearDown() override {
        // A dialog still open, for example after a failed assertion, is cancelled, and its close
        // is pumped before the capture stops.
        if (manager_.GetView()) dialog_->OnCancel();
        PumpEvents();
        TestApp().settings.RemoveSubDir("sps");
        TestApp().StopCapture();
    }

    // Opens the dialog with the page; an empty input is a new document.
    void Open(const omDir& input) {
        ASSERT_TRUE(manager_.AddVisiblePage("psources"));
        manager_.SetNoApply(true);
        manager_.SetInputTree(input);
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        // Collects the ids of messages the dialog shows, so a refused OK can be checked by its
        // message.
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }
    // OK; true when the dialog closed.
    bool Ok() {
        dialog_->OnOK();
        PumpEvents();
        // A view that is still present means the dialog stayed open, so the OK was refused.
        return manager_.GetView() == nullptr;
    }
    std::string Key(size_t i) {
        const CDeviceInfo* info = TestApp().capture->Sources()[i]->GetDeviceInfo();
        // The row key combines the adapter number and MAC text; for a replayed file the MAC text
        // is empty.
        return SinkSourceKey(info->adapterNumber, info->currentMacText);
    }
    // GetOrCreateSubDir creates "sps" when it is absent; that is why the refused-OK check uses
    // HasSubDir instead of this.
    omDir Defaults() { return TestApp().settings.GetOrCreateSubDir("sps"); }
    omDir Result() { return manager_.GetWorkingTree().GetSubDir("psources"); }

    CDlgSelectPacketSources page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
};

TEST_F(SelectPacketSourcesPage, NewDocumentListsTheAdaptersWithTheRememberedChoice) {
    // Only position 1 is remembered, as unchecked. Row 0 has no remembered value and comes up
    // checked.
    Defaults().SetIndexedInt(1, 0);
    Defaults().SetInt("bsz", 16);
    Open(omDir());
    wxListCtrl* list = page_.GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    const CDeviceInfo* info = TestApp().capture->Sources()[0]->GetDeviceInfo();
    EXPECT_EQ(list->GetItemText(0, 0).utf8_string(), Key(0));
    EXPECT_EQ(list->GetItemText(0, 1).utf8_string(), info->adapterName);
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_FALSE(list->IsItemChecked(1));
    EXPECT_TRUE(page_.IsBufferSizeEditable());
    EXPECT_TRUE(page_.GetBufferSizeEdit()->IsEnabled());
    EXPECT_EQ(page_.GetBufferSizeEdit()->GetValue(), "16");
    // A replayed file has no MAC address to show.
    ASSERT_TRUE(info->currentMacText.empty());
    // The info text starts with a block for adapter 1: its name, then the medium and link speed on
    // an indented line. The block for adapter 2 follows.
    const std::string expected = "1: " + info->adapterName + "\r\n    " + info->mediumName + "  " +
                                 info->linkSpeedText + "\r\n";
    // The text control may keep line ends as "\n" only.
    auto plain = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    EXPECT_EQ(plain(page_.GetInfo()->GetValue().utf8_string()).substr(0, plain(expected).size()),
              plain(expected));
    EXPECT_NE(page_.GetInfo()->GetValue().Find("2: "), wxNOT_FOUND);

    // The fresh settings the page made for the sink.
    const omDir settings = Result();
    // The page writes an "active" flag for each adapter under its key, and stores the medium name
    // at index 1.
    EXPECT_EQ(settings.GetSubDir(Key(0)).GetInt("active", -1), 1);
    EXPECT_EQ(settings.GetSubDir(Key(1)).GetInt("active", -1), 0);
    EXPECT_EQ(std::string(settings.GetSubDir(Key(1)).GetIndexedString(1, "")),
              TestApp().capture->Sources()[1]->GetDeviceInfo()->mediumName);
}

TEST_F(SelectPacketSourcesPage, OkNeedsOneAdapterAndKeepsTheChoiceAsDefault) {
    Open(omDir());
    wxListCtrl* list = page_.GetList();
    list->CheckItem(0, false);
    list->CheckItem(1, false);
    // With no adapter checked, OK is refused, message 3003 is posted once, and the dialog stays
    // open.
    EXPECT_FALSE(Ok());
    EXPECT_EQ(messages_, std::vector<uint32_t>{3003});
    EXPECT_FALSE(TestApp().settings.HasSubDir("sps")) << "a refused OK stores nothing";

    list->CheckItem(1, true);
    // A buffer size of 0 MB is stored as 4, both in the document and in the defaults.
    page_.GetBufferSizeEdit()->SetValue("0");
    ASSERT_TRUE(Ok());
    const omDir settings = Result();
    EXPECT_EQ(settings.GetSubDir(Key(0)).GetInt("active", -1), 0);
    EXPECT_EQ(settings.GetSubDir(Key(1)).GetInt("active", -1), 1);
    EXPECT_EQ(settings.GetInt("bsz", -1), 4) << "0 MB becomes 4";
    EXPECT_EQ(SinkBufferMegabytes(manager_.GetWorkingTree()), 4);
    // The defaults remember the checked state by list position: 0 for the unchecked row, 1 for the
    // checked one.
    EXPECT_EQ(Defaults().GetIndexedInt(0, -1), 0);
    EXPECT_EQ(Defaults().GetIndexedInt(1, -1), 1);
    EXPECT_EQ(Defaults().GetInt("bsz", -1), 4);
}

TEST_F(SelectPacketSourcesPage, ExistingDocumentKeepsItsAdaptersAndBuffer) {
    // Settings of a document made earlier, with an adapter no longer present.
    omDir input;
    omDir sources = input.GetOrCreateSubDir("psources");
    sources.SetInt("bsz", 32);
    // This adapter is not among the sources. It is still listed first, with the name stored at
    // index 0.
    omDir gone = sources.GetOrCreateSubDir("07: 0011223344AA");
    gone.SetInt("active", 1);
    gone.SetIndexedString(0, "old adapter");
    sources.GetOrCreateSubDir(Key(0)).SetInt("active", 1);
    Open(input);
    wxListCtrl* list = page_.GetList();
    // Only the document's own adapters are listed. The second replayed adapter is not added, and
    // the present one shows "?" because it has no stored name.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), "07: 0011223344AA");
    EXPECT_EQ(list->GetItemText(0, 1), "old adapter");
    EXPECT_EQ(list->GetItemText(1, 1), "?");
    // A document made earlier keeps its buffer size, so the edit is locked.
    EXPECT_FALSE(page_.IsBufferSizeEditable());
    EXPECT_FALSE(page_.GetBufferSizeEdit()->IsEnabled());
    EXPECT_EQ(page_.GetBufferSizeEdit()->GetValue(), "32");

    // Saved by position, loaded by position; the buffer size stays.
    omDir file;
    list->CheckItem(1, false);
    // A page file stores the buffer size and each row's check by position: 1 for the missing
    // adapter, 0 for the unchecked row.
    page_.SaveToDir(file, 0);
    EXPECT_EQ(file.GetInt("bsz", -1), 32);
    EXPECT_EQ(file.GetIndexedInt(0, -1), 1);
    EXPECT_EQ(file.GetIndexedInt(1, -1), 0);
    omDir other;
    other.SetInt("bsz", 8);
    other.SetIndexedInt(0, 0);
    other.SetIndexedInt(1, 1);
    // Loading applies the checks by position but leaves the locked buffer size at 32.
    page_.LoadFromDir(other, 0);
    EXPECT_FALSE(list->IsItemChecked(0));
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_EQ(page_.GetBufferSizeEdit()->GetValue(), "32");
    page_.OnResetAll(0);
    EXPECT_TRUE(list->IsItemChecked(0));

    // Only the missing adapter checked: accepted, the buffer untouched.
    list->CheckItem(1, false);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Result().GetSubDir("07: 0011223344AA").GetInt("active", -1), 1);
    EXPECT_EQ(Result().GetSubDir(Key(0)).GetInt("active", -1), 0);
    EXPECT_EQ(Result().GetInt("bsz", -1), 32);
    // Accepting an existing document does not copy its buffer size into the defaults.
    EXPECT_FALSE(Defaults().GetInt("bsz", -1) == 32);
}

TEST_F(SelectPacketSourcesPage, NewDocumentPageLoadsTheBufferSizeFromAFile) {
    Open(omDir());
    omDir file;
    file.SetInt("bsz", 12);
    file.SetIndexedInt(0, 0);
    // In a new document the size is editable, so the file's 12 is taken. The file has no entry for
    // row 1, so that row keeps its check.
    page_.LoadFromDir(file, 0);
    EXPECT_EQ(page_.GetBufferSizeEdit()->GetValue(), "12");
    EXPECT_FALSE(page_.GetList()->IsItemChecked(0));
    EXPECT_TRUE(page_.GetList()->IsItemChecked(1)) << "rows without a value stay";
}

}  // namespace
