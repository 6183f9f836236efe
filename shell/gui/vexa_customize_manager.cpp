/*
 * Builds the program's customize dialog from five pages and keeps the frame's weak pointer to that
 * modeless dialog in step with the dialog's life. Open makes the dialog only when the frame's
 * pointer is null and stores that pointer's address in owner_. Destroy and the destructor null it
 * only while it still points at this dialog.
 */
#include "shell/gui/vexa_customize_manager.h"

#include <memory>

#include "shell/gui/customize_fonts_page.h"
#include "shell/gui/customize_pages.h"

CVexaCustomizeManager::CVexaCustomizeManager(wxWindow* parent, IF_CustomizeFrame& frame)
    : COXCustomizeManager(parent) {
    AddPage(std::make_unique<CCustomizeTabbedMdiPage>(frame));
    AddPage(std::make_unique<CCustomizeToolbarsPage>(frame));
    AddPage(std::make_unique<CCustomizeCommandsPage>(frame));
    AddPage(std::make_unique<CCustomizeShortkeysPage>(frame));
    AddPage(std::make_unique<CCustomizeFontsPage>(frame));
}

CVexaCustomizeManager::~CVexaCustomizeManager() {
    // The frame forgets the dialog when it goes.
    if (owner_ && *owner_ == this) *owner_ = nullptr;
}

bool CVexaCustomizeManager::Destroy() {
    if (owner_ && *owner_ == this) *owner_ = nullptr;
    // Dropping owner_ here leaves the destructor, which runs later, nothing to clear again.
    owner_ = nullptr;
    return COXCustomizeManager::Destroy();
}

CVexaCustomizeManager* CVexaCustomizeManager::Open(wxWindow* parent, IF_CustomizeFrame& frame,
                                                   int pageId, CVexaCustomizeManager*& dialog) {
    if (!dialog) {
        dialog = new CVexaCustomizeManager(parent, frame);
        // Registered before InitManager, so a dialog destroyed during start still clears the
        // frame's pointer.
        dialog->owner_ = &dialog;
        dialog->InitManager();
    }
    // A dialog kept from an earlier call may have lost its set-up; it is set up again here.
    if (!dialog->IsInitialised()) dialog->InitManager();
    // A pageId of 0 leaves the page as it is.
    if (pageId) dialog->ShowPage(pageId);
    dialog->Show();
    dialog->Raise();
    return dialog;
}
