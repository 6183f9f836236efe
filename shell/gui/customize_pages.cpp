/*
 * Implements four customize pages: tab position for the tabbed MDI windows, toolbar visibility and
 * text labels, the buttons on each toolbar, and shortcut keys. The file also has helpers that
 * read, normalise and refuse typed key texts. Each page copies its state from frame_ on its first
 * OnActivate after the window is made (the loaded_ guard), edits only that copy through its
 * control handlers, and writes it back to frame_ in ApplyChanges. The two toolbar pages re-read
 * the frame's current toolbars and copy only their own fields onto toolbars with a matching id, so
 * applying one page does not undo the other.
 */
#include "shell/gui/customize_pages.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "foundation/ui/gui/list_column_fit.h"
#include "resources/string_table.h"

namespace {

// Texts of the shortcut keys page.
constexpr uint32_t kMsgKeyTaken = 3040;       // a typed key that another command has
constexpr uint32_t kStrKeyHeldBy = 3041;      // the key's command, under the key box
constexpr uint32_t kStrChooseCommand = 3044;  // a key typed while no command is chosen
constexpr uint32_t kStrKeyNeedsCtrl = 3042;   // a key without Ctrl or Alt that is no function key
constexpr uint32_t kStrNoKey = 3043;          // a text that names no key

// Converts UTF-8 text to wxString.
wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

// Loads a resource string by id as a wxString.
wxString ResText(uint32_t id) { return Text(std::string(LoadResString(id))); }

// Reads a key text without the toolkit's log, which reports every text it
// cannot read; the key box is read at each keystroke.
bool ParseAccelerator(const std::string& text, wxAcceleratorEntry& entry) {
    // Empty text is refused before the toolkit sees it.
    if (text.empty()) return false;
    // wxLogNull silences the toolkit's log only until this function returns.
    wxLogNull quiet;
    return entry.FromString(Text(text)) && entry.IsOk();
}

// Without Ctrl or Alt only a function key is a shortcut: any other key is
// one the user types or moves with in lists and text boxes, which a shortcut
// would take from every window of the program.
bool NeedsCtrlOrAlt(const wxAcceleratorEntry& entry) {
    const bool function = entry.GetKeyCode() >= WXK_F1 && entry.GetKeyCode() <= WXK_F24;
    // For example, "Shift+A" needs Ctrl or Alt and is refused, while "F5" and "Ctrl+N" pass.
    return !(entry.GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT)) && !function;
}

// The toolbars page's box acts on the selected toolbar and names it.
wxString TextLabelsBoxLabel(const std::string& toolbar) {
    if (toolbar.empty()) return "Show &text labels";
    return "Show &text labels on the " + Text(toolbar) + " toolbar";
}

}  // namespace

// Returns the toolkit's raw string for an acceptable key, or "" for unreadable or refused text.
// The raw string is rebuilt from the parsed flags and key code, so two spellings of one key give
// equal strings, and the shortcut page compares keys in this form.
std::string NormaliseAccelerator(const std::string& text) {
    wxAcceleratorEntry entry;
    if (!ParseAccelerator(text, entry) || NeedsCtrlOrAlt(entry)) return {};
    return entry.ToRawString().utf8_string();
}

std::string AcceleratorRefusal(const std::string& text) {
    // Blank or all-space text gets no refusal. It simply is not a key, and Assign stays disabled
    // for it.
    if (text.find_first_not_of(' ') == std::string::npos) return {};
    wxAcceleratorEntry entry;
    // The order matters: unreadable text gets the "no key" message and never the "needs Ctrl" one.
    if (!ParseAccelerator(text, entry)) return std::string(LoadResString(kStrNoKey));
    if (NeedsCtrlOrAlt(entry)) return std::string(LoadResString(kStrKeyNeedsCtrl));
    return {};
}

// ---- Tabbed MDI ----

