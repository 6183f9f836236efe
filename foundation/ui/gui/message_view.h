#pragma once

#include <string>

#include "foundation/ui/gui/grid_view.h"
#include "foundation/ui/message_list.h"

// A list of messages that a document fills through view hints: hint 0 lays
// out the columns and asks the view for its first messages, hint 14 with a
// CDisplayMessage adds, updates or removes one row.
class CMessageView : public CGridView {
  public:
    explicit CMessageView(int columns = 2) : columns_(columns) {}

    virtual void OnInitMessages(wxDocument* doc) {}
    // The frame's small icon.
    virtual int GetIconId() const;
    virtual void GetColumnHeading(int col, std::string& text) const { text = "?"; }

    void OnUpdateHint(wxView* sender, int hint, void* object) override;

    const omMessageList& GetMessages() const { return messages_; }

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;

  private:
    // Widens the columns whose new text would not show whole.
    void WidenColumnsFor(const CDisplayMessage& message);

    int columns_;
    omMessageList messages_;

    wxDECLARE_DYNAMIC_CLASS(CMessageView);
};
