#include "capture/gui/capture_app_context.h"

#include <wx/app.h>

CCaptureAppContext* GetCaptureAppContext() {
    return dynamic_cast<CCaptureAppContext*>(wxApp::GetInstance());
}
