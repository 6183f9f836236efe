#pragma once

#include "packetlist/gui/packet_list_column_settings_base.h"

class omDir;

// The "plcols" page: the columns of a packet list, chosen from the column
// kinds the page offers. Saving it also makes the chosen columns what new
// packet-list windows start with.
class CDlgPListColSettings : public CDlgColumnSettingsBase {
  public:
    static constexpr int kTemplateId = 243;

    CDlgPListColSettings() : CDlgColumnSettingsBase(kTemplateId) {}

    std::string GetKey() const override { return "plcols"; }
    std::string GetTitle() const override;
    std::string GetDescription() const override;
    bool SupportsApply() const override { return true; }

    // OK with no column chosen shows a message and keeps the dialog open.
    bool Validate(bool ok) override;
    bool ApplyChanges() override;
    void LoadFromDir(const omDir& dir, int flags) override;
    // Writes the chosen columns into the directory's "cols" list and the
    // settings tree root's "plcols" list; nothing without a chosen column.
    void SaveToDir(omDir& dir, int flags) override;
    void ResetSettings() override;

    // The settings tree whose "plcols" list new windows start with; the
    // application's when none is set.
    void SetSettingsRoot(omDir* root) { root_ = root; }

  protected:
    CColumnSettingsGrid::Row RowForItem(long item) const override;
    void OnInitPage() override;

  private:
    omDir* SettingsRoot() const;

    omDir* root_ = nullptr;
};