void CCustomizeTabbedMdiPage::CreateControls(wxPanel& panel) {
    const wxString places[] = {"&Top", "&Bottom"};
    // The two choices lie in a single row. Index 1 is Bottom, which GetEditedState relies on.
    placement_ = new wxRadioBox(&panel, wxID_ANY, "Tab position", wxDefaultPosition, wxDefaultSize,
                                2, places, 1, wxRA_SPECIFY_ROWS);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(placement_, 0, wxEXPAND | wxALL, 4);
    panel.SetSizer(all);
}

void CCustomizeTabbedMdiPage::OnActivate() {
    if (loaded_) return;
    // The whole stored state is kept so that GetEditedState can carry over the fields this page
    // does not show.
    loadedState_ = frame_.GetTabbedMdi();
    placement_->SetSelection((loadedState_.style & kTabStyleBottom) ? 1 : 0);
    loaded_ = true;
}

CTabbedMdiState CCustomizeTabbedMdiPage::GetEditedState() const {
    // What the page does not show stays as it was stored.
    CTabbedMdiState state = loadedState_;
    // Only the bottom flag changes: it is cleared, then set again if Bottom is chosen. All other
    // style bits keep their stored values.
    state.style &= ~kTabStyleBottom;
    if (placement_->GetSelection() == 1) state.style |= kTabStyleBottom;
    return state;
}

bool CCustomizeTabbedMdiPage::ApplyChanges() {
    // A page never shown writes nothing, so the stored state is left alone.
    if (loaded_) frame_.SetTabbedMdi(GetEditedState());
    return true;
}

// ---- Toolbars ----

void CCustomizeToolbarsPage::CreateControls(wxPanel& panel) {
    list_ = new wxCheckListBox(&panel, wxID_ANY);
    showText_ = new wxCheckBox(&panel, wxID_ANY, TextLabelsBoxLabel(""));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(&panel, wxID_ANY, "T&oolbars:"), 0, wxALL, 4);
    all->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    all->Add(showText_, 0, wxALL, 4);
    panel.SetSizer(all);
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowSelected(); });
    list_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        // The event's int is the index of the item that was ticked or unticked, checked against
        // bars_ before use.
        const int index = event.GetInt();
        if (index >= 0 && index < static_cast<int>(bars_.size())) {
            bars_[index].visible = list_->IsChecked(index);
        }
    });
    showText_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const int index = list_->GetSelection();
        // The label box edits only the toolbar selected in the list. Without a selection, clicking
        // it changes nothing.
        if (index != wxNOT_FOUND) bars_[index].showText = showText_->GetValue();
    });
}

void CCustomizeToolbarsPage::OnActivate() {
    if (loaded_) return;
    // bars_ is the page's working copy. The list rows are built in its order, so row i is
    // bars_[i].
    bars_ = frame_.GetToolbars();
    list_->Clear();
    for (size_t i = 0; i < bars_.size(); ++i) {
        list_->Append(Text(bars_[i].name));
        list_->Check(static_cast<unsigned>(i), bars_[i].visible);
    }
    // The box is as wide as its label with the longest toolbar name.
    int widest = 0;
    for (const CToolbarLayout& bar : bars_) {
        // Each toolbar's label is set in turn so its best width can be measured. ShowSelected then
        // puts back the label for the selection.
        showText_->SetLabel(TextLabelsBoxLabel(bar.name));
        showText_->InvalidateBestSize();
        widest = std::max(widest, showText_->GetBestSize().x);
    }
    // With the minimum width fixed to the widest label, later label changes do not make the page
    // re-flow.
    showText_->SetMinSize(wxSize(widest, -1));
    // The first toolbar is selected so the label box has a toolbar to act on.
    if (!bars_.empty()) list_->SetSelection(0);
    ShowSelected();
    loaded_ = true;
}

