#include "foundation/ui/gui/settings_manager_dlg.h"

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/ui/gui/file_dialog_resize_dlg.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/list_column_fit.h"
#include "foundation/ui/gui/paged_dialog_layout.h"
#include "foundation/ui/gui/settings_page_bar_ctrl.h"
#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/help_context.h"
#include "foundation/ui/settings_file.h"
#include "resources/string_table.h"

namespace {

constexpr int kMinWidth = kPagedDialogMinWidth;
constexpr int kMinHeight = kPagedDialogMinHeight;
constexpr int kCaptionPoints = 12;
// Pixels a page larger than the screen scrolls by a step.
constexpr int kPageScrollStep = 10;
constexpr const char* kTitle = "Settings";
// The tooltip of Save Page and Load Page while the page has nothing to save.
constexpr uint32_t kStrNothingToSave = 23006;

// Whether a control sends the event when its user changes what it holds
// (typing, ticking, choosing, a page's Add or Remove, an edited cell).
bool IsEditEvent(wxEventType type) {
    static const wxEventType kEdits[] = {wxEVT_TEXT,
                                         wxEVT_CHECKBOX,
                                         wxEVT_RADIOBUTTON,
                                         wxEVT_RADIOBOX,
                                         wxEVT_CHOICE,
                                         wxEVT_COMBOBOX,
                                         wxEVT_LISTBOX,
                                         wxEVT_LISTBOX_DCLICK,
                                         wxEVT_CHECKLISTBOX,
                                         wxEVT_SPINCTRL,
                                         wxEVT_SPINCTRLDOUBLE,
                                         wxEVT_SLIDER,
                                         wxEVT_BUTTON,
                                         wxEVT_COLOURPICKER_CHANGED,
                                         wxEVT_LIST_ITEM_CHECKED,
                                         wxEVT_LIST_ITEM_UNCHECKED,
                                         wxEVT_LIST_ITEM_ACTIVATED,
                                         wxEVT_LIST_END_LABEL_EDIT,
                                         wxEVT_TREE_END_LABEL_EDIT,
                                         wxEVT_TREE_STATE_IMAGE_CLICK,
                                         wxEVT_GRID_CELL_CHANGED};
    return std::find(std::begin(kEdits), std::end(kEdits), type) != std::end(kEdits);
}

bool IsWithin(const wxWindow* window, const wxWindow* ancestor) {
    for (; window; window = window->GetParent()) {
        if (window == ancestor) return true;
    }
    return false;
}

// wx wildcards have no empty pair at their end.
wxString Wildcard(std::string_view filter) {
    while (!filter.empty() && filter.back() == '|') filter.remove_suffix(1);
    return wxString::FromUTF8(filter.data(), filter.size());
}

}  // namespace

// Sees every event before its handlers do (a page's handler need not pass
// it on) and tells the dialog of the edits made on its current page.
class SettingsEditWatch : public wxEventFilter {
  public:
    explicit SettingsEditWatch(omSettingsDlg& dialog) : dialog_(dialog) {
        wxEvtHandler::AddFilter(this);
    }
    ~SettingsEditWatch() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (!IsEditEvent(event.GetEventType())) return Event_Skip;
        const auto* page = dynamic_cast<omSettingsWxPage*>(dialog_.GetManager().GetCurrentPage());
        const auto* control = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (page && page->GetWindow() && IsWithin(control, page->GetWindow())) {
            dialog_.OnPageEdited();
        }
        return Event_Skip;
    }

  private:
    omSettingsDlg& dialog_;
};

