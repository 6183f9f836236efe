/*
 * Finds the context by casting the running wx application; null without an application or the
 * interface.
 */
#include "addressdb/gui/address_app_context.h"

#include <wx/app.h>

CAddressAppContext* GetAddressAppContext() {
    return dynamic_cast<CAddressAppContext*>(wxApp::GetInstance());
}
