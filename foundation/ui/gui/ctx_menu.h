#pragma once

#include <cstdint>
#include <memory>
#include <string>

class wxMenu;
class wxWindow;

// Receives the command chosen in a context popup.
class omCtxCmdTarget {
  public:
    virtual ~omCtxCmdTarget() = default;
    virtual void OnCtxCommand(int commandId, intptr_t userValue) = 0;
};

using omCtxCallback = void (*)(void* owner, int commandId, intptr_t userValue);

// The program's builder of context popups (one for the program, set up at
// start-up with the base command menu). A popup is begun for a command target
// or a callback, filled with commands whose texts come from menu resources,
// and tracked; the chosen command goes to the target or callback once.
// UI thread only.
class omCtxMenu {
  public:
    // Flags of AppendItem.
    static constexpr int kItemGrayed = 0x01;
    static constexpr int kItemChecked = 0x08;
    // Flags of Track.
    static constexpr int kReturnCommand = 0x100;  // return the command, do not route it

    static omCtxMenu& Get();

    void Setup(int baseMenuId) { baseMenuId_ = baseMenuId; }

    bool BeginForTarget(omCtxCmdTarget* target, intptr_t userValue, const char* title);
    bool BeginWithCallback(void* owner, omCtxCallback callback, intptr_t userValue,
                           const char* title);

    // The menu whose item texts name this popup's commands (replaces the one
    // loaded before); false when there is no such menu.
    bool LoadCommandMenu(int menuId);
    // Appends a command with its text from the loaded menu, else from the base
    // menu (at most 99 characters); nothing when neither has the command.
    bool AppendCommand(int commandId);
    void AppendTitle(const char* text);
    void AppendItem(int flags, int commandId, const char* text);
    void AppendSeparator();

    // Shows the popup at a screen point when it has items, then drops it.
    // Returns the chosen command (0: none or nothing shown); the command is
    // routed unless flags hold kReturnCommand.
    int Track(int x, int y, int flags = 0);

    // What the notify window does with a chosen command: hands it to the
    // target or callback, which are cleared after one command.
    void OnNotifyCommand(int commandId);

    // The popup under construction (null when none), for inspection.
    const wxMenu* GetPopup() const { return popup_.get(); }

    // Drops the popup and the routing (application exit).
    void Release();

  private:
    omCtxMenu();
    ~omCtxMenu();
    bool Begin(const char* title);
    void EndPopup();

    int baseMenuId_ = 0;
    int commandMenuId_ = 0;
    std::unique_ptr<wxMenu> popup_;
    omCtxCmdTarget* target_ = nullptr;
    void* owner_ = nullptr;
    omCtxCallback callback_ = nullptr;
    intptr_t userValue_ = 0;
};
