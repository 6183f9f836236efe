/*
 * Adapts the settings manager to the page list interface that a packet sink fills, so the sink can
 * make its pages visible without depending on the manager itself.
 */
#include "capture/gui/sink_settings_pages.h"

#include "capture/packet_sink.h"
#include "capture/settings_page_list.h"
#include "foundation/ui/settings_manager.h"

namespace {

class ManagerPageList final : public IF_SettingsPageList {
  public:
    explicit ManagerPageList(omSettingsManager& manager) : manager_(manager) {}
    void AddVisiblePage(std::string_view key, bool start) override {
        manager_.AddVisiblePage(key, start);
    }

  private:
    omSettingsManager& manager_;
};

}  // namespace

void AddSinkSettingsPages(CPacketSink& sink, omSettingsManager& manager) {
    // The list lives only for this call, so its reference to the manager cannot outlast the
    // manager.
    ManagerPageList pages(manager);
    sink.AddSettingsPages(pages);
}
