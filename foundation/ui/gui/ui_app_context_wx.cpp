/*
 * Finds the application context by casting the running wx application; null when there is none or
 * it provides no context.
 */
#include "foundation/ui/gui/ui_app_context_wx.h"

#include <wx/app.h>

omUiAppContext* GetUiAppContext() {
    return dynamic_cast<omUiAppContext*>(wxAppConsole::GetInstance());
}

omHelpService* GetAppHelpService() {
    omUiAppContext* context = GetUiAppContext();
    return context ? context->GetHelpService() : nullptr;
}