void CCustomizeToolbarsPage::ShowSelected() {
    const int index = list_->GetSelection();
    // With no selection the box is disabled, unticked and given the generic label.
    showText_->Enable(index != wxNOT_FOUND);
    showText_->SetValue(index != wxNOT_FOUND && bars_[index].showText);
    showText_->SetLabel(TextLabelsBoxLabel(index == wxNOT_FOUND ? "" : bars_[index].name));
    // The label length changes with the toolbar name, so the page is laid out again.
    showText_->GetParent()->Layout();
}

bool CCustomizeToolbarsPage::ApplyChanges() {
    if (!loaded_) return true;
    // Only what this page edits: the commands page owns the buttons.
    std::vector<CToolbarLayout> current = frame_.GetToolbars();
    // Toolbars missing from bars_ are left as the frame has them. Edited toolbars the frame no
    // longer has are dropped.
    for (CToolbarLayout& bar : current) {
        for (const CToolbarLayout& edited : bars_) {
            if (edited.id != bar.id) continue;
            bar.visible = edited.visible;
            bar.showText = edited.showText;
        }
    }
    frame_.SetToolbars(current);
    return true;
}

// ---- Commands ----

void CCustomizeCommandsPage::CreateControls(wxPanel& panel) {
    toolbar_ = new wxChoice(&panel, wxID_ANY);
    category_ = new wxChoice(&panel, wxID_ANY);
    commandList_ = new wxListBox(&panel, wxID_ANY);
    buttons_ = new wxListBox(&panel, wxID_ANY);
    auto* add = new wxButton(&panel, wxID_ANY, "&Add >");
    auto* separator = new wxButton(&panel, wxID_ANY, "&Separator");
    auto* remove = new wxButton(&panel, wxID_ANY, "&Remove");
    auto* up = new wxButton(&panel, wxID_ANY, "&Up");
    auto* down = new wxButton(&panel, wxID_ANY, "&Down");

    // Both sides share the width, whatever the length of their texts; every
    // name shows whole (OnActivate).
    for (wxWindow* side :
         std::initializer_list<wxWindow*>{toolbar_, category_, commandList_, buttons_}) {
        // kNarrowestSide is a floor. OnActivate widens all four lists together to the longest
        // name.
        side->SetMinSize(wxSize(kNarrowestSide, -1));
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(&panel, wxID_ANY, "Ca&tegory:"), 0, wxBOTTOM, 2);
    left->Add(category_, 0, wxEXPAND | wxBOTTOM, 4);
    left->Add(commandList_, 1, wxEXPAND);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    for (wxButton* b : {add, separator, remove, up, down})
        middle->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(&panel, wxID_ANY, "T&oolbar:"), 0, wxBOTTOM, 2);
    right->Add(toolbar_, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(buttons_, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 1, wxEXPAND | wxALL, 4);
    all->Add(middle, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    all->Add(right, 1, wxEXPAND | wxALL, 4);
    panel.SetSizer(all);

    toolbar_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { SelectToolbar(e.GetSelection()); });
    category_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { SelectCategory(e.GetSelection()); });
    add->Bind(wxEVT_BUTTON,
              [this](wxCommandEvent&) { AddSelectedCommand(commandList_->GetSelection()); });
    separator->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddSeparator(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveButton(buttons_->GetSelection()); });
    up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveButton(buttons_->GetSelection(), -1); });
    down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveButton(buttons_->GetSelection(), 1); });

    // A button is offered only where it has something to act on.
    add->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // Add is enabled only with a command chosen, a valid toolbar, and the command not already
        // on that toolbar, so a command never appears twice. Separators (id 0) are added by their
        // own button and may repeat.
        const int command = commandList_->GetSelection();
        e.Enable(command != wxNOT_FOUND && command < static_cast<int>(shown_.size()) &&
                 bar_ < static_cast<int>(bars_.size()) &&
                 std::find(bars_[bar_].buttons.begin(), bars_[bar_].buttons.end(),
                           shown_[command]->id) == bars_[bar_].buttons.end());
    });
    remove->Bind(wxEVT_UPDATE_UI,
                 [this](wxUpdateUIEvent& e) { e.Enable(buttons_->GetSelection() != wxNOT_FOUND); });
    // GetSelection returns wxNOT_FOUND (-1) when nothing is chosen, so the test against 0 disables
    // Up both with no selection and on the first row.
    up->Bind(wxEVT_UPDATE_UI,
             [this](wxUpdateUIEvent& e) { e.Enable(buttons_->GetSelection() > 0); });
    down->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const int button = buttons_->GetSelection();
        e.Enable(button != wxNOT_FOUND && button + 1 < static_cast<int>(buttons_->GetCount()));
    });
}

