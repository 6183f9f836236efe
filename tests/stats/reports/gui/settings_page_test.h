#pragma once

// The fixture of the report and collection settings page tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_handle.h"
#include "tests/stats/reports/gui/reports_test_app.h"

// The page in a modeless settings dialog over empty settings; the messages
// it raises are kept. What Apply stores for the next document leaves the
// application's settings at the end.
template <class Page>
class SettingsPageTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager_.RegisterPage(page_));
        ASSERT_TRUE(manager_.AddVisiblePage(Page::kKey, true));
        manager_.SetInputTree(omDir());
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }
    void TearDown() override {
        if (manager_.IsInitialised()) dialog_->OnCancel();
        PumpEvents();
        if (omDir* tree = TestApp().GetSettingsTree()) tree->RemoveSubDir(Page::kKey);
    }

    Page page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
};
