/*
 * Drives the address filter pages, the group page and the named filter set page through a modeless
 * settings dialog, the way a user would: typing addresses, moving them between lists, choosing
 * groups, importing files and saving sets. The fixture takes its own filter bit from the registry,
 * registers the five pages with that bit as their user value, and collects the address pages'
 * messages. Open shows the chosen pages with the first one active, Ok commits and closes the
 * dialog, and TearDown cancels any dialog still open before giving the bit back. After Ok, results
 * are read from the address database, the registry's filter masks and the working tree. They are
 * also read through PacketPasses, where the built-in decoders classify a packet.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_group_info.h"
#include "addressdb/gui/dlg_address_filter.h"
#include "addressdb/gui/dlg_filter_load_save.h"
#include "decode/decode_data_elem.h"
#include "decode/decode_module_manager.h"
#include "decode/packet.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/values/file_byte_stream.h"
#include "platform/packet_record_header.h"
#include "resources/view_hints.h"
#include "tests/addressdb/gui/address_test_app.h"

namespace {

namespace fs = std::filesystem;

// The address helpers work on the manager's own database, which is the one the filter pages list.
CAddrDatabase& Database() { return TestApp().manager->AddrDatabase(); }

CAddrInfo* Ip4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    // Finds the address, or adds it as a new entry, so a page opened afterwards shows it in its
    // list.
    return Database().FindOrAddIp4Addr(std::array<uint8_t, 4>{a, b, c, d});
}

// The row of the address list that shows the raw text, or -1.
long FindRaw(wxListCtrl* list, const std::string& raw) {
    for (long i = 0; i < list->GetItemCount(); ++i) {
        // Column 2 of an address list holds the raw address text.
        if (list->GetItemText(i, 2).utf8_string() == raw) return i;
    }
    return -1;
}

void SelectOnly(wxListCtrl* list, long row) {
    for (long i = 0; i < list->GetItemCount(); ++i) {
        // Clears the selection of every other row, so exactly one row is selected afterwards.
        list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
}

// Whether the built-in decoders let an Ethernet IPv4 frame from one address
// to another pass the filter bit: the packet is classified as the capture
// threads classify it.
bool PacketPasses(uint32_t bit, std::array<uint8_t, 4> from, std::array<uint8_t, 4> to) {
    // The record header bytes stay zero; the frame bytes follow them.
    std::vector<uint8_t> record(kPacketRecordHeaderBytes);
    const uint8_t ethernet[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                0x11, 0x22, 0x33, 0x44, 0x55, 0x08, 0x00};
    const uint8_t ip[] = {0x45, 0x00, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00};
    const uint8_t echo[] = {0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    record.insert(record.end(), std::begin(ethernet), std::end(ethernet));
    record.insert(record.end(), std::begin(ip), std::end(ip));
    // The source address goes in before the destination, right after the fixed IP header bytes.
    record.insert(record.end(), from.begin(), from.end());
    record.insert(record.end(), to.begin(), to.end());
    record.insert(record.end(), std::begin(echo), std::end(echo));
    const omDecodeDataElem* link = TestApp().manager->FindProtocol("Ethernet", true);
    EXPECT_NE(link, nullptr);
    CLanPacket* packet =
        CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr);
    // Without the decoder or the packet there is nothing to classify, so the packet counts as not
    // passing.
    if (!link || !packet) return false;
    // Only this bit is wanted and set; the answer is whether it is still set in filterMask after
    // info() has classified the packet.
    packet->wantedBits = bit;
    packet->filterMask = bit;
    link->info(packet);
    const bool passes = (packet->filterMask & bit) != 0;
    // The packet was created here, so it is deleted here, once its mask has been read.
    delete packet;
    return passes;
}

// A run of the settings dialog over some of the address pages (and the
// filter set page) for one filter bit.
class AddressPages : public ::testing::Test {
  protected:
    void SetUp() override {
        bit_ = TestApp().registry.AllocateBit();
        // Zero means that no filter bit was free.
        ASSERT_NE(bit_, 0u);
        for (omSettingsPage* page :
             std::initializer_list<omSettingsPage*>{&ip4_, &vlan_, &mac_, &sets_, &groups_}) {
            ASSERT_TRUE(manager_.RegisterPage(*page));
            // The user value tells each page which filter bit it edits.
            page->SetUserValue(static_cast<int>(bit_));
        }
        for (CDlgAddressBase* page :
             std::initializer_list<CDlgAddressBase*>{&ip4_, &vlan_, &mac_}) {
            // Collects the pages' messages in messages_, so tests can compare their exact text.
            page->SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
        }
    }
    void TearDown() override {
        // After Ok, or after Return closes the dialog, the manager is no longer initialised, so
        // only a dialog still open is cancelled here.
        if (dialog_ && manager_.IsInitialised()) dialog_->OnCancel();
        // Lets the closing dialog's pending events run before its bit is freed and its files are
        // removed.
        PumpEvents();
        TestApp().registry.FreeBit(bit_);
        for (const fs::path& path : files_) fs::remove(path);
    }

    void Open(std::vector<const char*> keys, const omDir& input = omDir()) {
        // Only the first key is marked as current, so that page is active when the dialog opens.
        for (const char* key : keys) ASSERT_TRUE(manager_.AddVisiblePage(key, key == keys.front()));
        manager_.SetInputTree(input);
        // The dialog is modeless, so the test goes on while it is shown; pumping events lets the
        // pages build their controls.
        dialog_ = omSettingsDlg::ShowModeless(manager_, TestApp().mainFrame);
        PumpEvents();
    }
    void Ok() {
        dialog_->OnOK();
        dialog_ = nullptr;
        PumpEvents();
    }
    void Activate(omSettingsPage& page) {
        // The position on the bar is split into its group and its item to activate the page.
        const int32_t position = *manager_.GetBarPosition(page);
        ASSERT_TRUE(manager_.ActivatePage(SettingsBarGroup(position), SettingsBarItem(position)));
    }
    fs::path WriteFile(const std::string& name, const std::string& content) {
        const fs::path path =
            fs::temp_directory_path() / ("addrpage_" + std::to_string(::getpid()) + "_" + name);
        std::ofstream(path, std::ios::binary) << content;
        files_.push_back(path);
        return path;
    }
    bool Import(CDlgAddressFilter& page, const fs::path& path) {
        FileByteStream file;
        EXPECT_TRUE(file.Open(path, FileByteStream::Mode::Read));
        // ImportFile gets both the path and the opened stream; its result tells whether the page
        // took the file.
        return page.ImportFile(path, file);
    }

    uint32_t bit_ = 0;
    CDlgIp4AddressFilter ip4_;
    CDlgVLanIdFilter vlan_;
    CDlgMacAddressFilter mac_;
    CDlgFilterLoadSave sets_;
    CDlgAddressGroups groups_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<std::string> messages_;
    std::vector<fs::path> files_;
};

TEST_F(AddressPages, TypedAddressIntoTheDestinationListFiltersByItsBitOnOk) {
    CAddrInfo* known = Ip4(192, 168, 7, 1);
    Open({"ip4flt"});
    ASSERT_EQ(manager_.GetCurrentPage(), &ip4_);
    EXPECT_EQ(ip4_.GetTitle(), "IPv4 Address Filter");
    wxListCtrl* list = ip4_.GetAddressList();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(FindRaw(list, "192.168.7.1"), 0);
    EXPECT_EQ(list->GetColumnCount(), 3);

    // A number above 255 or a missing octet is no address: refused, with
    // the text left for the user to mend.
    ip4_.GetAddressEdit()->SetValue("300.1.2");
    // -1 means the text was refused: no row was added.
    EXPECT_EQ(ip4_.AddTypedAddress(), -1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The text is not an address of this kind.");
    EXPECT_EQ(ip4_.GetAddressEdit()->GetValue(), "300.1.2");

    // The surrounding spaces are trimmed, so the row shows the bare 255.1.2.0.
    ip4_.GetAddressEdit()->SetValue(" 255.1.2.0 ");
    const int row = ip4_.AddTypedAddress();
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->GetItemText(row, 2), "255.1.2.0");
    // A typed address is added checked and selected, its group combo becomes usable, and the edit
    // box is emptied for the next address.
    EXPECT_TRUE(list->IsItemChecked(row));
    EXPECT_TRUE(ip4_.GetAddressEdit()->IsEmpty());
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), row);
    EXPECT_TRUE(ip4_.GetGroupCombo()->IsEnabled());
    EXPECT_EQ(ip4_.GetGroupCombo()->GetSelection(), 0);  // "<no_group>"

    // "-->" into an empty destination list whose mode is Off: Incl.
    EXPECT_TRUE(ip4_.GetModeRadio(true, kAddrFilterOff)->GetValue());
    // The destination list was empty and its mode Off, so moving an address into it switches the
    // mode to Incl.
    ip4_.MoveToDest();
    EXPECT_EQ(ip4_.GetDestList()->GetItemCount(), 1);
    EXPECT_TRUE(ip4_.GetModeRadio(true, kAddrFilterIncl)->GetValue());
    SaveScreenshot(dialog_, "ip4_address_filter_page.png");
    Ok();

    CAddrInfo* typed = Ip4(255, 1, 2, 0);
    EXPECT_TRUE(typed->Flags() & kAddrPersistent);
    const CAddrFilterMask& mask = TestApp().registry.GetMask("ip4flt");
    // Match takes the destination first here: the packet checks below show that traffic from known
    // to typed passes and the reverse does not.
    EXPECT_TRUE(mask.Match(*typed, *known) & bit_);
    EXPECT_FALSE(mask.Match(*known, *typed) & bit_);
    // Other filters still pass everything.
    EXPECT_TRUE(mask.Match(*known, *typed) & ~bit_ & ~kFilterBitAlwaysPass);
    const omDir page = manager_.GetWorkingTree().GetSubDir("ip4flt");
    // The committed page stores the destination mode under "dest" and the list as a subdirectory
    // with the same name.
    EXPECT_EQ(page.GetInt("dest", -1), kAddrFilterIncl);
    EXPECT_EQ(page.GetSubDir("dest")->GetCount(), 1u);
    EXPECT_TRUE(PacketPasses(bit_, {192, 168, 7, 1}, {255, 1, 2, 0}));
    EXPECT_FALSE(PacketPasses(bit_, {255, 1, 2, 0}, {192, 168, 7, 1}));

    // The next run shows the committed list; emptying it clears the bit.
    omDir tree = manager_.GetWorkingTree();
    // Reopening with the committed tree shows the saved destination list again.
    Open({"ip4flt"}, tree);
    ASSERT_EQ(ip4_.GetDestList()->GetItemCount(), 1);
    ip4_.RemoveFromDest();
    EXPECT_EQ(ip4_.GetDestList()->GetItemCount(), 0);
    Ok();
    // Emptying the list clears the bit from the address on Ok, so traffic in either direction
    // passes again.
    EXPECT_EQ(typed->DestBits() & bit_, 0u);
    EXPECT_TRUE(mask.Match(*known, *typed) & bit_);
    EXPECT_TRUE(PacketPasses(bit_, {255, 1, 2, 0}, {192, 168, 7, 1}));
}

TEST_F(AddressPages, RefusedAddressesShowTheirMessageAndAddNothing) {
    Open({"macflt", "vlanflt"});
    const long rows = mac_.GetAddressList()->GetItemCount();
    // Only ten hex digits are given; spaces do not count toward the twelve required.
    mac_.GetAddressEdit()->SetValue("00 0c 29 ab cd");
    EXPECT_EQ(mac_.AddTypedAddress(), -1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Please enter exactly 12 characters for the address string.");
    EXPECT_EQ(mac_.GetAddressList()->GetItemCount(), rows);

    mac_.GetAddressEdit()->SetValue("00 0c 29 ab cd ef");
    const int row = mac_.AddTypedAddress();
    ASSERT_GE(row, 0);
    // The spaces are dropped and the digits are upper-cased in the raw text.
    EXPECT_EQ(mac_.GetAddressList()->GetItemText(row, 2), "000C29ABCDEF");
    // Clearing the box makes the address non-persistent; a colour makes it
    // persistent again and tells the documents.
    CAddrInfo* info =
        Database().FindOrAddMacAddr(std::array<uint8_t, 6>{0, 0x0C, 0x29, 0xAB, 0xCD, 0xEF});
    // Unchecking a row clears persistence at once, without waiting for Ok.
    mac_.GetAddressList()->CheckItem(row, false);
    EXPECT_FALSE(info->Flags() & kAddrPersistent);
    // Clears the broadcasts so that only the colour change is counted below.
    TestApp().ResetRecords();
    mac_.SetSelectedColor(0x0000FF);
    EXPECT_EQ(info->GetColor(), 0x0000FFu);
    EXPECT_TRUE(info->Flags() & kAddrPersistent);
    EXPECT_TRUE(mac_.GetAddressList()->IsItemChecked(row));
    EXPECT_EQ(TestApp().broadcasts, std::vector<uint32_t>{viewhint::kAddressColorChanged});

    Activate(vlan_);
    vlan_.GetAddressEdit()->SetValue("4096");
    // 4096 lies outside the VLAN range of 1 to 4095, so it is refused with a second message.
    EXPECT_EQ(vlan_.AddTypedAddress(), -1);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], "Please enter a VLAN ID between 1 and 4095.");
    // Only the source side exists on the VLAN page.
    EXPECT_FALSE(vlan_.GetDestList()->IsShown());
    EXPECT_FALSE(vlan_.GetLinkRadio(1)->IsShown());
    EXPECT_TRUE(vlan_.GetSourceList()->IsShown());
    auto* label = dynamic_cast<wxStaticText*>(
        vlan_.GetWindow()->FindWindow(CDlgAddressFilter::kSourceLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Filter");
}

// A group typed on the groups page is offered on a filter page, whose combo
// gives it to the selected address.
TEST_F(AddressPages, GroupsOfTheGroupsPageAreChosenOnAFilterPage) {
    CAddrInfo* address = Ip4(10, 20, 30, 40);
    Open({"agrflt", "ip4flt"});
    ASSERT_EQ(manager_.GetCurrentPage(), &groups_);
    // The groups page lists two columns, with the group name in column 1.
    EXPECT_EQ(groups_.GetAddressList()->GetColumnCount(), 2);
    groups_.GetAddressEdit()->SetValue("Lab servers");
    const int row = groups_.AddTypedAddress();
    ASSERT_GE(row, 0);
    EXPECT_EQ(groups_.GetAddressList()->GetItemText(row, 1), "Lab servers");

    Activate(ip4_);
    wxChoice* combo = ip4_.GetGroupCombo();
    const int item = combo->FindString("Lab servers");
    ASSERT_NE(item, wxNOT_FOUND);
    EXPECT_EQ(combo->GetString(0), CDlgAddressFilter::kNoGroup);
    // The combo stays disabled until an address row is selected.
    EXPECT_FALSE(combo->IsEnabled());
    SelectOnly(ip4_.GetAddressList(), FindRaw(ip4_.GetAddressList(), "10.20.30.40"));
    EXPECT_TRUE(combo->IsEnabled());
    // The address is made non-persistent first, so the test shows that choosing a group makes it
    // persistent again.
    address->SetPersistent(false);
    ip4_.ChooseGroup(item);
    ASSERT_NE(address->Group(), nullptr);
    EXPECT_EQ(address->Group()->GetRawText().view(), "Lab servers");
    EXPECT_TRUE(address->Flags() & kAddrPersistent);
    // Entry 0 is kNoGroup, and choosing it removes the address from its group.
    ip4_.ChooseGroup(0);
    EXPECT_EQ(address->Group(), nullptr);
}

TEST_F(AddressPages, ImportThroughThePageNamesAddressesAndReportsBadLinesOnce) {
    CAddrInfo* known = Ip4(172, 16, 0, 1);
    Open({"ip4flt"});
    const fs::path path = WriteFile("import.csv",
                                    "Address,Name\n"
                                    "172.16.0.1,Router\n"
                                    "\"172.16.0.2\"\tPrinter\n"
                                    "172.16.0.3\n"
                                    "Not an address,Junk\n");
    // Clears the broadcasts so that only the import's single names broadcast is counted.
    TestApp().ResetRecords();
    EXPECT_TRUE(Import(ip4_, path));
    EXPECT_EQ(known->GetUserName().view(), "Router");
    wxListCtrl* list = ip4_.GetAddressList();
    const long printer = FindRaw(list, "172.16.0.2");
    ASSERT_GE(printer, 0);
    EXPECT_EQ(list->GetItemText(printer, 0), "Printer");
    EXPECT_TRUE(list->IsItemChecked(printer));
    EXPECT_TRUE(list->IsItemChecked(FindRaw(list, "172.16.0.1")));
    // An address with no name is not added to the list.
    EXPECT_LT(FindRaw(list, "172.16.0.3"), 0);
    EXPECT_EQ(TestApp().broadcasts, std::vector<uint32_t>{viewhint::kAddressNamesChanged});
    // The heading and the junk line: one message naming both lines.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Lines not imported: 1, 5"), std::string::npos) << messages_[0];

    // Settings files are left to the framework.
    EXPECT_FALSE(Import(ip4_, WriteFile("page.kpset", "")));
}

TEST_F(AddressPages, NamedFilterSetsKeepAndRestoreTheShownPages) {
    omDir* settings = TestApp().GetSettingsTree();
    // Removing the store makes the test start with no saved sets.
    settings->RemoveSubDir(CDlgFilterLoadSave::kStoreName);
    CAddrInfo* a = Ip4(10, 9, 0, 1);
    Open({"fltio", "ip4flt"});
    ASSERT_EQ(manager_.GetCurrentPage(), &sets_);
    EXPECT_EQ(sets_.GetStatus()->GetLabel(), "Ready");
    EXPECT_FALSE(sets_.GetIncludeGroups()->GetValue());
    EXPECT_TRUE(sets_.GetIncludeColors()->GetValue());
    // With no sets saved, there is nothing to load.
    EXPECT_FALSE(sets_.GetLoadButton()->IsEnabled());

    // Three sets in a row, of a page that lists one source address.
    Activate(ip4_);
    SelectOnly(ip4_.GetAddressList(), FindRaw(ip4_.GetAddressList(), "10.9.0.1"));
    ip4_.MoveToSource();
    ASSERT_EQ(ip4_.GetSourceList()->GetItemCount(), 1);
    Activate(sets_);
    // Each new set gets the next free name and goes on top, so the rows read Filter2, Filter1 and
    // Filter.
    for (int i = 0; i < 3; ++i) sets_.CreateEntry();
    wxListCtrl* list = sets_.GetList();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0), "Filter2");
    EXPECT_EQ(list->GetItemText(2), "Filter");
    EXPECT_EQ(sets_.GetStatus()->GetLabel(), "New entry created");
    EXPECT_TRUE(sets_.GetLoadButton()->IsEnabled());

    // Renaming onto another set is refused; a new name moves the set.
    EXPECT_FALSE(sets_.RenameEntry(0, "Filter"));
    EXPECT_TRUE(sets_.RenameEntry(0, "Office"));
    // The two spaces are part of the status text the page builds.
    EXPECT_EQ(sets_.GetStatus()->GetLabel(), "Changed name to  'Office'");
    const omDir store = settings->GetSubDir(CDlgFilterLoadSave::kStoreName);
    EXPECT_TRUE(store.HasSubDir("Office"));
    EXPECT_FALSE(store.HasSubDir("Filter2"));

    // Loading brings the saved source list back into the page.
    ip4_.ClearLists();
    EXPECT_EQ(ip4_.Model().SourceRows().size(), 0u);
    sets_.LoadEntry(0);
    ASSERT_EQ(ip4_.Model().SourceRows().size(), 1u);
    EXPECT_EQ(&ip4_.Model().SourceRows()[0]->Info(), a);
    EXPECT_EQ(ip4_.GetSourceList()->GetItemCount(), 1);
    EXPECT_EQ(sets_.GetStatus()->GetLabel(), "Loaded settings from  'Office'");

    // Deleting removes the set from the store at once.
    SelectOnly(list, 1);
    sets_.DeleteEntry();
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_FALSE(store.HasSubDir("Filter1"));
    sets_.GetIncludeColors()->SetValue(false);
    // The include-colours box is written to the store as inc_col when Ok commits the page.
    Ok();
    EXPECT_FALSE(store.GetBool("inc_col", true));
    // Removes the store so later tests find the settings tree as it was.
    settings->RemoveSubDir(CDlgFilterLoadSave::kStoreName);
}

}  // namespace

// Return and Escape typed while an address's name is edited in place end the
// edit, not the dialog; with no edit open, Return presses OK.
TEST_F(AddressPages, ReturnInANameBeingEditedLeavesTheDialogOpen) {
    Ip4(10, 1, 2, 3);
    Open({"ip4flt"});
    wxListCtrl* list = ip4_.GetAddressList();
    ASSERT_NE(list, nullptr);
    const long row = FindRaw(list, "10.1.2.3");
    ASSERT_GE(row, 0);
    // Opens the in-place editor on the address's name.
    ASSERT_NE(list->EditLabel(row), nullptr);
    for (int key : {WXK_RETURN, WXK_ESCAPE}) {
        wxKeyEvent typed(wxEVT_CHAR_HOOK);
        typed.m_keyCode = key;
        // The key goes to the dialog's char hook; while the name is being edited, the dialog must
        // stay open.
        dialog_->GetEventHandler()->ProcessEvent(typed);
        EXPECT_TRUE(manager_.IsInitialised()) << "key " << key;
    }
    // Closes the editor with its edit discarded, so the next Return reaches the dialog.
    list->EndEditLabel(true);
    PumpEvents();
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    dialog_->GetEventHandler()->ProcessEvent(enter);
    PumpEvents();
    // Return pressed OK and closed the dialog; dialog_ is cleared so TearDown does not cancel it
    // again.
    EXPECT_FALSE(manager_.IsInitialised());
    dialog_ = nullptr;
}
