// Saving a part of a list (Save Selected) exports it: the list keeps its
// name, its file and its unsaved mark, so that closing it still asks; a part
// saved over the list's own file says what the file loses and asks first.

#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "packetlist/gui/save_option_dlg.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/packet_list_file_reader.h"
#include "resources/command_ids.h"
#include "tests/file_bytes.h"
#include "tests/program/dialog_answers.h"
#include "tests/program/user_steps.h"

namespace fs = std::filesystem;

namespace {

// 91 frames.
std::string Capture() { return std::string(VEXA_CAPTURES_DIR) + "/bgp-4byte-asn.pcap"; }

// The records a packet-list file holds; -1 when it cannot be read.
long StoredRecords(const fs::path& path) {
    struct Counter : PacketRecordConsumer {
        bool OnPacketRecord(const PacketListRecord&) override { return ++records, true; }
        long records = 0;
    } counter;
    return CPacketListFileReader().Read(path, counter).Ok() ? counter.records : -1;
}

// Save As as a user runs it: "Save Selected" chosen, `path` entered, and
// a question whether to replace a file answered Replace.
struct SaveSelectedAs : SaveDialogUser {
    explicit SaveSelectedAs(const fs::path& path)
        : SaveDialogUser(path, wxID_YES, [](wxFileDialog& chooser) {
              auto* panel = dynamic_cast<CSaveOptionPanel*>(chooser.GetExtraControl());
              ASSERT_NE(panel, nullptr);
              EXPECT_TRUE(panel->SelectedButton()->IsEnabled());
              panel->SelectedButton()->SetValue(true);
          }) {}
};

// The questions the list's document asks, each answered with the next of
// `answers` (No once they run out).
struct Questions {
    explicit Questions(std::vector<int> answers)
        : prompt([this, answers](const std::string& text, long) {
              asked.push_back(text);
              return asked.size() <= answers.size() ? answers[asked.size() - 1] : wxNO;
          }) {}
    std::vector<std::string> asked;
    DocPromptOverride prompt;
};

bool CloseAsks(CPacketListFrame& frame) {
    Questions questions({wxNO});
    frame.Close();
    PumpEvents();
    return questions.asked.size() == 1;
}

}  // namespace

TEST(SavePart, SaveSelectedOfACapturedListKeepsItsNameAndUnsavedMark) {
    CPacketListFrame* list = NewPacketList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->ListView()->Grid()->GetNumberRows() > 1; }));
    SendCommand(list, doccmd::kStopCollect);
    PumpEvents();
    auto* doc = dynamic_cast<CVexaDoc*>(list->GetDocument());
    ASSERT_NE(doc, nullptr);
    const wxString title = list->GetTitle();
    EXPECT_TRUE(title.EndsWith("*")) << title;
    ASSERT_TRUE(SelectAndWaitForPanes(*list, 0));

    const fs::path part = fs::path(TestHome()) / "out" / "one.kpz";
    fs::create_directories(part.parent_path());
    {
        SaveSelectedAs user(part);
        SendCommand(list, cmd::kFileSaveAs);
        PumpEvents();
        EXPECT_EQ(user.choosers, 1);
    }
    EXPECT_EQ(StoredRecords(part), 1);
    EXPECT_EQ(list->GetTitle(), title) << "the list keeps its name and its mark";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->GetDocumentSaved());
    SaveScreenshot(TestApp().GetMainFrame(), "save_part_exported.png");
    EXPECT_TRUE(CloseAsks(*list));

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(SavePart, APartOverTheListsOwnFileAsksFirstAndLeavesTheListUnsaved) {
    CPacketListFrame* list = OpenSavedList(Capture(), "own.kpz");
    ASSERT_NE(list, nullptr);
    auto* doc = dynamic_cast<CVexaDoc*>(list->GetDocument());
    ASSERT_NE(doc, nullptr);
    const fs::path own(doc->GetFilename().utf8_string());
    ASSERT_EQ(StoredRecords(own), 91);
    const std::string whole = FileBytes(own);
    const wxString title = list->GetTitle();
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(SelectAndWaitForPanes(*list, 0));

    // Ctrl+S, Save Selected: asked; No keeps the file, Yes writes the part.
    const auto saveSelected = [&](int answer) {
        Questions questions({answer});
        WhenModal<CSaveOptionDialog>([](CSaveOptionDialog& dialog) {
            dialog.Panel()->SelectedButton()->SetValue(true);
            PressButton(dialog, wxID_OK);
        });
        SendCommand(list, cmd::kFileSave);
        PumpEvents();
        return questions.asked;
    };
    std::vector<std::string> asked = saveSelected(wxNO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Only the selected packets"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("own.kpz"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("not selected will no longer be in that file"), std::string::npos)
        << asked[0];
    EXPECT_EQ(FileBytes(own), whole);
    EXPECT_FALSE(doc->IsModified());

    // Save As onto the list's own name asks the same.
    {
        Questions questions({wxNO});
        SaveSelectedAs user(own);
        SendCommand(list, cmd::kFileSaveAs);
        PumpEvents();
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], asked[0]);
    }
    EXPECT_EQ(FileBytes(own), whole);

    asked = saveSelected(wxYES);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(StoredRecords(own), 1);
    EXPECT_EQ(fs::path(doc->GetFilename().utf8_string()), own);
    EXPECT_EQ(list->ListView()->Grid()->GetNumberRows(), 91) << "the list keeps every packet";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(list->GetTitle(), title + "*");
    EXPECT_TRUE(CloseAsks(*list));

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
