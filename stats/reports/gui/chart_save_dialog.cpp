#include "stats/reports/gui/chart_save_dialog.h"

#include <wx/filedlgcustomize.h>
#include <wx/msgdlg.h>

#include <charconv>

namespace {

bool ParseInRange(const std::string& text, int low, int high, uint16_t& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) return false;
    out = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool ApplyChartSaveFields(const ChartSaveFields& fields, int imageType,
                          omTimeStatDocSaveOptions::Fields& options) {
    if (imageType < 0 || imageType >= kTimeStatImageTypeCount) return false;
    omTimeStatDocSaveOptions::Fields next = options;
    next.imageType = static_cast<uint16_t>(imageType);
    if (imageType != kTimeStatVector) {
        if (!ParseInRange(fields.width, kTimeStatMinImageSide, kTimeStatMaxImageSide, next.width) ||
            !ParseInRange(fields.height, kTimeStatMinImageSide, kTimeStatMaxImageSide,
                          next.height) ||
            !ParseInRange(fields.resolution, kTimeStatMinResolution, kTimeStatMaxResolution,
                          next.resolution)) {
            return false;
        }
    }
    options = next;
    return true;
}

class CChartSaveDialog::Hook : public wxFileDialogCustomizeHook {
  public:
    explicit Hook(CChartSaveDialog& dialog) : dialog_(dialog) {}

    void AddCustomControls(wxFileDialogCustomize& customizer) override {
        const omTimeStatDocSaveOptions::Fields& o = dialog_.options_;
        width_ = customizer.AddTextCtrl("Width:");
        width_->SetValue(std::to_string(o.width));
        height_ = customizer.AddTextCtrl("Height:");
        height_->SetValue(std::to_string(o.height));
        resolution_ = customizer.AddTextCtrl("Resolution (dpi):");
        resolution_->SetValue(std::to_string(o.resolution));
    }

    void UpdateCustomControls() override {
        const bool sized = dialog_.GetCurrentlySelectedFilterIndex() != kTimeStatVector;
        for (wxFileDialogTextCtrl* field : {width_, height_, resolution_}) {
            if (field) field->Enable(sized);
        }
    }

    void TransferDataFromCustomControls() override {
        const ChartSaveFields fields{width_->GetValue().utf8_string(),
                                     height_->GetValue().utf8_string(),
                                     resolution_->GetValue().utf8_string()};
        dialog_.accepted_ =
            ApplyChartSaveFields(fields, dialog_.GetFilterIndex(), dialog_.options_);
    }

  private:
    CChartSaveDialog& dialog_;
    wxFileDialogTextCtrl* width_ = nullptr;
    wxFileDialogTextCtrl* height_ = nullptr;
    wxFileDialogTextCtrl* resolution_ = nullptr;
};

CChartSaveDialog::CChartSaveDialog(wxWindow* parent, const std::string& path,
                                   const omTimeStatDocSaveOptions::Fields& options)
    : CFileDialogResize(parent, "Save Chart", wxString(), wxString::FromUTF8(path),
                        kChartSaveFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
      options_(options),
      hook_(new Hook(*this)) {
    SetFilterIndex(options.ImageType());
    SetCustomizeHook(*hook_);
}

CChartSaveDialog::~CChartSaveDialog() { delete hook_; }

bool RunChartSaveDialog(wxWindow* parent, const std::string& proposed,
                        omTimeStatDocSaveOptions::Fields& options, std::string& path) {
    for (;;) {
        CChartSaveDialog dialog(parent, proposed, options);
        if (dialog.ShowModal() != wxID_OK) return false;
        if (!dialog.FieldsAccepted()) {
            wxMessageBox(
                "Width and height must be numbers from 100 to 4000, the resolution "
                "a number from 50 to 1200 dpi.",
                "Save Chart", wxOK | wxICON_EXCLAMATION, parent);
            continue;
        }
        options = dialog.GetOptions();
        path = dialog.GetPath().utf8_string();
        return true;
    }
}
