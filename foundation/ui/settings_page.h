#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"

class FileByteStream;
class omSettingsManager;

// The group pages of the framework fall in unless they name their own.
inline constexpr std::string_view kDefaultSettingsGroup = "Settings";

// One page of the settings dialog. A page is registered once with the
// settings manager and outlives the dialog's runs; its window exists from the
// first time it is shown (or needed hidden) in a run until the run closes.
// The page edits its settings directory, which is the sub-directory of its
// key in the manager's working tree during a run.
//
// Pages of the program override the operations below; the window itself is
// made through the three window hooks, which the wx page implements, so the
// manager's rules run without a display too.
class omSettingsPage {
  public:
    explicit omSettingsPage(int templateId = 0) : templateId_(templateId) {}
    omSettingsPage(const omSettingsPage&) = delete;
    omSettingsPage& operator=(const omSettingsPage&) = delete;
    virtual ~omSettingsPage() = default;

    // Flags of LoadFromDir and SaveToDir: ask the user which parts to include
    // (a page saved to or loaded from its own file); include the protocol
    // groups; include the protocol colours.
    static constexpr int kFlagAsk = 0x0001;
    static constexpr int kFlagGroups = 0x1000;
    static constexpr int kFlagColors = 0x2000;

    // The first time: remembers the dialog and makes the window (shown or
    // hidden); makes the settings directory when there is none, fills the
    // page and gives an empty identifier the default one. Later: shows the
    // window when asked. False when the window could not be made.
    virtual bool CreatePageWindow(omSettingsManager& dialog, bool show);
    // Makes a new empty settings directory when asked or when there is none.
    virtual void EnsureSettingsDir(bool reset) {
        if (reset || settingsDir_.IsNull()) settingsDir_.Reset();
    }
    virtual void Deactivate() {
        if (hasWindow_) ShowWindow(false);
    }
    // Asked before the dialog closes; false keeps the dialog open.
    virtual bool Validate(bool /*ok*/) { return true; }
    virtual void OnCloseManager() {}
    // True when the page applied something.
    virtual bool ApplyChanges() { return false; }
    virtual bool SupportsApply() const { return false; }
    virtual bool SupportsSaveLoad() const { return false; }
    // A file filter ("Text files (*.txt)|*.txt") of files the page imports
    // itself on Load Page; empty for none.
    virtual std::string GetImportFilter() const { return {}; }
    // Imports a file chosen with the import filter; false when the page does
    // not handle it (it is then read as a settings file).
    virtual bool ImportFile(const std::filesystem::path& /*path*/, FileByteStream& /*file*/) {
        return false;
    }
    virtual std::string GetTitle() const { return {}; }
    virtual std::string GetDescription() const { return {}; }
    virtual std::string GetGroupName() const { return std::string(kDefaultSettingsGroup); }
    // The page's registration key; empty for none.
    virtual std::string GetKey() const { return {}; }
    // The format identifier of the page's own settings files.
    virtual const omObjectIdentifier& GetIdentifier() const { return identifier_; }
    virtual void OnResetAll(int /*flags*/) {}
    virtual void ResetSettings() { settingsDir_.Reset(); }
    virtual void LoadFromDir(const omDir& /*dir*/, int /*flags*/) {}
    virtual void SaveToDir(omDir& /*dir*/, int /*flags*/) {}
    // 0: the template id is the help id.
    virtual int GetHelpId() const { return 0; }
    virtual void OnActivatePage() {}
    // Fills the page from its data.
    virtual void OnInitPage() {}

    // Destroys the window and forgets the dialog; false when that failed.
    bool DestroyPageWindow();

    bool HasWindow() const { return hasWindow_; }
    bool IsInitialised() const { return initialised_; }
    int GetTemplateId() const { return templateId_; }
    omSettingsManager* GetSettingsDialog() const { return dialog_; }
    omDir& SettingsDir() { return settingsDir_; }
    const omDir& SettingsDir() const { return settingsDir_; }
    void SetSettingsDir(const omDir& dir) { settingsDir_ = dir; }
    int GetUserValue() const { return userValue_; }
    void SetUserValue(int value) { userValue_ = value; }

  protected:
    // The window hooks: make the page's window (hidden), show or hide it,
    // destroy it. A page without a window of its own succeeds.
    virtual bool MakeWindow() { return true; }
    virtual void ShowWindow(bool /*show*/) {}
    virtual bool DestroyWindow() { return true; }

    omObjectIdentifier& Identifier() { return identifier_; }

  private:
    omSettingsManager* dialog_ = nullptr;
    int templateId_;
    bool hasWindow_ = false;
    bool initialised_ = false;
    omDir settingsDir_;
    omObjectIdentifier identifier_;
    int userValue_ = 0;
};

// The default identifier of page files: the settings set's identifier + ".2".
inline constexpr uint32_t kDefaultPageIdentifierArcs[] = {1, 3, 6, 1, 4, 1, 32473, 3, 1, 2};

inline bool omSettingsPage::CreatePageWindow(omSettingsManager& dialog, bool show) {
    if (hasWindow_) {
        if (show) ShowWindow(true);
        return true;
    }
    dialog_ = &dialog;
    if (!MakeWindow()) {
        dialog_ = nullptr;
        return false;
    }
    hasWindow_ = true;
    EnsureSettingsDir(false);
    OnInitPage();
    initialised_ = true;
    if (identifier_.GetLength() == 0) identifier_.SetArcs(kDefaultPageIdentifierArcs);
    if (show) ShowWindow(true);
    return true;
}

inline bool omSettingsPage::DestroyPageWindow() {
    if (!hasWindow_) return true;
    const bool destroyed = DestroyWindow();
    hasWindow_ = false;
    initialised_ = false;
    dialog_ = nullptr;
    return destroyed;
}
