/*
 * Implements the customize dialog and the base of its pages. AddPage gives pages to pages_, which
 * owns them. InitManager groups the supported pages by GetGroup in first-seen order into groups_,
 * fills the tree bar with a branch per group, and activates the first page. ActivatePage hides the
 * old page, has the new one Load (creating its panel the first time), puts that panel in the page
 * area, selects its bar item while quiet_ keeps OnBarSelect from re-entering, and grows the window
 * to fit. CloseManager asks each loaded page to close, then destroys the page windows and clears
 * the bar and groups, so a later InitManager rebuilds everything. OK, Cancel and the close box all
 * end through Finish or CloseManager.
 */
#include "shell/gui/customize_manager_dlg.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "foundation/ui/gui/paged_dialog_layout.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"

namespace {

// Which page an item of the bar stands for.
class PageItemData : public wxTreeItemData {
  public:
    // Holds indexes into groups_, not pointers. The indexes stay valid only while groups_ is
    // unchanged, and CloseManager deletes the bar items before it clears groups_.
    PageItemData(int group, int item) : group(group), item(item) {}
    int group;
    int item;
};

constexpr int kTitlePoints = 12;

}  // namespace

// A page destroyed with its window still open destroys that window first.
COXCustomizePage::~COXCustomizePage() { DestroyPageWindow(); }

bool COXCustomizePage::Load(COXCustomizeManager& manager) {
    if (!window_) {
        // The panel is created hidden and filled before it is shown, so its controls are not seen
        // half built.
        window_ = new wxPanel(manager.GetPageParent(), wxID_ANY);
        window_->Hide();
        CreateControls(*window_);
    }
    // OnActivate runs on every Load, not only the first. Pages use their own loaded_ flag to fill
    // their controls only once.
    OnActivate();
    window_->Show();
    return true;
}

void COXCustomizePage::Unload() {
    // Only hides the window. The controls and their edits remain until DestroyPageWindow.
    if (window_) window_->Hide();
}

void COXCustomizePage::DestroyPageWindow() {
    if (!window_) return;
    // OnDestroyWindow runs while the controls still exist, so a page can reset its state (for
    // example loaded_) before they go. Nulling window_ makes IsLoaded false and makes the next
    // Load rebuild the controls.
    OnDestroyWindow();
    window_->Destroy();
    window_ = nullptr;
}

COXCustomizeManager::COXCustomizeManager(wxWindow* parent)
    : omContextHelpDialog(kTemplateId, parent, "Customize",
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    BuildControls();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, kApplyId);
    // Help opens the program's default help topic.
    Bind(
        wxEVT_BUTTON,
        [](wxCommandEvent&) {
            if (omHelpService* help = GetAppHelpService()) help->ShowContext(0);
        },
        wxID_HELP);
    // A close the user can veto acts as Cancel. If a page refused, initialised_ is still true and
    // the close is vetoed so the dialog stays. A close that cannot be vetoed closes the pages
    // without applying them and destroys the dialog.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto()) {
            OnCancel();
            if (initialised_) event.Veto();
            return;
        }
        if (initialised_) CloseManager(false);
        Destroy();
    });
}

COXCustomizeManager::~COXCustomizeManager() {
    // A dialog destroyed while open closes its pages without applying them.
    if (initialised_) CloseManager(false);
    // Destroys the page windows while the pages and the dialog both still exist, before pages_
    // releases the pages.
    for (auto& page : pages_) page->DestroyPageWindow();
}

void COXCustomizeManager::BuildControls() {
    bar_ = new wxTreeCtrl(
        this, kBarId, wxDefaultPosition, wxSize(150, -1),
        wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_FULL_ROW_HIGHLIGHT);
    // The root is hidden (wxTR_HIDE_ROOT), so the group branches appear as the top level of the
    // bar.
    bar_->AddRoot(wxEmptyString);
    bar_->Bind(wxEVT_TREE_SEL_CHANGED, &COXCustomizeManager::OnBarSelect, this);
    bar_->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &COXCustomizeManager::OnBarTooltip, this);

    // The caption of the page on the buttons' shadow colour: white where the
    // desktop makes that dark, the button text's colour where it is light.
    const wxColour bar = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    title_ = new wxStaticText(this, kTitleId, wxEmptyString);
    title_->SetFont(wxFont(wxFontInfo(kTitlePoints).Bold()));
    title_->SetForegroundColour(
        bar.GetLuminance() < 0.5 ? *wxWHITE : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    title_->SetBackgroundColour(bar);
    pageArea_ = new wxPanel(this, wxID_ANY);
    pageArea_->SetSizer(new wxBoxSizer(wxVERTICAL));

    apply_ = new wxButton(this, kApplyId, "&Apply");
    LayOutPagedDialog(*this, {bar_, title_, pageArea_, kUpperSeparatorId, kLowerSeparatorId},
                      new wxBoxSizer(wxHORIZONTAL), apply_);
    SetMinSize(wxSize(kPagedDialogMinWidth, kPagedDialogMinHeight));
    // Starts 80 px wider and 50 px taller than the minimum. GrowToFit later enlarges the dialog
    // for pages that need more room.
    SetSize(wxSize(kPagedDialogMinWidth + 80, kPagedDialogMinHeight + 50));
    Layout();
    // Apply stays disabled until a page is active. ActivatePage then enables it according to that
    // page's CanApply.
    apply_->Disable();
}

