#include "stats/reports/chart_page.h"

bool omQCPage::AddGraph(std::unique_ptr<omQCGraphWnd> graph) {
    if (!graph || graphs_.size() >= kMaxGraphs) return false;
    graphs_.push_back(std::move(graph));
    return true;
}

chart::Page omQCPage::BuildPage() const {
    chart::Page page(width_, height_, resolution_ > 0 ? resolution_ : 96);
    page.background = background_;
    for (const auto& graph : graphs_) {
        chart::Graph described;
        graph->DrawGraph(described, *this);
        page.graphs.push_back(std::move(described));
    }
    return page;
}

void omQCPage::Draw(cairo_t* cr) const { BuildPage().Draw(cr); }

bool omQCPage::SaveSvg(const std::filesystem::path& path) const {
    return BuildPage().SaveSvg(path);
}