int omSettingsDlg::DoModal(omSettingsManager& manager, wxWindow* parent) {
    omSettingsDlg dialog(manager, parent);
    return dialog.ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

omSettingsDlg* omSettingsDlg::ShowModeless(omSettingsManager& manager, wxWindow* parent) {
    auto* dialog = dynamic_cast<omSettingsDlg*>(manager.GetView());
    if (!dialog) dialog = new omSettingsDlg(manager, parent);
    dialog->Show();
    dialog->Raise();
    return dialog;
}

void omSettingsDlg::UseForApplyingFiles(omSettingsManager& manager, wxWindow* parent) {
    manager.SetHiddenViewMaker([parent](omSettingsManager& m) -> std::unique_ptr<omSettingsView> {
        return std::make_unique<omSettingsDlg>(m, parent);
    });
}

omSettingsDlg::omSettingsDlg(omSettingsManager& manager, wxWindow* parent)
    : omContextHelpDialog(kTemplateId, parent, kTitle, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      manager_(manager) {
    BuildControls();
    Bind(wxEVT_CHAR_HOOK, &omSettingsDlg::OnCharHook, this);
    // The dialog is on screen once it has been drawn: the input queued
    // before that, typed for what was on screen then (a menu, the window
    // behind), is handled before the first drawing.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        onScreen_ = true;
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) {
            onScreen_ = false;
            return;
        }
        // Controls on screen may ask for a few pixels more than before:
        // the dialog takes them now, not at the first change of page.
        CallAfter([this] { GrowToFit(); });
    });
    // The window's close box is Cancel; a close that cannot be refused
    // closes the pages without asking them.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto()) {
            CloseRun(false);
            if (manager_.IsInitialised()) event.Veto();
            return;
        }
        if (manager_.IsInitialised()) manager_.ClosePages(false, true);
        if (IsModal()) {
            EndModal(wxID_CANCEL);
        } else {
            manager_.AttachView(nullptr);
            Destroy();
        }
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, kApplyId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSavePage(); }, kSavePageId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadPage(); }, kLoadPageId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelpButton(); }, wxID_HELP);

    // A size this dialog did not give itself is the user's.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (event.GetSize() != fittedSize_) userSize_ = event.GetSize();
    });

    editWatch_ = std::make_unique<SettingsEditWatch>(*this);
    manager_.AttachView(this);
    manager_.InitRun();
    // Every page made now, so that the window takes its largest page's size.
    manager_.MakeAllPageWindows();
    ShowApplyState();
    RestoreRect();
    userSize_ = GetSize();
    // A size kept from an earlier run may be too small for the page shown now.
    GrowToFit();
}

omSettingsDlg::~omSettingsDlg() {
    editWatch_.reset();
    if (manager_.GetView() != this) return;
    if (manager_.IsInitialised()) manager_.ClosePages(false, true);
    manager_.AttachView(nullptr);
}

void omSettingsDlg::BuildControls() {
    bar_ = new omSettingsPageBarCtrl(
        this, kPageBarId, [this](int group, int item) { manager_.ActivatePage(group, item); },
        [this](int group, int item) {
            const auto& bar = manager_.GetBar();
            return manager_.GetDescription(*bar.at(group).pages.at(item));
        });
    caption_ = new wxStaticText(this, kCaptionId, wxEmptyString);
    caption_->SetFont(wxFont(wxFontInfo(kCaptionPoints)));
    // A page larger than the screen's work area scrolls inside it.
    auto* pageArea = new wxScrolledWindow(this, wxID_ANY);
    pageArea->SetScrollRate(kPageScrollStep, kPageScrollStep);
    pageArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    pageArea_ = pageArea;

    savePage_ = new wxButton(this, kSavePageId, "Save Page...");
    loadPage_ = new wxButton(this, kLoadPageId, "Load Page...");
    apply_ = new wxButton(this, kApplyId, "Apply");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(savePage_, 0, wxRIGHT, 4);
    buttons->Add(loadPage_, 0);
    LayOutPagedDialog(*this, {bar_, caption_, pageArea_, kUpperSeparatorId, kLowerSeparatorId},
                      buttons, apply_);
    SetMinSize(wxSize(kMinWidth, kMinHeight));
    SetSize(wxSize(kMinWidth, kMinHeight));
    Layout();
    apply_->Disable();
    savePage_->Disable();
    loadPage_->Disable();
}

