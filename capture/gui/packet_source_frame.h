#pragma once

#include "foundation/ui/gui/combo_doc_frame.h"
#include "platform/registry_store.h"

class omAlwaysVisibleSplitterWnd;
class CPacketSourceView;
class CPacketSinkView;

// The frame of the Packet Sources window inside its docking bar: a splitter
// of two rows, the adapters above and the sinks below. The height of the upper
// row is kept in the registry value "PSF_Height" of the application's settings
// key.
class CPacketSourceFrame : public omMDIComboDocChildFrame {
  public:
    static constexpr const char* kHeightValue = "PSF_Height";
    static constexpr int kDefaultUpperHeight = 200;
    static constexpr int kLowerHeight = 100;
    static constexpr int kPaneWidth = 600;

    CPacketSourceFrame() = default;
    // Writes the upper row's height to "PSF_Height".
    ~CPacketSourceFrame() override;

    // The application's settings key, where the height is kept; until it is
    // given (and in tests) the height starts at 200 and is not stored.
    static void SetSettingsKey(const platform::RegKey& key);
    // The size the window is first docked with: wide enough for the number
    // and condition of a source, an ordinary name (of kOrdinaryNameChars
    // characters) and the loss counters beside it.
    static constexpr int kOrdinaryNameChars = 26;
    static wxSize DefaultDockSize();
    static const platform::RegKey& GetSettingsKey();

    omAlwaysVisibleSplitterWnd* GetSplitter() const { return splitter_; }
    CPacketSourceView* GetSourceView() const;
    CPacketSinkView* GetSinkView() const;

  protected:
    // The splitter, then the source view (upper pane) and the sink view
    // (lower pane), in this order: the sink view is the document's last view.
    bool OnCreateClient(const omCreateContext& context) override;

  private:
    omAlwaysVisibleSplitterWnd* splitter_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CPacketSourceFrame);
};
