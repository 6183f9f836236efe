#pragma once

class omHelpService;
class omColumnWidthStore;

// What the windows of the foundation need from the application object: the
// application implements this next to its framework application class, and
// windows find it there. Either service may be missing (null): windows then
// do without (no help shown, widths not stored).
class omUiAppContext {
public:
    virtual ~omUiAppContext() = default;
    virtual omHelpService* GetHelpService() = 0;
    virtual omColumnWidthStore* GetColumnWidthStore() = 0;
};