void omSettingsDlg::RestoreRect() {
    const omRect& saved = manager_.GetSavedRect();
    if (saved.Width() > 0) SetSize(saved.left, saved.top, saved.Width(), saved.Height());
}

wxWindow* omSettingsDlg::GetPageParent() const { return pageArea_; }

wxSize omSettingsDlg::LargestPageSize(bool wholeColumns) const {
    AskForWholeListColumns(*pageArea_, wholeColumns);
    wxSize largest = pageArea_->GetSizer()->GetMinSize();
    for (wxWindow* child : pageArea_->GetChildren()) {
        if (child->IsTopLevel()) continue;
        child->InvalidateBestSize();
        largest.IncTo(child->GetBestSize());
    }
    if (wholeColumns) AskForWholeListColumns(*pageArea_, false);
    return largest;
}

void omSettingsDlg::GrowToFit() {
    // Every page needs its controls' room, the bar its names' width: the
    // window grows to what the largest page needs and never gets smaller
    // by itself, so that its buttons stay in place from page to page. It
    // stays inside the screen's work area, moving back as it grows; a page
    // larger than that area scrolls. Lists that show a column whole beside
    // others would like room for all their columns, and take it where the
    // screen has it.
    const wxSize around = GetSize() - pageArea_->GetSize();
    const auto neededSize = [&](bool wholeColumns) {
        wxSize needed = ClientToWindowSize(GetSizer()->GetMinSize());
        needed.IncTo(LargestPageSize(wholeColumns) + around);
        return needed;
    };
    const wxSize wanted = neededSize(true);
    wxSize size = GetSize();
    size.IncTo(neededSize(false));
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    size.IncTo(wxSize(std::min(wanted.x, area.width), std::min(wanted.y, area.height)));
    size.DecTo(area.GetSize());
    wxRect rect(GetPosition(), size);
    rect.x = std::max(std::min(rect.x, area.GetRight() + 1 - rect.width), area.x);
    rect.y = std::max(std::min(rect.y, area.GetBottom() + 1 - rect.height), area.y);
    if (rect != GetRect()) {
        fittedSize_ = rect.GetSize();
        SetSize(rect);
    }
    Layout();
    pageArea_->FitInside();
}

void omSettingsDlg::OnBarChanged() { bar_->ShowGroups(manager_.GetBar()); }

