#pragma once

#include <string_view>

// The pages a sink's capture settings show, named by their keys: the sink
// adds them, the settings dialog's manager takes them (the capture windows
// hand it over through this list).
class IF_SettingsPageList {
  public:
    // Shows the page of that key; start: the dialog opens on it.
    virtual void AddVisiblePage(std::string_view key, bool start = false) = 0;

  protected:
    ~IF_SettingsPageList() = default;
};
