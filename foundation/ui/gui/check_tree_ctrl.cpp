#include "foundation/ui/gui/check_tree_ctrl.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <vector>

#include "resources/image_resources.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageCount = kCheckTreeImageChecked + 1;
// A background is light when its red + green + blue reach this.
constexpr int kLightBackgroundSum = 300;

// The item data of a tree item: the node, whose reference the check tree
// manages.
class NodeItemData : public wxTreeItemData {
  public:
    explicit NodeItemData(omCheckTreeData* node) : node(node) {}
    omCheckTreeData* node;
};

wxString Utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// The images of a strip bitmap with the colour that counts as transparent.
wxImageList* MakeImageList(uint32_t bitmapId, const wxColour& mask) {
    omRgbImage strip;
    if (!LoadImageResource(bitmapId, strip) || strip.width < kImageWidth * kImageCount ||
        strip.height <= 0) {
        return nullptr;
    }
    wxImage image(strip.width, strip.height, false);
    std::copy(strip.rgb.begin(), strip.rgb.end(), image.GetData());
    image.SetMaskColour(mask.Red(), mask.Green(), mask.Blue());
    auto* list = new wxImageList(kImageWidth, strip.height, true, kImageCount);
    for (int i = 0; i < kImageCount; ++i) {
        list->Add(
            wxBitmap(image.GetSubImage(wxRect(i * kImageWidth, 0, kImageWidth, strip.height))));
    }
    return list;
}

// Routes a node's menu entries into the program's popup builder.
class CtxMenuFiller : public omCheckTreeMenu {
  public:
    void AppendCommand(int commandId) override { omCtxMenu::Get().AppendCommand(commandId); }
    void AppendSeparator() override { omCtxMenu::Get().AppendSeparator(); }
};

}  // namespace

omCheckTreeCtrl::omCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style | wxTR_HIDE_ROOT) {
    const wxTreeItemId root = AddRoot(wxString(), -1, -1, new NodeItemData(&RootGroup()));
    AttachRoot(HandleOf(root));
    LoadImages();

    Bind(wxEVT_LEFT_DOWN, &omCheckTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &omCheckTreeCtrl::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &omCheckTreeCtrl::OnRightDown, this);
    Bind(wxEVT_CONTEXT_MENU, &omCheckTreeCtrl::OnContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &omCheckTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_CHAR, &omCheckTreeCtrl::OnChar, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &omCheckTreeCtrl::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &omCheckTreeCtrl::OnEndLabelEdit, this);
    Bind(wxEVT_TREE_ITEM_EXPANDED, &omCheckTreeCtrl::OnExpanded, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        LoadImages();
        event.Skip();
    });
}

omCheckTreeCtrl::~omCheckTreeCtrl() {
    if (pendingSort_) pendingSort_->Release();
    pendingSort_ = nullptr;
    ReleaseAllNodes();
}

bool omCheckTreeCtrl::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxTreeCtrl::SetBackgroundColour(colour);
    LoadImages();
    return changed;
}

void omCheckTreeCtrl::LoadImages() {
    wxColour back = GetBackgroundColour();
    if (!back.IsOk()) back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    lightImages_ = back.Red() + back.Green() + back.Blue() >= kLightBackgroundSum;
    wxImageList* images = lightImages_ ? MakeImageList(res::kBitmapCheckTreeLight, *wxWHITE)
                                       : MakeImageList(res::kBitmapCheckTreeDark, *wxBLACK);
    if (images) AssignImageList(images);
}

// --- the tree of items -----------------------------------------------------------

omTreeItemHandle omCheckTreeCtrl::RootItem() const { return HandleOf(GetRootItem()); }

omTreeItemHandle omCheckTreeCtrl::InsertTreeItem(omTreeItemHandle parent, std::string_view text,
                                                 int image, omCheckTreeData* node) {
    const wxTreeItemId parentId = IdOf(parent);
    if (!parentId.IsOk()) return nullptr;
    // Sorted insertion: before the first sibling that sorts after the text.
    size_t before = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parentId, cookie); child.IsOk();
         child = GetNextChild(parentId, cookie)) {
        if (LabelLess(text, GetItemText(child).utf8_string())) break;
        ++before;
    }
    const wxTreeItemId id =
        InsertItem(parentId, before, Utf8(text), image, -1, new NodeItemData(node));
    return id.IsOk() ? HandleOf(id) : nullptr;
}

