#pragma once

#include <vector>

#include "shell/customize_frame.h"
#include "shell/gui/customize_manager_dlg.h"

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

// The tabbed-MDI page: where the document windows' tabs are, at the top or
// the bottom of the main window. The stored state's other parts (tabs off,
// hot tracking, several rows, the first tab's offset) are kept as they are:
// the tabs GTK draws are always shown, in one row, highlighted by the theme.
class CCustomizeTabbedMdiPage : public COXCustomizePage {
  public:
    static constexpr int kPageId = 1;
    explicit CCustomizeTabbedMdiPage(IF_CustomizeFrame& frame)
        : COXCustomizePage(kPageId), frame_(frame) {}
    std::string GetTitle() const override { return "Tabbed MDI"; }
    std::string GetDescription() const override {
        return "Where the tabs of the document windows are";
    }
    bool ApplyChanges() override;
    CTabbedMdiState GetEditedState() const;
    wxRadioBox* GetPlacement() const { return placement_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    void OnActivate() override;
    void OnDestroyWindow() override { loaded_ = false; }

  private:
    IF_CustomizeFrame& frame_;
    wxRadioBox* placement_ = nullptr;
    CTabbedMdiState loadedState_;
    bool loaded_ = false;
};

// The toolbars page: which toolbars show, and whether each shows its button
// texts (the box below the list is the selected toolbar's).
class CCustomizeToolbarsPage : public COXCustomizePage {
  public:
    static constexpr int kPageId = 3;
    explicit CCustomizeToolbarsPage(IF_CustomizeFrame& frame)
        : COXCustomizePage(kPageId), frame_(frame) {}
    std::string GetTitle() const override { return "Toolbars"; }
    std::string GetDescription() const override { return "Show or hide the toolbars"; }
    bool ApplyChanges() override;
    const std::vector<CToolbarLayout>& GetEditedBars() const { return bars_; }
    wxCheckListBox* GetList() const { return list_; }
    wxCheckBox* GetTextBox() const { return showText_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    void OnActivate() override;
    void OnDestroyWindow() override { loaded_ = false; }

  private:
    void ShowSelected();

    IF_CustomizeFrame& frame_;
    std::vector<CToolbarLayout> bars_;
    wxCheckListBox* list_ = nullptr;
    wxCheckBox* showText_ = nullptr;
    bool loaded_ = false;
};

// The commands page: which commands each toolbar holds, in which order.
// Commands are picked from the frame's commands by category; a separator is
// command 0.
class CCustomizeCommandsPage : public COXCustomizePage {
  public:
    static constexpr int kPageId = 4;
    explicit CCustomizeCommandsPage(IF_CustomizeFrame& frame)
        : COXCustomizePage(kPageId), frame_(frame) {}
    std::string GetTitle() const override { return "Commands"; }
    std::string GetDescription() const override { return "Choose the commands of the toolbars"; }
    bool ApplyChanges() override;
    const std::vector<CToolbarLayout>& GetEditedBars() const { return bars_; }

    // The controls' actions, on the selected toolbar.
    void SelectToolbar(int index);
    void SelectCategory(int index);
    // Adds the selected command behind the selected button (at the end when
    // none is selected); a command already on the toolbar is not added again.
    bool AddSelectedCommand(int commandIndex);
    void AddSeparator();
    void RemoveButton(int button);
    void MoveButton(int button, int step);

  protected:
    void CreateControls(wxPanel& panel) override;
    void OnActivate() override;
    void OnDestroyWindow() override { loaded_ = false; }

  private:
    // The least width of either side.
    static constexpr int kNarrowestSide = 120;

    void ShowButtons();
    std::string CommandText(int command) const;

    IF_CustomizeFrame& frame_;
    std::vector<CToolbarLayout> bars_;
    std::vector<CCustomizeCommand> commands_;
    std::vector<std::string> categories_;
    std::vector<const CCustomizeCommand*> shown_;  // commands of the category
    int bar_ = 0;
    wxChoice* toolbar_ = nullptr;
    wxChoice* category_ = nullptr;
    wxListBox* commandList_ = nullptr;
    wxListBox* buttons_ = nullptr;
    bool loaded_ = false;
};

// The shortcut keys page: every command with its key; a key is typed as the
// toolkit writes it ("Ctrl+Shift+N", "F5") and belongs to one command only.
class CCustomizeShortkeysPage : public COXCustomizePage {
  public:
    static constexpr int kPageId = 11;
    explicit CCustomizeShortkeysPage(IF_CustomizeFrame& frame)
        : COXCustomizePage(kPageId), frame_(frame) {}
    std::string GetTitle() const override { return "Shortcut Keys"; }
    std::string GetDescription() const override { return "Assign shortcut keys to the commands"; }
    bool ApplyChanges() override;
    const std::vector<CShortcutKey>& GetEditedKeys() const { return keys_; }

    // Gives the command the key (normalised); the key leaves any other
    // command. False for a text that is no key.
    bool AssignKey(int command, const std::string& accelerator);
    // Assign or Return: gives the command the key typed in the key box; a
    // key another command has moves only when the user says so. False when
    // nothing was assigned.
    bool AssignTypedKey(int command);
    void RemoveKey(int command);
    // The key box and the note under it.
    wxTextCtrl* GetKeyEdit() const { return keyEdit_; }
    wxStaticText* GetKeyNote() const { return note_; }

  protected:
    void CreateControls(wxPanel& panel) override;
    void OnActivate() override;
    void OnDestroyWindow() override {
        loaded_ = false;
        list_ = nullptr;
        keyEdit_ = nullptr;
        note_ = nullptr;
    }

  private:
    // The widest a column grows to show its texts.
    static constexpr int kWidestColumn = 400;

    void ShowKeys();
    std::string KeyOf(int command) const;
    // The command that has the key, 0 for none.
    int HolderOf(const std::string& accelerator) const;
    std::string CommandText(int command) const;
    // Under the key box: why the typed text is no key, that a command must
    // be chosen first (`command` 0), or which other command has the key.
    void ShowKeyNote(int command);

    IF_CustomizeFrame& frame_;
    std::vector<CCustomizeCommand> commands_;
    std::vector<CShortcutKey> keys_;
    wxListCtrl* list_ = nullptr;
    wxTextCtrl* keyEdit_ = nullptr;
    wxStaticText* note_ = nullptr;
    bool loaded_ = false;
};

// Normalises a key text ("ctrl+n" to "Ctrl+N"); empty when it is no key or
// a key that types or moves without Ctrl or Alt ("x", "Shift+X", "Delete").
std::string NormaliseAccelerator(const std::string& text);
// Why a typed text is no shortcut key; empty when it is one or when nothing
// is typed.
std::string AcceleratorRefusal(const std::string& text);