void COXCustomizeManager::AddPage(std::unique_ptr<COXCustomizePage> page) {
    // A page added after InitManager does not appear in the bar until the manager is closed and
    // initialised again.
    pages_.push_back(std::move(page));
}

COXCustomizePage* COXCustomizeManager::FindPage(int pageId) const {
    for (const auto& page : pages_) {
        if (page->GetPageId() == pageId) return page.get();
    }
    return nullptr;
}

wxWindow* COXCustomizeManager::GetPageParent() const { return pageArea_; }

std::string COXCustomizeManager::GetTitleText() const { return title_->GetLabel().utf8_string(); }

bool COXCustomizeManager::InitManager() {
    // Calling this again while initialised does nothing, so the bar and the active page are not
    // rebuilt.
    if (initialised_) return true;
    // quiet_ stops the bar's selection events, which deleting and adding items can raise, from
    // activating pages halfway through the rebuild.
    quiet_ = true;
    groups_.clear();
    const wxTreeItemId root = bar_->GetRootItem();
    bar_->DeleteChildren(root);
    for (const auto& page : pages_) {
        if (!IsPageSupported(*page)) continue;
        const std::string group = page->GetGroup();
        auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&](const Group& g) { return g.name == group; });
        // Groups keep first-seen order. For example, pages in groups A, B, A give group A with
        // pages 1 and 3, then group B with page 2.
        if (it == groups_.end()) it = groups_.insert(groups_.end(), Group{group, {}});
        it->pages.push_back(page.get());
    }
    for (size_t g = 0; g < groups_.size(); ++g) {
        const wxTreeItemId branch = bar_->AppendItem(root, wxString::FromUTF8(groups_[g].name));
        for (size_t i = 0; i < groups_[g].pages.size(); ++i) {
            bar_->AppendItem(branch, wxString::FromUTF8(groups_[g].pages[i]->GetTitle()), -1, -1,
                             new PageItemData(static_cast<int>(g), static_cast<int>(i)));
        }
        bar_->Expand(branch);
    }
    quiet_ = false;
    initialised_ = true;
    // When no page is supported the bar stays empty and no page is activated.
    if (!groups_.empty()) ActivatePage(0, 0);
    return true;
}

bool COXCustomizeManager::ActivatePage(int group, int item) {
    if (group < 0 || group >= static_cast<int>(groups_.size()) || item < 0 ||
        item >= static_cast<int>(groups_[group].pages.size())) {
        return false;
    }
    COXCustomizePage* page = groups_[group].pages[item];
    // Choosing the page already shown neither reloads it nor touches the bar.
    if (page == active_) return true;
    if (active_) active_->Unload();
    if (!page->Load(*this)) return false;
    active_ = page;
    wxSizer* sizer = pageArea_->GetSizer();
    // Clear(false) detaches the old panel without deleting it, because the page owns and destroys
    // its own window.
    sizer->Clear(false);
    sizer->Add(page->GetWindow(), 1, wxEXPAND);
    pageArea_->Layout();
    page->GetWindow()->SetFocus();

    // Select its bar item without reporting the selection back.
    quiet_ = true;
    // Bar branches were appended in groups_ order, so counting branches and children finds the
    // item for the group and item indexes.
    wxTreeItemIdValue groupCookie;
    int g = 0;
    for (wxTreeItemId branch = bar_->GetFirstChild(bar_->GetRootItem(), groupCookie); branch.IsOk();
         branch = bar_->GetNextChild(bar_->GetRootItem(), groupCookie), ++g) {
        if (g != group) continue;
        wxTreeItemIdValue cookie;
        int i = 0;
        for (wxTreeItemId child = bar_->GetFirstChild(branch, cookie); child.IsOk();
             child = bar_->GetNextChild(branch, cookie), ++i) {
            if (i == item) {
                bar_->SelectItem(child);
                bar_->EnsureVisible(child);
            }
        }
    }
    quiet_ = false;
    title_->SetLabel(wxString::FromUTF8(page->GetTitle()));
    // Sizing happens after the title is set, so the new title's width counts toward the minimum
    // size.
    GrowToFit();
    apply_->Enable(page->CanApply());
    // Runs the update-UI handlers now, so buttons that are enabled by such handlers on the new
    // page are right as soon as it shows.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return true;
}