void omCheckTreeCtrl::RemoveTreeItem(omTreeItemHandle item) {
    const wxTreeItemId id = IdOf(item);
    if (!id.IsOk()) return;
    if (rightClicked_ == id) rightClicked_ = wxTreeItemId();
    // Forget "expanded once" of the items that go.
    std::vector<wxTreeItemId> pending{id};
    while (!pending.empty()) {
        const wxTreeItemId next = pending.back();
        pending.pop_back();
        expandedOnce_.erase(next.GetID());
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(next, cookie); child.IsOk();
             child = GetNextChild(next, cookie)) {
            pending.push_back(child);
        }
    }
    Delete(id);
}

omTreeItemHandle omCheckTreeCtrl::FirstChild(omTreeItemHandle item) const {
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = GetFirstChild(IdOf(item), cookie);
    return child.IsOk() ? HandleOf(child) : nullptr;
}

omTreeItemHandle omCheckTreeCtrl::NextSibling(omTreeItemHandle item) const {
    const wxTreeItemId next = GetNextSibling(IdOf(item));
    return next.IsOk() ? HandleOf(next) : nullptr;
}

std::string omCheckTreeCtrl::ItemText(omTreeItemHandle item) const {
    return GetItemText(IdOf(item)).utf8_string();
}

void omCheckTreeCtrl::SetItemText(omTreeItemHandle item, std::string_view text) {
    wxTreeCtrl::SetItemText(IdOf(item), Utf8(text));
}

int omCheckTreeCtrl::ItemImage(omTreeItemHandle item) const { return GetItemImage(IdOf(item)); }

void omCheckTreeCtrl::SetItemImage(omTreeItemHandle item, int image) {
    wxTreeCtrl::SetItemImage(IdOf(item), image);
}

omCheckTreeData* omCheckTreeCtrl::ItemNode(omTreeItemHandle item) const {
    const wxTreeItemId id = IdOf(item);
    if (!id.IsOk()) return nullptr;
    auto* data = static_cast<NodeItemData*>(GetItemData(id));
    return data ? data->node : nullptr;
}

bool omCheckTreeCtrl::IsItemExpanded(omTreeItemHandle item) const {
    const wxTreeItemId id = IdOf(item);
    return id.IsOk() && (IsExpanded(id) || expandedOnce_.count(item) != 0);
}

void omCheckTreeCtrl::ExpandItem(omTreeItemHandle item) {
    const wxTreeItemId id = IdOf(item);
    if (!id.IsOk() || id == GetRootItem()) return;
    Expand(id);
    expandedOnce_.insert(item);
}

void omCheckTreeCtrl::SortChildren(omTreeItemHandle item) {
    const wxTreeItemId id = IdOf(item);
    if (id.IsOk()) wxTreeCtrl::SortChildren(id);
}

void omCheckTreeCtrl::SelectItem(omTreeItemHandle item) {
    const wxTreeItemId id = IdOf(item);
    if (id.IsOk() && id != GetRootItem()) wxTreeCtrl::SelectItem(id);
}

void omCheckTreeCtrl::EditLabel(omTreeItemHandle item) {
    const wxTreeItemId id = IdOf(item);
    if (id.IsOk() && id != GetRootItem()) wxTreeCtrl::EditLabel(id);
}

void omCheckTreeCtrl::ShowNameInUse() {
    wxMessageBox(Utf8(LoadResString(kStrCheckTreeNameInUse)), wxTheApp->GetAppDisplayName(),
                 wxOK | wxICON_EXCLAMATION, this);
}

int omCheckTreeCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) {
    const std::string left = GetItemText(a).utf8_string();
    const std::string right = GetItemText(b).utf8_string();
    if (LabelLess(left, right)) return -1;
    return LabelLess(right, left) ? 1 : 0;
}

// --- user input -------------------------------------------------------------------

void omCheckTreeCtrl::OnLeftDown(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMICON)) {
        event.Skip();
        return;
    }
    SetFocus();
    ToggleItem(HandleOf(item));
    wxTreeCtrl::SelectItem(item);
    TellChanged(item);
}

void omCheckTreeCtrl::TellChanged(const wxTreeItemId& item) {
    wxTreeEvent changed(wxEVT_TREE_STATE_IMAGE_CLICK, this, item);
    ProcessWindowEvent(changed);
}