void omSettingsDlg::OnPageActivated(omSettingsPage& page) {
    wxSizer* sizer = pageArea_->GetSizer();
    sizer->Clear(false);
    if (auto* wxPage = dynamic_cast<omSettingsWxPage*>(&page); wxPage && wxPage->GetWindow()) {
        sizer->Add(wxPage->GetWindow(), 1, wxEXPAND);
        wxPage->GetWindow()->Show();
        wxPage->GetWindow()->SetFocus();
    }
    pageArea_->Layout();
    GrowToFit();
    if (const auto position = manager_.GetBarPosition(page)) {
        bar_->SelectPage(SettingsBarGroup(*position), SettingsBarItem(*position));
        caption_->SetLabel(wxString::FromUTF8(
            bar_->ItemText(SettingsBarGroup(*position), SettingsBarItem(*position))));
    }
    ShowApplyState();
    // Greyed, they say why when the pointer rests on them.
    const bool canSaveLoad = manager_.CanSaveLoad();
    const std::string_view nothing = LoadResString(kStrNothingToSave);
    const wxString why =
        canSaveLoad ? wxString() : wxString::FromUTF8(nothing.data(), nothing.size());
    for (wxButton* button : {savePage_, loadPage_}) {
        button->Enable(canSaveLoad);
        button->SetToolTip(why);
    }
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

std::optional<std::filesystem::path> omSettingsDlg::ChooseSettingsFile(bool open,
                                                                       std::string_view extraFilter,
                                                                       std::string_view title) {
    const std::string filter = SettingsFileFilter(extraFilter);
    if (fileChooser_) return fileChooser_(open, filter);
    const std::string pattern = "*." + std::string(kSettingsFileExtension);
    CFileDialogResize dialog(
        this, wxString::FromUTF8(title.data(), title.size()), wxEmptyString,
        open ? wxString(pattern) : wxString(), Wildcard(filter),
        open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::filesystem::path(FileNameBytes(dialog.GetPath()));
}

void omSettingsDlg::ShowMessageWithReason(uint32_t messageId, const std::string& reason) {
    if (messageSink_) {
        messageSink_(messageId);
        return;
    }
    std::string text(LoadResString(messageId));
    if (!reason.empty()) text += "\n" + reason;
    wxMessageBox(ShownText(text), kTitle, wxOK | wxICON_EXCLAMATION, this);
}

void omSettingsDlg::CloseRun(bool ok) {
    // The place and the user's size: a page that widened the window does
    // not widen the next run's first page.
    const wxRect rect(GetPosition(), userSize_.IsFullySpecified() ? userSize_ : GetSize());
    const omRect before = manager_.GetSavedRect();
    manager_.SetSavedRect(
        {rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1});
    // The group the user left open is the one opened next time.
    if (const int open = bar_->GetOpenGroup(); open >= 0) manager_.SetOpenGroup(open);
    if (!manager_.ClosePages(ok, false)) {
        manager_.SetSavedRect(before);
        return;
    }
    if (IsModal()) {
        EndModal(ok ? wxID_OK : wxID_CANCEL);
        return;
    }
    manager_.AttachView(nullptr);
    Destroy();
}

void omSettingsDlg::OnOK() { CloseRun(true); }

void omSettingsDlg::OnCancel() { CloseRun(false); }

void omSettingsDlg::ShowApplyState() {
    // A run whose opener takes no Apply does not offer it.
    const bool offered = manager_.OffersApply();
    if (apply_->IsShown() != offered) {
        apply_->Show(offered);
        Layout();
    }
    apply_->Enable(manager_.HasChangesToApply());
}

void omSettingsDlg::OnApply() {
    manager_.Apply();
    ShowApplyState();
}

void omSettingsDlg::OnPageEdited() {
    if (const omSettingsPage* page = manager_.GetCurrentPage()) manager_.SetPageModified(*page);
    apply_->Enable(manager_.HasChangesToApply());
}

void omSettingsDlg::OnSavePage() { manager_.SaveCurrentPage(); }

void omSettingsDlg::OnLoadPage() {
    manager_.LoadCurrentPage();
    ShowApplyState();
}

void omSettingsDlg::OnHelpButton() {
    const uint32_t context = manager_.CurrentPageHelpContext();
    omHelpService* help = GetAppHelpService();
    if (context && help) help->ShowContext(context);
}

namespace {

// Whether a list under `window` has a label open for editing.
bool EditsALabel(const wxWindow& window) {
    if (const auto* list = dynamic_cast<const wxListCtrl*>(&window)) {
        if (list->GetEditControl()) return true;
    }
    for (const wxWindow* child : window.GetChildren()) {
        if (EditsALabel(*child)) return true;
    }
    return false;
}

}  // namespace

void omSettingsDlg::OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // A Return or Escape typed before the dialog showed neither closes it
    // nor reaches its controls: the user has not seen the dialog yet.
    const bool closingKey = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE;
    if (closingKey && !onScreen_) return;
    // Return and Escape end the edit of a list's label, not the dialog: the
    // key goes on to the edit only.
    if (closingKey && EditsALabel(*this)) {
        event.DoAllowNextEvent();
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        OnOK();
    } else if (key == WXK_ESCAPE) {
        OnCancel();
    } else if (key == WXK_TAB && event.ControlDown()) {
        manager_.ActivateNeighbour(event.ShiftDown() ? -1 : 1);
    } else {
        event.Skip();
    }
}
