#pragma once

class omHelpService;
class omDir;

// What the windows of the foundation need from the application object: the
// application implements this next to its framework application class, and
// windows find it there. Either may be missing (null): windows then do
// without (no help shown, widths not stored).
class omUiAppContext {
  public:
    virtual ~omUiAppContext() = default;
    virtual omHelpService* GetHelpService() = 0;
    // The application's settings tree.
    virtual omDir* GetSettingsTree() = 0;
};