void omCheckTreeCtrl::OnLeftDoubleClick(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMICON)) return;
    event.Skip();
}

void omCheckTreeCtrl::OnKeyDown(wxKeyEvent& event) {
    const wxTreeItemId selection = GetSelection();
    switch (event.GetKeyCode()) {
        case WXK_SPACE:
            if (selection.IsOk()) {
                ToggleItem(HandleOf(selection));
                TellChanged(selection);
            }
            return;
        case WXK_INSERT:
        case WXK_F2:
            if (selection.IsOk()) wxTreeCtrl::EditLabel(selection);
            return;
        default:
            event.Skip();
    }
}

void omCheckTreeCtrl::OnChar(wxKeyEvent& event) {
    // The space that toggled is not also a search key.
    if (event.GetKeyCode() != WXK_SPACE) event.Skip();
}

void omCheckTreeCtrl::OnBeginLabelEdit(wxTreeEvent& event) {
    if (!CanEditLabel(HandleOf(event.GetItem()))) event.Veto();
}

void omCheckTreeCtrl::OnEndLabelEdit(wxTreeEvent& event) {
    if (event.IsEditCancelled()) return;
    const omTreeItemHandle item = HandleOf(event.GetItem());
    if (!CheckLabel(item, event.GetLabel().utf8_string())) {
        event.Veto();
        return;
    }
    // The control sets the text after this event: sort the siblings then.
    omCheckTreeData* node = NodeOf(item);
    omCheckTreeData* parent = node ? node->Parent() : nullptr;
    if (!parent) return;
    if (pendingSort_) pendingSort_->Release();
    parent->AddRef();
    pendingSort_ = parent;
    CallAfter(&omCheckTreeCtrl::SortPending);
}

void omCheckTreeCtrl::SortPending() {
    omCheckTreeData* parent = pendingSort_;
    pendingSort_ = nullptr;
    if (!parent) return;
    if (parent->Handle()) SortChildren(parent->Handle());
    parent->Release();
}

void omCheckTreeCtrl::OnExpanded(wxTreeEvent& event) {
    if (event.GetItem().IsOk()) expandedOnce_.insert(event.GetItem().GetID());
    event.Skip();
}

void omCheckTreeCtrl::OnRightDown(wxMouseEvent& event) {
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    rightClicked_ = item.IsOk() ? item : GetRootItem();
    if (item.IsOk()) wxTreeCtrl::SelectItem(item);
    SetFocus();
    ShowContextMenu(rightClicked_, event.GetPosition());
}

void omCheckTreeCtrl::OnContextMenu(wxContextMenuEvent& event) {
    // From the keyboard: at the selected item.
    wxTreeItemId item = GetSelection();
    if (!item.IsOk()) item = GetRootItem();
    wxPoint point = ScreenToClient(event.GetPosition());
    if (event.GetPosition() == wxDefaultPosition) {
        wxRect rect;
        point = item != GetRootItem() && GetBoundingRect(item, rect, true) ? rect.GetBottomLeft()
                                                                           : wxPoint(0, 0);
    }
    ShowContextMenu(item, point);
}

void omCheckTreeCtrl::ShowContextMenu(const wxTreeItemId& item, const wxPoint& point) {
    rightClicked_ = item.IsOk() ? item : GetRootItem();
    omCheckTreeData* node = NodeOf(HandleOf(rightClicked_));
    if (!node) return;
    omCtxMenu& menu = omCtxMenu::Get();
    const bool titled = rightClicked_ != GetRootItem();
    const std::string title = titled ? ItemText(HandleOf(rightClicked_)) : std::string();
    if (!menu.BeginForTarget(this, 0, titled ? title.c_str() : nullptr)) return;
    menu.LoadCommandMenu(res::kMenuCheckTree);
    if (titled) menu.AppendSeparator();
    CtxMenuFiller filler;
    FillContextMenu(HandleOf(rightClicked_), filler);
    const wxPoint screen = ClientToScreen(point);
    menu.Track(screen.x, screen.y);
}

void omCheckTreeCtrl::OnCtxCommand(int commandId, intptr_t) {
    if (!rightClicked_.IsOk()) return;
    ContextCommand(HandleOf(rightClicked_), commandId);
    // The command may have removed the item.
    TellChanged(GetRootItem());
}
