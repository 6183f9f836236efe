#pragma once

#include <cstdint>

class CAddrDatabase;
class CFilterBitRegistry;
class wxObject;
class wxView;

// What the address windows (the filter pages, the address database's dialogs,
// an address's context menu) need of the application object: the address
// database, the filter bits the filter pages commit to, and the way to tell
// every open document's views that names or filters changed. The application
// implements this next to its wx application class; windows find it there.
class CAddressAppContext {
  public:
    virtual CAddrDatabase& GetAddrDatabase() = 0;
    virtual CFilterBitRegistry& GetFilterBitRegistry() = 0;
    // UpdateAllDocumentViews on every open capture document.
    virtual void UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject* object) = 0;

  protected:
    ~CAddressAppContext() = default;
};

// The running wx application's context, or null when it provides none.
CAddressAppContext* GetAddressAppContext();