void CCustomizeCommandsPage::OnActivate() {
    if (loaded_) return;
    bars_ = frame_.GetToolbars();
    commands_ = frame_.GetCustomizeCommands();
    categories_.clear();
    // Categories keep the order in which commands first use them.
    for (const CCustomizeCommand& command : commands_) {
        if (std::find(categories_.begin(), categories_.end(), command.category) ==
            categories_.end()) {
            categories_.push_back(command.category);
        }
    }
    toolbar_->Clear();
    for (const CToolbarLayout& bar : bars_) toolbar_->Append(Text(bar.name));
    category_->Clear();
    for (const std::string& category : categories_) category_->Append(Text(category));
    // The sides as wide as the longest name they show: a toolbar's, a
    // category's or a command's (in either list), all measured in one list.
    commandList_->Clear();
    for (const CCustomizeCommand& command : commands_) commandList_->Append(Text(command.text));
    int widest = kNarrowestSide;
    // The button list holds command names from the same set, so it is given the same width without
    // being measured.
    for (wxWindow* names : std::initializer_list<wxWindow*>{toolbar_, category_, commandList_}) {
        names->InvalidateBestSize();
        widest = std::max(widest, names->GetBestSize().x);
    }
    for (wxWindow* side :
         std::initializer_list<wxWindow*>{toolbar_, category_, commandList_, buttons_}) {
        side->SetMinSize(wxSize(widest, -1));
    }
    loaded_ = true;
    // With no toolbars or no categories these calls return early, and the lists stay empty.
    SelectToolbar(0);
    SelectCategory(0);
}

void CCustomizeCommandsPage::SelectToolbar(int index) {
    if (index < 0 || index >= static_cast<int>(bars_.size())) return;
    bar_ = index;
    toolbar_->SetSelection(index);
    ShowButtons();
}

void CCustomizeCommandsPage::SelectCategory(int index) {
    // Both are cleared before the index is checked, so shown_ and the list rows always match, even
    // when empty. Row i is shown_[i].
    shown_.clear();
    commandList_->Clear();
    if (index < 0 || index >= static_cast<int>(categories_.size())) return;
    category_->SetSelection(index);
    for (const CCustomizeCommand& command : commands_) {
        if (command.category != categories_[index]) continue;
        // shown_ points into commands_, so it is valid only until commands_ is reassigned in
        // OnActivate, which then rebuilds it.
        shown_.push_back(&command);
        commandList_->Append(Text(command.text));
    }
}

std::string CCustomizeCommandsPage::CommandText(int command) const {
    // A button id of 0 is a separator. An id with no known command shows as its number.
    if (command == 0) return "----";
    for (const CCustomizeCommand& c : commands_) {
        if (c.id == command) return c.text;
    }
    return std::to_string(command);
}

void CCustomizeCommandsPage::ShowButtons() {
    buttons_->Clear();
    if (bar_ >= static_cast<int>(bars_.size())) return;
    // Rebuilding clears the list selection. Callers that need a selection set it again.
    for (int command : bars_[bar_].buttons) buttons_->Append(Text(CommandText(command)));
}

