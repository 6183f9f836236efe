#pragma once

#include <functional>

class wxGrid;
class wxMouseEvent;

// Lets the user drag the right edge of a grid's side heading (its row labels)
// to make it wider or narrower, as the edges of column headings are dragged.
// `onSized` hears the width the user left it at.
class SideHeadingSizer {
  public:
    SideHeadingSizer(wxGrid& grid, int minimumWidth, std::function<void(int)> onSized);
    SideHeadingSizer(const SideHeadingSizer&) = delete;
    SideHeadingSizer& operator=(const SideHeadingSizer&) = delete;

    // Moves the edge as a drag to `x` (in the side heading) would.
    void DragTo(int x);

  private:
    bool OnEdge(int x) const;
    void OnMouse(wxMouseEvent& event);

    wxGrid& grid_;
    int minimumWidth_;
    std::function<void(int)> onSized_;
    bool dragging_ = false;
};