void COXCustomizeManager::GrowToFit() {
    // The window only grows (IncTo) up to the sizer's minimum, is then capped to the display's
    // work area, and is moved back inside it. For example, with an area at x 0 and width 1920, a
    // 400 px window at x 1800 moves to max(min(1800, 1920 - 400), 0) = 1520. A window on no
    // display is measured against display 0.
    wxSize size = GetSize();
    size.IncTo(ClientToWindowSize(GetSizer()->GetMinSize()));
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    size.DecTo(area.GetSize());
    wxRect rect(GetPosition(), size);
    rect.x = std::max(std::min(rect.x, area.GetRight() + 1 - rect.width), area.x);
    rect.y = std::max(std::min(rect.y, area.GetBottom() + 1 - rect.height), area.y);
    if (rect != GetRect()) SetSize(rect);
    Layout();
}

bool COXCustomizeManager::ShowPage(int pageId) {
    // Initialises on demand. An unsupported page is not in groups_, so asking for it returns
    // false, as an unknown id does.
    if (!initialised_) InitManager();
    for (size_t g = 0; g < groups_.size(); ++g) {
        for (size_t i = 0; i < groups_[g].pages.size(); ++i) {
            if (groups_[g].pages[i]->GetPageId() == pageId) {
                return ActivatePage(static_cast<int>(g), static_cast<int>(i));
            }
        }
    }
    return false;
}

bool COXCustomizeManager::CloseManager(bool ok) {
    for (size_t g = 0; g < groups_.size(); ++g) {
        for (size_t i = 0; i < groups_[g].pages.size(); ++i) {
            COXCustomizePage* page = groups_[g].pages[i];
            // Only pages whose window exists are asked, in bar order. The first page that refuses
            // is shown, and the function returns before tearing anything down, so the dialog stays
            // initialised.
            if (page->IsLoaded() && !page->OnCloseManager(ok)) {
                ActivatePage(static_cast<int>(g), static_cast<int>(i));
                return false;
            }
        }
    }
    if (active_) active_->Unload();
    active_ = nullptr;
    pageArea_->GetSizer()->Clear(false);
    // The bar items are deleted quietly, so their deselection does not activate a page during
    // teardown.
    quiet_ = true;
    bar_->DeleteChildren(bar_->GetRootItem());
    quiet_ = false;
    // Covers every page in pages_, including unsupported ones, which never have a window.
    for (auto& page : pages_) page->DestroyPageWindow();
    groups_.clear();
    initialised_ = false;
    return true;
}

void COXCustomizeManager::Finish(bool ok) {
    // A refused close leaves the dialog open and neither ended nor destroyed.
    if (!CloseManager(ok)) return;
    if (IsModal()) {
        EndModal(ok ? wxID_OK : wxID_CANCEL);
    } else {
        Destroy();
    }
}

void COXCustomizeManager::OnOK() { Finish(true); }

void COXCustomizeManager::OnCancel() { Finish(false); }

void COXCustomizeManager::OnApply() {
    // Applies only the page on show. A refusal has already been reported to the user by the page,
    // so the result is not needed here.
    if (active_) active_->ApplyChanges();
}

void COXCustomizeManager::OnBarSelect(wxTreeEvent& event) {
    // Group branches carry no PageItemData, so selecting one casts to null and changes nothing.
    if (quiet_) return;
    if (auto* data = dynamic_cast<PageItemData*>(bar_->GetItemData(event.GetItem()))) {
        ActivatePage(data->group, data->item);
    }
}

void COXCustomizeManager::OnBarTooltip(wxTreeEvent& event) {
    auto* data = dynamic_cast<PageItemData*>(bar_->GetItemData(event.GetItem()));
    if (!data) return;
    // at() throws rather than reading out of range if an item's indexes no longer match groups_.
    std::string text = groups_.at(data->group).pages.at(data->item)->GetDescription();
    // The description is cut to kMaxTooltip bytes of its UTF-8 text.
    if (text.size() > kMaxTooltip) text.resize(kMaxTooltip);
    event.SetToolTip(wxString::FromUTF8(text));
}