bool CCustomizeCommandsPage::AddSelectedCommand(int commandIndex) {
    if (bar_ >= static_cast<int>(bars_.size()) || commandIndex < 0 ||
        commandIndex >= static_cast<int>(shown_.size())) {
        return false;
    }
    std::vector<int>& buttons = bars_[bar_].buttons;
    const int command = shown_[commandIndex]->id;
    if (std::find(buttons.begin(), buttons.end(), command) != buttons.end()) return false;
    const int selected = buttons_->GetSelection();
    // Inserts after the selected button, or at the end when none is selected. For example, buttons
    // [5, 0, 7] with row 1 selected give at = 2 and [5, 0, X, 7], and row 2 is then selected.
    const size_t at = selected == wxNOT_FOUND ? buttons.size() : static_cast<size_t>(selected) + 1;
    buttons.insert(buttons.begin() + at, command);
    ShowButtons();
    buttons_->SetSelection(static_cast<int>(at));
    return true;
}

void CCustomizeCommandsPage::AddSeparator() {
    if (bar_ >= static_cast<int>(bars_.size())) return;
    std::vector<int>& buttons = bars_[bar_].buttons;
    const int selected = buttons_->GetSelection();
    const size_t at = selected == wxNOT_FOUND ? buttons.size() : static_cast<size_t>(selected) + 1;
    // A separator is stored as id 0, at the same place a command would go.
    buttons.insert(buttons.begin() + at, 0);
    ShowButtons();
    buttons_->SetSelection(static_cast<int>(at));
}

void CCustomizeCommandsPage::RemoveButton(int button) {
    if (bar_ >= static_cast<int>(bars_.size())) return;
    std::vector<int>& buttons = bars_[bar_].buttons;
    // An out-of-range index, such as wxNOT_FOUND with no selection, changes nothing.
    if (button < 0 || button >= static_cast<int>(buttons.size())) return;
    buttons.erase(buttons.begin() + button);
    ShowButtons();
}

void CCustomizeCommandsPage::MoveButton(int button, int step) {
    if (bar_ >= static_cast<int>(bars_.size())) return;
    std::vector<int>& buttons = bars_[bar_].buttons;
    // Moves by swapping with the neighbour at step. For example, row 0 with step -1 gives target
    // -1 and nothing moves. The moved button stays selected at its new row.
    const int target = button + step;
    if (button < 0 || target < 0 || button >= static_cast<int>(buttons.size()) ||
        target >= static_cast<int>(buttons.size())) {
        return;
    }
    std::swap(buttons[button], buttons[target]);
    ShowButtons();
    buttons_->SetSelection(target);
}

bool CCustomizeCommandsPage::ApplyChanges() {
    if (!loaded_) return true;
    std::vector<CToolbarLayout> current = frame_.GetToolbars();
    for (CToolbarLayout& bar : current) {
        for (const CToolbarLayout& edited : bars_) {
            // Only the button lists are copied. Visibility and labels belong to the toolbars page.
            if (edited.id == bar.id) bar.buttons = edited.buttons;
        }
    }
    frame_.SetToolbars(current);
    return true;
}

// ---- Shortcut keys ----

