/*
 * Implements dragging protocol names from a list control onto a group tree. The list packs its
 * selected first-column texts into a CProtocolTypesDataObject, which stores them encoded by
 * CProtocolNameList under a custom data format. The tree's drop target decodes them and hands them
 * to CProtocolTypeTreeCtrl::OnDrop, which inserts the names into the group hit, or into a new
 * sub-group when Shift is held. CanDrop is the one rule for where a drop may land, applied while
 * dragging, on drop and again when inserting.
 */
#include "shell/gui/protocol_type_tree_ctrl.h"

#include <wx/dnd.h>
#include <wx/utils.h>

#include "decode/protocol_name_list.h"

namespace {

// Accepts protocol names over groups and the empty space below the items;
// a drop with Shift held makes a new sub-group for them.
class CProtocolTypeDropTarget : public wxDropTarget {
  public:
    // wxDropTarget takes ownership of the new data object; the tree owns this target through
    // SetDropTarget.
    explicit CProtocolTypeDropTarget(CProtocolTypeTreeCtrl& tree)
        : wxDropTarget(new CProtocolTypesDataObject()), tree_(tree) {}

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        // Over a leaf item CanDrop fails, so the drag shows that no drop is possible there.
        return tree_.CanDrop(ProtocolTypesDataFormat(), Target(x, y)) ? CopyOrMove(def)
                                                                      : wxDragNone;
    }

    bool OnDrop(wxCoord x, wxCoord y) override {
        return tree_.CanDrop(ProtocolTypesDataFormat(), Target(x, y));
    }

    // GetData fills the data object from the drag; data that does not decode refuses the drop.
    // Shift is read from the keyboard at the moment of the drop.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
        const wxTreeItemId target = Target(x, y);
        if (!tree_.CanDrop(ProtocolTypesDataFormat(), target) || !GetData()) return wxDragNone;
        const auto* data = static_cast<const CProtocolTypesDataObject*>(GetDataObject());
        std::vector<std::string> names;
        if (!data->GetNames(names)) return wxDragNone;
        tree_.OnDrop(names, target, wxGetKeyState(WXK_SHIFT));
        return CopyOrMove(def);
    }

  private:
    // The names are copied, never taken from the list.
    static wxDragResult CopyOrMove(wxDragResult def) {
        // A drag that would move, e.g. one started with wxDrag_AllowMove, is reported back as a
        // copy, so the source list keeps its rows; other results such as wxDragNone pass through.
        return def == wxDragMove || def == wxDragCopy ? wxDragCopy : def;
    }

    // Only hits on an item, its indent or the space right of it count; anything else, such as the
    // empty space below the items, gives an invalid id, which CanDrop and OnDrop take as the root
    // group.
    wxTreeItemId Target(wxCoord x, wxCoord y) const {
        int flags = 0;
        const wxTreeItemId item = tree_.HitTest(wxPoint(x, y), flags);
        if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEM | wxTREE_HITTEST_ONITEMINDENT |
                                     wxTREE_HITTEST_ONITEMRIGHT))) {
            return item;
        }
        return wxTreeItemId();
    }

    CProtocolTypeTreeCtrl& tree_;
};

}  // namespace

const wxDataFormat& ProtocolTypesDataFormat() {
    // Built on first use and shared by the data object, the drop target and CanDrop, so their
    // formats compare equal.
    static const wxDataFormat format("VEXA_Protocol_Types");
    return format;
}

CProtocolTypesDataObject::CProtocolTypesDataObject()
    : wxCustomDataObject(ProtocolTypesDataFormat()) {}

// If the list cannot be built or encodes to nothing, the object is left without data and GetNames
// then fails.
CProtocolTypesDataObject::CProtocolTypesDataObject(std::span<const std::string> names)
    : CProtocolTypesDataObject() {
    omRef<CProtocolNameList> list(CProtocolNameList::New(names));
    if (!list) return;
    const std::vector<uint8_t> bytes = list->EncodeBare();
    if (!bytes.empty()) SetData(bytes.size(), bytes.data());
}

