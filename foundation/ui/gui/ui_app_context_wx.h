#pragma once

#include "foundation/ui/ui_app_context.h"

// The application's context when the running wx application provides one, else null.
omUiAppContext* GetUiAppContext();
// Its help service, or null.
omHelpService* GetAppHelpService();
