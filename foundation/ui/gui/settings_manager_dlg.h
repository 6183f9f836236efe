#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/ui/gui/context_help_dlg.h"
#include "foundation/ui/settings_manager.h"

class omSettingsPageBarCtrl;
class wxButton;
class wxEventFilter;
class wxPanel;
class wxStaticText;

// The settings dialog: a view of an omSettingsManager. The page bar at the
// left, the current page's caption and page area at the right, the buttons
// below. The manager decides; the dialog shows and forwards.
class omSettingsDlg : public omContextHelpDialog, public omSettingsView {
  public:
    static constexpr int kTemplateId = 23500;
    static constexpr int kApplyId = 23501;
    static constexpr int kPageBarId = 23502;
    static constexpr int kCaptionId = 23503;
    static constexpr int kLowerSeparatorId = 23504;
    static constexpr int kUpperSeparatorId = 23505;
    static constexpr int kSavePageId = 23506;
    static constexpr int kLoadPageId = 23507;

    // Runs the dialog modally; wxID_OK or wxID_CANCEL.
    static int DoModal(omSettingsManager& manager, wxWindow* parent);
    // Makes the modeless dialog once, brings it to front and shows it.
    static omSettingsDlg* ShowModeless(omSettingsManager& manager, wxWindow* parent);
    // Gives the manager's ApplySettingsFile a hidden dialog under parent.
    static void UseForApplyingFiles(omSettingsManager& manager, wxWindow* parent);

    // Attaches itself to the manager and starts its run.
    omSettingsDlg(omSettingsManager& manager, wxWindow* parent);
    // Closes the pages of a run still open, without applying.
    ~omSettingsDlg() override;

    omSettingsManager& GetManager() const { return manager_; }
    // Where page windows live.
    wxWindow* GetPageParent() const;
    omSettingsPageBarCtrl* GetPageBar() const { return bar_; }
    // Sizes the window for its largest page and the bar (when it opens, a
    // page grew, or the bar's width changed): the size it has, larger where
    // they need more. It never shrinks by itself, so that its buttons stay
    // where they are from page to page.
    void GrowToFit();
    wxStaticText* GetCaption() const { return caption_; }

    // Replace the file dialog and the message box (scripted runs).
    using FileChooser =
        std::function<std::optional<std::filesystem::path>(bool open, std::string_view filter)>;
    using MessageSink = std::function<void(uint32_t messageId)>;
    void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

    // The buttons.
    void OnOK();
    void OnCancel();
    void OnApply();
    // A control of the current page changed: Apply can act.
    void OnPageEdited();
    void OnSavePage();
    void OnLoadPage();
    void OnHelpButton();

    void OnBarChanged() override;
    void OnPageActivated(omSettingsPage& page) override;
    std::optional<std::filesystem::path> ChooseSettingsFile(bool open, std::string_view extraFilter,
                                                            std::string_view title) override;
    void ShowMessageWithReason(uint32_t messageId, const std::string& reason) override;

  private:
    void BuildControls();
    void RestoreRect();
    // Closes the run; ends or destroys the dialog when the pages agree.
    void CloseRun(bool ok);
    void OnCharHook(wxKeyEvent& event);
    // The largest size a page window asks for, with every list column
    // whole when asked.
    wxSize LargestPageSize(bool wholeColumns) const;
    // Apply shown when the run offers it, enabled when it would act.
    void ShowApplyState();

    omSettingsManager& manager_;
    omSettingsPageBarCtrl* bar_ = nullptr;
    wxStaticText* caption_ = nullptr;
    wxPanel* pageArea_ = nullptr;
    wxButton* apply_ = nullptr;
    wxButton* savePage_ = nullptr;
    wxButton* loadPage_ = nullptr;
    // The size the window had before a page widened it, or that the user
    // gave it since; and the size this dialog last gave itself.
    wxSize userSize_;
    wxSize fittedSize_;
    FileChooser fileChooser_;
    // Tells the dialog of edits made on the current page.
    std::unique_ptr<wxEventFilter> editWatch_;
    MessageSink messageSink_;
    // Whether the dialog has been on screen since it was last shown.
    bool onScreen_ = false;
};
