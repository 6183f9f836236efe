#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/chart/chart_kit.h"

class omQCPage;

// One graph of a chart page. Its draw hook describes the graph (plot area,
// axes, plot, texts, legend) for the chart kit each time the page is drawn.
class omQCGraphWnd {
  public:
    virtual ~omQCGraphWnd() = default;
    // Fills `graph` (given empty) for the page it is drawn on.
    virtual void DrawGraph(chart::Graph& graph, const omQCPage& page) = 0;
};

// A chart page: its size in pixels, its resolution (fonts are sized for it),
// a background colour and its graphs, drawn in order. A page can be drawn
// without being shown: on an image (omChart::Render), into an SVG file, or by
// the on-screen page view.
class omQCPage {
  public:
    static constexpr int kMaxGraphs = 16;

    omQCPage(int width, int height, int resolution = 96)
        : width_(width), height_(height), resolution_(resolution) {}
    virtual ~omQCPage() = default;
    omQCPage(const omQCPage&) = delete;
    omQCPage& operator=(const omQCPage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Resolution() const { return resolution_; }
    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetBackground(chart::Colour colour) { background_ = colour; }

    // Takes the graph; false (the graph freed) when the page holds 16 already.
    bool AddGraph(std::unique_ptr<omQCGraphWnd> graph);

    // The page as the chart kit draws it: size, resolution, background and
    // each graph as its draw hook describes it.
    chart::Page BuildPage() const;
    // Draws the page on a context whose origin is the page's top left corner.
    void Draw(cairo_t* cr) const;
    // Writes the page as an SVG file (the vector form of a chart), through a
    // temporary file renamed into place; false when it cannot be written.
    bool SaveSvg(const std::filesystem::path& path) const;

  private:
    int width_;
    int height_;
    int resolution_;
    chart::Colour background_ = 0xFFFFFF;
    std::vector<std::unique_ptr<omQCGraphWnd>> graphs_;
};
