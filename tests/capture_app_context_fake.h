#pragma once

// What the test applications of the capture windows and of the capture
// documents answer alike for the application interface of capture windows:
// real filter bits and time, the program's automatic-start default, and a
// settings dialog that a test runs itself.

#include <wx/defs.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/gui/capture_app_context.h"
#include "foundation/values/time_reference.h"

class CaptureAppContextFake : public CCaptureAppContext {
  public:
    CFilterBitRegistry& GetFilterBitRegistry() override { return registry; }
    const CTimeReference& GetTimeReference() const override { return time; }
    omSettingsManager* GetSettingsManager(uint32_t filterBit) override {
        settingsBits.push_back(filterBit);
        return settingsManager;
    }
    int RunSettingsDialog(omSettingsManager& manager, wxWindow*) override {
        return runSettings ? runSettings(manager) : wxID_CANCEL;
    }
    bool IsAutoStart() const override { return autoStart; }

    CFilterBitRegistry registry;
    CTimeReference time;
    bool autoStart = true;  // the program's default
    // The settings dialog: none unless a test gives a manager; the run is the
    // test's (it answers wxID_OK or wxID_CANCEL). The bits it was asked for.
    omSettingsManager* settingsManager = nullptr;
    std::function<int(omSettingsManager&)> runSettings;
    std::vector<uint32_t> settingsBits;
};
