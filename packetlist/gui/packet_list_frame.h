#pragma once

#include <wx/splitter.h>

#include <string>

#include "foundation/ui/gui/max_mdi_child_frame.h"
#include "packetlist/gui/vexa_doc.h"
#include "resources/command_ids.h"

class CBasePacketListView;
class CPacketDumpView;
class CPacketHexView;
class CRtfPane;
class omSettingsManager;
class wxFindDialogEvent;
class wxFindReplaceDialog;
class wxStaticText;

// A packet-list window: the packet grid above, the decoded text and the hex
// bytes of the selected packet side by side below. The frame owns its view
// container (its views, view filter and dump writer); the list view is the
// frame's document view, the two panes belong to the frame.
class CPacketListFrame : public omMaxMDIChildWnd, public IF_PacketListSaveSource {
  public:
    static constexpr int kListWidth = 600;
    static constexpr int kListHeight = 200;
    static constexpr int kTextPaneWidth = 400;
    static constexpr int kHexPaneWidth = 300;
    static constexpr int kPaneHeight = 100;
    static constexpr int kHelpIdList = 5;
    static constexpr int kHelpIdText = 6;
    static constexpr int kHelpIdHex = 7;

    CPacketListFrame();
    ~CPacketListFrame() override;

    // Makes the frame in the main window with the list view the template
    // made, the two panes below it, registers the container with the
    // document and applies the columns (the sink's first). False when any
    // part fails (the caller destroys the frame).
    bool Create(CVexaDoc* document, wxMDIParentFrame* parent, const wxString& title,
                CBasePacketListView* listView);

    CBasePacketListView* ListView() const;
    CPacketDumpView* DumpView() const { return dumpView_; }
    CPacketHexView* HexView() const { return hexView_; }
    CPacketViewContainer& Container() { return container_; }

    // Commands (also for tests).
    // Sets the dump writer's detail level (0..10); the row the panes show is
    // decoded again.
    void SetDetailLevel(int level);
    int DetailLevel() const;
    void ToggleBlackAndWhite();
    bool BlackAndWhite() const;
    // Opens the settings dialog for the frame's view filter.
    void EditViewFilter();
    void RemoveViewFilter();
    void MoveToBookmark(bool forward);
    // Copies the grid's selection, or the whole text of the pane that has the
    // focus.
    void CopyFocused();
    // Finds text in the decoded-text pane (or the hex pane when it has the
    // focus) from the line after the first visible one; false when not found.
    bool FindInPane(const std::string& text, bool down);
    // Find and Find Next: the pane search, and a message when nothing is found.
    void Find(const std::string& text, bool down, wxWindow* parent);
    // The pane that has (or last had) the focus, the decoded text by default.
    CRtfPane* FocusedPane() const;
    // The line above the list while a view filter is set ("View filter: 3 of
    // 220 packets shown"); empty while none is. Kept up to date when idle.
    wxString FilterNote() const;

    // Help: 6 on the decoded text, 7 on the hex bytes, 5 otherwise.
    uint32_t GetHelpId() const override;

    // IF_PacketListSaveSource.
    wxDocument* SaveSourceDocument() const override;
    void SetSaveOptionsAllowed(CVexaDoc& document) override;
    CBufferIterator* CreateFilteredIterator() override;
    CBufferIterator* CreateSelectedIterator() override;

  private:
    bool CreateClient(CVexaDoc* document, CBasePacketListView* listView);
    void BindCommands();
    void BuildMenuBar();
    // Applied settings of the view filter dialog (null key: OK after an Apply).
    static void ViewFilterApplied(void* frame, const char* pageKey);
    void OnViewFilterApplied(const char* pageKey);
    // Whether the view filter hides any packet: a protocol or an address
    // filter rejects on its bit.
    bool ViewFilterRejectsAny() const;
    // The container's view settings become the dialog's working tree.
    void TakeViewSettings(const omSettingsManager& manager);
    void OnFind(wxFindDialogEvent& event);
    void OpenNewWindow();
    void UpdateFilterNote();
    CVexaDoc* Document() const { return container_.document; }

    CPacketViewContainer container_;
    wxSplitterWindow* outer_ = nullptr;
    wxSplitterWindow* inner_ = nullptr;
    wxWindow* filterBar_ = nullptr;
    wxStaticText* filterNote_ = nullptr;
    CPacketDumpView* dumpView_ = nullptr;
    CPacketHexView* hexView_ = nullptr;
    omSettingsManager* filterManager_ = nullptr;  // while the view filter dialog runs
    bool hexFocused_ = false;
    wxFindReplaceDialog* findDialog_ = nullptr;
    std::string findText_;
    bool findDown_ = true;

    wxDECLARE_DYNAMIC_CLASS(CPacketListFrame);
};
