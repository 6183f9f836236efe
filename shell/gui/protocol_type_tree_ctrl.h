#pragma once

#include <wx/dataobj.h>
#include <wx/listctrl.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/ui/gui/check_tree_ctrl.h"

// The data format in which protocol names travel between the protocol list
// and the group tree: the bare stored form of one "PROT_NAME_LIST".
const wxDataFormat& ProtocolTypesDataFormat();

// A data object of that format holding the names.
class CProtocolTypesDataObject : public wxCustomDataObject {
  public:
    CProtocolTypesDataObject();
    explicit CProtocolTypesDataObject(std::span<const std::string> names);
    // The names the data holds; false (no names) when it does not decode.
    bool GetNames(std::vector<std::string>& names) const;
};

// The protocol list: a drag source of the selected protocols' names.
class CProtocolTypeListCtrl : public wxListCtrl {
  public:
    CProtocolTypeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                          long style);

    // The names of the selected rows, in row order.
    std::vector<std::string> SelectedNames() const;

  private:
    void OnBeginDrag(wxListEvent& event);
};

// The protocol group tree: a check tree whose groups take protocol names
// dropped on them (from the protocol list, in the format above).
class CProtocolTypeTreeCtrl : public omCheckTreeCtrl {
  public:
    CProtocolTypeTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Whether a drop of the format lands on the item: the empty space below
    // the items (not ok) or a group.
    bool CanDrop(const wxDataFormat& format, const wxTreeItemId& target) const;
    // Takes the names into the target group (the root for empty space), in a
    // new sub-group "New Group" when asked; names the group already has are
    // passed over. A new sub-group is then selected and its label opened.
    // The number of protocol items added.
    int OnDrop(const std::vector<std::string>& names, const wxTreeItemId& target, bool newGroup);
    // The same from the stored bytes; nothing is added when they do not
    // decode.
    int OnDropData(std::span<const uint8_t> bytes, const wxTreeItemId& target, bool newGroup);
};
