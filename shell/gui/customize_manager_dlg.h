#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui/gui/context_help_dlg.h"

class COXCustomizeManager;
class wxButton;
class wxPanel;
class wxStaticText;
class wxTreeCtrl;
class wxTreeEvent;

// One page of the customize dialog. Its window is made the first time the
// page is shown and lives until the dialog closes.
class COXCustomizePage {
  public:
    explicit COXCustomizePage(int pageId) : pageId_(pageId) {}
    COXCustomizePage(const COXCustomizePage&) = delete;
    COXCustomizePage& operator=(const COXCustomizePage&) = delete;
    virtual ~COXCustomizePage();

    int GetPageId() const { return pageId_; }
    virtual std::string GetTitle() const = 0;
    virtual std::string GetDescription() const { return {}; }
    virtual std::string GetGroup() const { return "Customize"; }
    virtual bool IsSupported() const { return true; }
    virtual bool CanApply() const { return true; }
    // Hands the page's edits on; false when the page refuses them (it told
    // the user why).
    virtual bool ApplyChanges() { return true; }
    // Asked when the dialog closes: with OK the page applies; false keeps
    // the dialog open.
    virtual bool OnCloseManager(bool ok) { return !ok || ApplyChanges(); }

    // Shows the page in the dialog's page area, making and filling its
    // window the first time; false when the window cannot be made.
    bool Load(COXCustomizeManager& manager);
    void Unload();
    bool IsLoaded() const { return window_ != nullptr; }
    void DestroyPageWindow();
    wxPanel* GetWindow() const { return window_; }

  protected:
    // Builds the controls on the page's panel and fills them.
    virtual void CreateControls(wxPanel& panel) = 0;
    // Called each time the page is shown.
    virtual void OnActivate() {}
    // Called when the page's window goes (its controls with it).
    virtual void OnDestroyWindow() {}

  private:
    int pageId_;
    wxPanel* window_ = nullptr;
};

// The customize dialog, modeless: a bar of page groups at the left, the
// active page with its title at the right, OK, Cancel, Apply and Help below.
// Pages are added at construction; the dialog fills its bar at
// initialisation and shows the first page.
class COXCustomizeManager : public omContextHelpDialog {
  public:
    static constexpr int kTemplateId = 26002;
    static constexpr int kApplyId = 26001;
    static constexpr int kBarId = 26043;
    static constexpr int kTitleId = 26045;
    static constexpr int kUpperSeparatorId = 26046;
    static constexpr int kLowerSeparatorId = 26047;
    // Bar tooltips are cut to this many characters.
    static constexpr size_t kMaxTooltip = 80;

    explicit COXCustomizeManager(wxWindow* parent);
    ~COXCustomizeManager() override;

    void AddPage(std::unique_ptr<COXCustomizePage> page);
    // Fills the bar with the supported pages, grouped, and activates the
    // first page of the first group.
    bool InitManager();
    bool IsInitialised() const { return initialised_; }

    bool ActivatePage(int group, int item);
    // Shows the page with this id; false when the dialog has no such page.
    bool ShowPage(int pageId);
    // Asks every loaded page to close; a refusing page is shown and the
    // dialog stays. Then the pages' windows go.
    bool CloseManager(bool ok);

    void OnOK();
    void OnCancel();
    void OnApply();

    COXCustomizePage* GetActivePage() const { return active_; }
    COXCustomizePage* FindPage(int pageId) const;
    std::string GetTitleText() const;
    wxWindow* GetPageParent() const;
    wxTreeCtrl* GetBar() const { return bar_; }
    // The bar groups and their pages, in bar order.
    struct Group {
        std::string name;
        std::vector<COXCustomizePage*> pages;
    };
    const std::vector<Group>& GetGroups() const { return groups_; }

  protected:
    virtual bool IsPageSupported(const COXCustomizePage& page) const { return page.IsSupported(); }

  private:
    void BuildControls();
    void OnBarSelect(wxTreeEvent& event);
    void OnBarTooltip(wxTreeEvent& event);
    // Ends the dialog after a successful close.
    void Finish(bool ok);
    // Grows the window until the active page and its title fit, inside the
    // screen's work area.
    void GrowToFit();

    std::vector<std::unique_ptr<COXCustomizePage>> pages_;
    std::vector<Group> groups_;
    COXCustomizePage* active_ = nullptr;
    wxTreeCtrl* bar_ = nullptr;
    wxStaticText* title_ = nullptr;
    wxPanel* pageArea_ = nullptr;
    wxButton* apply_ = nullptr;
    bool initialised_ = false;
    bool quiet_ = false;
};