bool CProtocolTypesDataObject::GetNames(std::vector<std::string>& names) const {
    names.clear();
    const auto* bytes = static_cast<const uint8_t*>(GetData());
    if (!bytes || GetSize() == 0) return false;
    CProtocolNameList list;
    // A non-zero DecodeBare result counts as failure and leaves names empty.
    if (list.DecodeBare(std::span<const uint8_t>(bytes, GetSize())) != 0) return false;
    names = list.Names();
    return true;
}

// --- the protocol list ---------------------------------------------------------------

CProtocolTypeListCtrl::CProtocolTypeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style) {
    Bind(wxEVT_LIST_BEGIN_DRAG, &CProtocolTypeListCtrl::OnBeginDrag, this);
}

std::vector<std::string> CProtocolTypeListCtrl::SelectedNames() const {
    std::vector<std::string> names;
    // Walks the selected rows in index order, starting the search before row 0.
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        names.push_back(GetItemText(item, 0).utf8_string());
    }
    return names;
}

void CProtocolTypeListCtrl::OnBeginDrag(wxListEvent& event) {
    // The pressed row is dragged along with the selection.
    if (event.GetIndex() >= 0) {
        SetItemState(event.GetIndex(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    const std::vector<std::string> names = SelectedNames();
    // With nothing selected no drag starts.
    if (names.empty()) return;
    CProtocolTypesDataObject data(names);
    wxDropSource source(data, this);
    // The drop source uses the data object on this stack frame, which stays alive until DoDragDrop
    // returns.
    source.DoDragDrop(wxDrag_AllowMove);
}

// --- the group tree -------------------------------------------------------------------

CProtocolTypeTreeCtrl::CProtocolTypeTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size)
    : omCheckTreeCtrl(parent, id, pos, size) {
    SetDropTarget(new CProtocolTypeDropTarget(*this));
}

// An invalid target stands for the root group; a valid one must be a group node.
bool CProtocolTypeTreeCtrl::CanDrop(const wxDataFormat& format, const wxTreeItemId& target) const {
    if (format != ProtocolTypesDataFormat()) return false;
    if (!target.IsOk()) return true;
    const omCheckTreeData* node = NodeOf(HandleOf(target));
    return node && node->IsGroup();
}

int CProtocolTypeTreeCtrl::OnDrop(const std::vector<std::string>& names, const wxTreeItemId& target,
                                  bool newGroup) {
    // Checked again because OnDrop is also reached through OnDropData, not only from the drop
    // target.
    if (!CanDrop(ProtocolTypesDataFormat(), target)) return 0;
    omCheckTreeData* node = target.IsOk() ? NodeOf(HandleOf(target)) : &RootGroup();
    auto* group = static_cast<omCheckTreeGroup*>(node);
    omCheckTreeGroup* created = nullptr;
    if (newGroup) {
        // If the sub-group cannot be made nothing is inserted and 0 is returned.
        created = CreateNewGroup(group, false);
        if (!created) return 0;
        group = created;
    }
    int added = 0;
    for (const std::string& name : names) {
        // Names that IsNameUnique rejects for the group are skipped, so the result counts only
        // names actually inserted.
        if (!IsNameUnique(name, false, group)) continue;
        if (InsertCheckItem(name, false, group, nullptr)) ++added;
    }
    SortChildren(group->Handle());
    Refresh();
    // A newly made sub-group is selected and opened for renaming.
    if (created) {
        omCheckTreeCtrl::SelectItem(created->Handle());
        omCheckTreeCtrl::EditLabel(created->Handle());
    }
    return added;
}

// Decodes the same encoding the data object carries; bytes that do not decode add nothing and
// return 0.
int CProtocolTypeTreeCtrl::OnDropData(std::span<const uint8_t> bytes, const wxTreeItemId& target,
                                      bool newGroup) {
    CProtocolNameList list;
    if (list.DecodeBare(bytes) != 0) return 0;
    return OnDrop(list.Names(), target, newGroup);
}
