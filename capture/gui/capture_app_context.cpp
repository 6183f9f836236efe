/*
 * Reaches the capture context through the running wx application object, and runs the plain
 * settings dialog by default.
 */
#include "capture/gui/capture_app_context.h"

#include <wx/app.h>

#include "foundation/ui/gui/settings_manager_dlg.h"

CCaptureAppContext* GetCaptureAppContext() {
    return dynamic_cast<CCaptureAppContext*>(wxApp::GetInstance());
}

int CCaptureAppContext::RunSettingsDialog(omSettingsManager& manager, wxWindow* parent) {
    return omSettingsDlg::DoModal(manager, parent);
}
