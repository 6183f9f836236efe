#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui/ui_rect.h"
#include "foundation/values/dir_handle.h"

// A page's place in the page bar as one number: group * 65536 + item.
constexpr int32_t SettingsBarPosition(int group, int item) { return group * 65536 + item; }
constexpr int SettingsBarGroup(int32_t position) { return position / 65536; }
constexpr int SettingsBarItem(int32_t position) { return position % 65536; }

class omObjectIdentifier;
class omSettingsPage;
class omSettingsManager;

// Called after pages applied their changes: the user value and the applied
// page's key, or null when the dialog closed with applied pages.
using omSettingsAppliedFn = void (*)(void* userValue, const char* pageKey);

// What the settings window shows of the manager's state. The manager tells
// it what changed; the window reads the rest back from the manager.
class omSettingsView {
  public:
    virtual ~omSettingsView() = default;
    // Groups or items of the page bar changed.
    virtual void OnBarChanged() = 0;
    // The page became the current page: place and focus it, show the caption
    // and the button states.
    virtual void OnPageActivated(omSettingsPage& page) = 0;
    // A settings file chosen for opening or saving in a chooser titled
    // `title`; none when cancelled.
    virtual std::optional<std::filesystem::path> ChooseSettingsFile(bool open,
                                                                    std::string_view extraFilter,
                                                                    std::string_view title) = 0;
    // Shows a message of the string table with the exclamation icon.
    void ShowMessage(uint32_t messageId) { ShowMessageWithReason(messageId, {}); }
    // The same with a reason below it (the system's, of a file that could
    // not be opened); none when empty.
    virtual void ShowMessageWithReason(uint32_t messageId, const std::string& reason) = 0;
};

// One group of the page bar, its pages in bar order.
struct omSettingsBarGroup {
    std::string name;
    std::vector<omSettingsPage*> pages;
};

// The settings dialog's logic: the registry of pages, the pages of a run and
// their bar, the working tree the pages edit, and the rules of opening,
// applying, closing and settings files. The wx dialog is a view of it.
//
// A run: the opener adds the visible pages, sets the input tree, and runs the
// dialog, whose initialisation calls InitRun; OK, Cancel and Apply come back
// here; after OK (or when a page was applied) the opener takes the working tree.
class omSettingsManager {
  public:
    omSettingsManager();
    omSettingsManager(const omSettingsManager&) = delete;
    omSettingsManager& operator=(const omSettingsManager&) = delete;
    virtual ~omSettingsManager();

    // Registration (pages outlive the runs). An empty key means the page's own.
    bool RegisterPage(omSettingsPage& page, std::string_view key = {});
    omSettingsPage* FindPageByKey(std::string_view key) const;

    // The opener's part of a run.
    void SetCallback(omSettingsAppliedFn callback, void* userValue);
    // False when the key is not registered; with start the page is shown first.
    bool AddVisiblePage(std::string_view key, bool start = false);
    void SetInputTree(const omDir& tree) { inputTree_ = tree; }
    void SetNoApply(bool noApply) { noApply_ = noApply; }
    // The tree the pages edited; valid until the next run starts.
    const omDir& GetWorkingTree() const { return workingTree_; }
    bool WasApplied() const { return applied_; }
    // Releases the working and input trees (at exit).
    void ReleaseSettings();

    // The window's part. InitRun fills the bar, adopts the input tree,
    // attaches the pages to it and activates the first page.
    void AttachView(omSettingsView* view) { view_ = view; }
    omSettingsView* GetView() const { return view_; }
    bool InitRun();
    bool IsInitialised() const { return initialised_; }
    bool InsertPageInBar(omSettingsPage& page, int position = -1);
    bool ActivatePage(int group, int item);
    // Ctrl+Tab (+1) and Ctrl+Shift+Tab (-1): the neighbour in the current
    // group, wrapping around.
    bool ActivateNeighbour(int step);
    // Makes the windows of the shown pages that have none, hidden, so that
    // the window can take the size of its largest page at once. A page made
    // so is neither validated nor applied at close unless it is shown or
    // filled (reset, loaded) in the run.
    void MakeAllPageWindows();
    // The Apply button: applies the current page; its edits are then no
    // longer pending.
    bool Apply();
    // The user changed something on the page since it was filled or last
    // applied.
    void SetPageModified(const omSettingsPage& page);
    // Validates, applies (ok) and closes the pages of the run. With force a
    // refusal does not stop the closing, but then nothing is applied.
    bool ClosePages(bool ok, bool force);
    // The help context of the current page, 0 for none.
    uint32_t CurrentPageHelpContext() const;