void CCustomizeShortkeysPage::CreateControls(wxPanel& panel) {
    list_ = new wxListCtrl(&panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->AppendColumn("Command", wxLIST_FORMAT_LEFT, 180);
    list_->AppendColumn("Category", wxLIST_FORMAT_LEFT, 90);
    list_->AppendColumn("Key", wxLIST_FORMAT_LEFT, 110);
    keyEdit_ = new wxTextCtrl(&panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER);
    keyEdit_->SetHint("Ctrl+Shift+N, F5, ...");
    auto* assign = new wxButton(&panel, wxID_ANY, "&Assign");
    auto* remove = new wxButton(&panel, wxID_ANY, "&Remove");
    note_ = new wxStaticText(&panel, wxID_ANY, wxEmptyString);
    auto* line = new wxFlexGridSizer(4, 2, 4);
    line->AddGrowableCol(1);
    line->Add(new wxStaticText(&panel, wxID_ANY, "&Key:"), 0, wxALIGN_CENTER_VERTICAL);
    line->Add(keyEdit_, 1, wxEXPAND);
    line->Add(assign, 0);
    line->Add(remove, 0);
    line->AddSpacer(0);
    line->Add(note_, 0, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(list_, 1, wxEXPAND | wxALL, 4);
    all->Add(line, 0, wxEXPAND | wxALL, 4);
    panel.SetSizer(all);

    // Maps the selected row to its command id, or 0 when no row is selected, so 0 means "no
    // command" everywhere below. Rows follow commands_ order (ShowKeys), so row i is commands_[i].
    auto selected = [this]() -> int {
        const long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        return item < 0 ? 0 : commands_.at(item).id;
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED,
                [this, selected](wxListEvent&) { keyEdit_->SetValue(Text(KeyOf(selected()))); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED,
                [this, selected](wxListEvent&) { ShowKeyNote(selected()); });
    // A list that takes the focus rings its current row: with no command
    // chosen, that row becomes the chosen one, so that what looks chosen is.
    // (The list sets its current row after it tells of the focus.)
    list_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the list handle the focus as it normally would.
        event.Skip();
        // Deferred until the list has set its current row. The list pointer is captured by value
        // for the later call.
        list_->CallAfter([list = list_] {
            const long current = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
            if (current >= 0 && list->GetSelectedItemCount() == 0) {
                list->SetItemState(current, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            }
        });
    });
    const auto assignTyped = [this, selected] {
        // With no command selected, Assign does nothing.
        if (const int command = selected()) AssignTypedKey(command);
    };
    // The note is recomputed at each keystroke.
    keyEdit_->Bind(wxEVT_TEXT, [this, selected](wxCommandEvent&) { ShowKeyNote(selected()); });
    assign->Bind(wxEVT_BUTTON, [assignTyped](wxCommandEvent&) { assignTyped(); });
    // Return in the key's box assigns the key instead of closing the dialog.
    keyEdit_->Bind(wxEVT_TEXT_ENTER, [assignTyped](wxCommandEvent&) { assignTyped(); });
    remove->Bind(wxEVT_BUTTON, [this, selected](wxCommandEvent&) {
        if (const int command = selected()) RemoveKey(command);
    });
    // Assign only for a command and a text that is a key, Remove only for a
    // command that has one.
    assign->Bind(wxEVT_UPDATE_UI, [this, selected](wxUpdateUIEvent& e) {
        // The same test AssignKey uses, so a click on an enabled Assign button can only fail when
        // the user declines to take the key from another command.
        e.Enable(selected() != 0 &&
                 !NormaliseAccelerator(keyEdit_->GetValue().utf8_string()).empty());
    });
    remove->Bind(wxEVT_UPDATE_UI, [this, selected](wxUpdateUIEvent& e) {
        const int command = selected();
        e.Enable(command != 0 && !KeyOf(command).empty());
    });
}

void CCustomizeShortkeysPage::OnActivate() {
    if (loaded_) return;
    // commands_ is read before ShowKeys because the list rows are built from it.
    commands_ = frame_.GetCustomizeCommands();
    keys_ = frame_.GetShortcutKeys();
    loaded_ = true;
    ShowKeys();
}

// Gives the command's key as stored, or "" when it has none.
std::string CCustomizeShortkeysPage::KeyOf(int command) const {
    for (const CShortcutKey& key : keys_) {
        if (key.command == command) return key.accelerator;
    }
    return {};
}

void CCustomizeShortkeysPage::ShowKeys() {
    if (!list_) return;
    // The selection is kept by row index, which still names the same command because commands_
    // does not change here.
    const long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    list_->DeleteAllItems();
    for (size_t i = 0; i < commands_.size(); ++i) {
        const long row = list_->InsertItem(static_cast<long>(i), Text(commands_[i].text));
        list_->SetItem(row, 1, Text(commands_[i].category));
        list_->SetItem(row, 2, Text(KeyOf(commands_[i].id)));
    }
    if (selected >= 0) list_->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Every command, category and key whole: the dialog grows to the list.
    FitListColumns(*list_, kWidestColumn);
}

int CCustomizeShortkeysPage::HolderOf(const std::string& accelerator) const {
    // Compares normalised forms, so a key typed in any accepted spelling finds its holder. Returns
    // 0 for text that is no acceptable key, or a key nobody holds.
    const std::string key = NormaliseAccelerator(accelerator);
    if (key.empty()) return 0;
    for (const CShortcutKey& k : keys_) {
        if (NormaliseAccelerator(k.accelerator) == key) return k.command;
    }
    return 0;
}

std::string CCustomizeShortkeysPage::CommandText(int command) const {
    for (const CCustomizeCommand& c : commands_) {
        if (c.id == command) return c.text;
    }
    // Gives "" for an id not among the commands.
    return {};
}

void CCustomizeShortkeysPage::ShowKeyNote(int command) {
    if (!note_ || !keyEdit_) return;
    const std::string typed = keyEdit_->GetValue().utf8_string();
    // Only one note shows, in this order: a refusal of the text, then a request to choose a
    // command, then the key's other holder. A key held by the chosen command itself gets no note.
    wxString note = Text(AcceleratorRefusal(typed));
    const int holder = HolderOf(typed);
    if (note.empty() && command == 0 && !NormaliseAccelerator(typed).empty()) {
        note = ResText(kStrChooseCommand);
    } else if (note.empty() && holder != 0 && holder != command) {
        note = wxString::Format(ResText(kStrKeyHeldBy), Text(NormaliseAccelerator(typed)),
                                Text(CommandText(holder)));
    }
    // Skipping an unchanged label avoids a relayout at every keystroke.
    if (note == note_->GetLabel()) return;
    note_->SetLabel(note);
    note_->GetParent()->Layout();
}

bool CCustomizeShortkeysPage::AssignTypedKey(int command) {
    if (!keyEdit_) return false;
    const std::string typed = keyEdit_->GetValue().utf8_string();
    const int holder = HolderOf(typed);
    // Taking a key from another command needs a Yes. Any other answer leaves keys_ unchanged and
    // returns false.
    if (holder != 0 && holder != command) {
        const wxString question =
            wxString::Format(ResText(kMsgKeyTaken), Text(NormaliseAccelerator(typed)),
                             Text(CommandText(holder)), Text(CommandText(command)));
        if (wxMessageBox(question, Text(GetTitle()), wxYES_NO | wxICON_QUESTION,
                         wxGetTopLevelParent(keyEdit_)) != wxYES) {
            return false;
        }
    }
    const bool assigned = AssignKey(command, typed);
    ShowKeyNote(command);
    return assigned;
}

bool CCustomizeShortkeysPage::AssignKey(int command, const std::string& accelerator) {
    const std::string key = NormaliseAccelerator(accelerator);
    if (key.empty()) return false;
    // Removes the command's old key and any other command's use of the same key, so each command
    // has at most one key and each key one command. For example, with Ctrl+N held by A, assigning
    // Ctrl+N to B removes A's entry and adds B's.
    std::erase_if(keys_, [&](const CShortcutKey& k) {
        return k.command == command || NormaliseAccelerator(k.accelerator) == key;
    });
    // The key is stored in normalised form, so later comparisons and the list show the toolkit's
    // spelling.
    keys_.push_back({command, key});
    ShowKeys();
    return true;
}

void CCustomizeShortkeysPage::RemoveKey(int command) {
    // Removes every entry of the command. A command with no key is left unchanged, and the list is
    // still redrawn.
    std::erase_if(keys_, [&](const CShortcutKey& k) { return k.command == command; });
    ShowKeys();
}

bool CCustomizeShortkeysPage::ApplyChanges() {
    // The whole working list replaces the frame's keys. A page never shown writes nothing.
    if (loaded_) frame_.SetShortcutKeys(keys_);
    return true;
}
