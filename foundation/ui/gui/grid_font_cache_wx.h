#pragma once

#include <memory>
#include <string>

class wxFont;

// The font of a family of grids (packet lists, statistics) and the row height
// that goes with it. Fonts are made on the UI thread.
class CGridFontCache {
  public:
    CGridFontCache();
    ~CGridFontCache();
    CGridFontCache(const CGridFontCache&) = delete;
    CGridFontCache& operator=(const CGridFontCache&) = delete;

    // Makes the font (the system's GUI font when useSystemFont, else the face
    // at that point size). False when nothing changed or the font cannot be
    // made (the previous font is current again then).
    bool SetFont(const std::string& face, int points, bool useSystemFont);
    // Deletes the current and the previous font.
    void Release();

    const wxFont* GetFont() const { return current_.get(); }
    const std::string& GetFaceName() const { return face_; }
    int GetPointSize() const { return points_; }
    bool UsesSystemFont() const { return systemFont_; }
    int GetRowHeight() const { return rowHeight_; }

  private:
    std::string face_;
    int points_ = -1;
    std::unique_ptr<wxFont> current_;
    // Kept one change longer: grids may still paint with it until they take
    // the new font.
    std::unique_ptr<wxFont> previous_;
    bool systemFont_ = true;
    int rowHeight_ = 16;
};