    // State the window shows.
    const std::vector<omSettingsBarGroup>& GetBar() const { return bar_; }
    omSettingsPage* GetCurrentPage() const { return currentPage_; }
    std::optional<int32_t> GetBarPosition(const omSettingsPage& page) const;
    std::string GetDescription(const omSettingsPage& page) const;
    std::string GetCaption() const;
    // The current page can apply (the opener allows it, the page supports it).
    bool CanApply() const;
    // Apply offered in this run at all: the opener allows it and a shown
    // page supports it.
    bool OffersApply() const;
    // Apply would act now: the current page can apply and has edits pending.
    bool HasChangesToApply() const;
    bool CanSaveLoad() const;
    int GetOpenGroup() const { return openGroup_; }
    void SetOpenGroup(int group) { openGroup_ = group; }
    // Kept from one run to the next.
    const std::string& GetLastPageKey() const { return lastPageKey_; }
    void SetLastPageKey(std::string_view key) { lastPageKey_ = key; }
    const omRect& GetSavedRect() const { return savedRect_; }
    void SetSavedRect(const omRect& rect) { savedRect_ = rect; }

    // Operations on every page of the run (windows made hidden when needed).
    void ResetAllPages(int flags);
    void SavePagesToDir(omDir& dir, int flags);
    void LoadPagesFromDir(const omDir& dir, int flags);

    // Settings files through the view's file choice and messages; the
    // chooser of a whole set is titled `title`.
    bool ExportPages(int flags, std::string_view title);
    bool ImportPages(int flags, std::string_view title);
    bool SaveCurrentPage();
    bool LoadCurrentPage();

    // Makes the hidden window of ApplySettingsFile; the window attaches
    // itself and runs InitRun, and is destroyed when the pointer goes.
    using HiddenViewMaker = std::function<std::unique_ptr<omSettingsView>(omSettingsManager&)>;
    void SetHiddenViewMaker(HiddenViewMaker maker) { hiddenViewMaker_ = std::move(maker); }
    // Applies a whole-set file to the visible pages without showing them: the
    // result of ClosePages, false when the window or the file failed (nothing
    // is applied then, nor when a page refuses what the file holds).
    bool ApplySettingsFile(const std::filesystem::path& path);

  private:
    std::optional<std::filesystem::path> ChooseFile(bool open, std::string_view extraFilter,
                                                    std::string_view title);
    // A message of the string table (none for 0), with the reason below it.
    void Message(uint32_t id, const std::string& reason = {});
    // Writes a settings file and tells a failure with the file and the
    // system's reason; true when it was written.
    bool WriteFileTold(const std::filesystem::path& path, const omDir& tree,
                       const omObjectIdentifier& format);
    // Reads a settings file and tells a failure with the file and the
    // system's reason or what is wrong with it; true when it was read.
    bool ReadFileTold(const std::filesystem::path& path, omDir& tree,
                      const omObjectIdentifier& format);
    void AttachPagesToTree();
    // The shown pages in bar order.
    std::vector<omSettingsPage*> ShownPages() const;
    bool EnsureHiddenWindow(omSettingsPage& page);
    // Whether the page's window was made only to be measured.
    bool IsUnvisited(const omSettingsPage& page) const { return unvisited_.count(&page) != 0; }
    std::string KeyOf(const omSettingsPage& page) const;
    void NotifyApplied(const std::string* key);
    void ClearRun();

    std::map<std::string, omSettingsPage*, std::less<>> registry_;
    std::vector<omSettingsPage*> visible_;
    std::vector<omSettingsBarGroup> bar_;
    std::map<const omSettingsPage*, int32_t> barPositions_;
    std::map<const omSettingsPage*, std::string> descriptions_;
    std::set<const omSettingsPage*> modified_;
    std::set<const omSettingsPage*> unvisited_;
    bool initialised_ = false;
    bool filling_ = false;
    bool noApply_ = false;
    bool applied_ = false;
    omSettingsAppliedFn callback_ = nullptr;
    void* userValue_ = nullptr;
    omDir workingTree_;
    omDir inputTree_;
    omSettingsPage* currentPage_ = nullptr;
    int openGroup_ = -1;
    std::string lastPageKey_;
    std::string startPageKey_;
    omRect savedRect_;
    int expandedGroup_ = 1;
    omSettingsView* view_ = nullptr;
    HiddenViewMaker hiddenViewMaker_;
};
