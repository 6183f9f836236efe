/*
 * Turns the save dialog's choices into the options and path a chart is written with, and the
 * filter index doubles as the image type. When the dialog is shown, the hook fills its width,
 * height and resolution fields from the dialog's fields_, and it copies them back on transfer.
 * Choosing another filter re-extends the typed name. On OK, PathToWrite takes the file's type from
 * the typed extension. RunChartSaveDialog then parses the fields through ApplyChartSaveFields and
 * reopens the dialog with a message while they are refused.
 */
#include "stats/reports/gui/chart_save_dialog.h"

#include <wx/filedlgcustomize.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <charconv>

#include "foundation/ui/gui/file_name_text.h"

namespace {

// from_chars must consume the whole text, so "12px", " 12" or an empty string are refused, and a
// value too large for int reports an error code. With the range 100 to 4000, "4000" passes and
// "4001" fails.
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
    // Edits go into a copy, so a refusal partway, such as a bad height after the width parsed,
    // leaves options untouched.
    omTimeStatDocSaveOptions::Fields next = options;
    next.imageType = static_cast<uint16_t>(imageType);
    // For the vector type, width, height and resolution keep their old values and only the image
    // type changes.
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

namespace {

// The extension of an image type, without its dot.
std::string ExtensionOf(int imageType) {
    return CFileDialogResize::ExtensionForFilter(kChartSaveFilter, imageType).utf8_string();
}

// The image type whose extension `path` ends in, preferring `preferred`;
// -1 for none.
int TypeOfExtension(const std::string& path, int preferred) {
    const wxFileName name(FileNameToWx(path));
    if (!name.HasExt()) return -1;
    const std::string extension = name.GetExt().Lower().utf8_string();
    // Two filter entries share ".png" and two share ".bmp", so the preferred type wins a tie.
    // Otherwise the loop returns the first type with that extension; for "a.png" with the BMP 24
    // bit type preferred, that is the PNG 8 bit type.
    if (preferred >= 0 && ExtensionOf(preferred) == extension) return preferred;
    for (int type = 0; type < kTimeStatImageTypeCount; ++type) {
        if (ExtensionOf(type) == extension) return type;
    }
    return -1;
}

}  // namespace

ChartSaveTarget ChartSaveTargetFor(const std::string& path, int chosenType) {
    const int typed = TypeOfExtension(path, chosenType);
    if (typed >= 0) return {path, typed};
    // No recognised extension, so the chosen type's extension is appended: "report" with SVG
    // chosen becomes "report.svg", and "report.txt" becomes "report.txt.svg".
    return {path + "." + ExtensionOf(chosenType), chosenType};
}

std::string ChartNameForType(const std::string& name, int imageType) {
    std::string stem = name;
    // Only a recognised extension is cut at the last dot; "q1.data" keeps it and gets the new
    // extension appended.
    if (TypeOfExtension(name, -1) >= 0) stem.erase(stem.rfind('.'));
    return stem + "." + ExtensionOf(imageType);
}

class CChartSaveDialog::Hook : public wxFileDialogCustomizeHook {
  public:
    explicit Hook(CChartSaveDialog& dialog) : dialog_(dialog) {}

    void AddCustomControls(wxFileDialogCustomize& customizer) override {
        const ChartSaveFields& shown = dialog_.fields_;
        width_ = customizer.AddTextCtrl("Width:");
        width_->SetValue(wxString::FromUTF8(shown.width));
        height_ = customizer.AddTextCtrl("Height:");
        height_->SetValue(wxString::FromUTF8(shown.height));
        resolution_ = customizer.AddTextCtrl("Resolution (dpi):");
        resolution_->SetValue(wxString::FromUTF8(shown.resolution));
    }

    void UpdateCustomControls() override { ShowType(dialog_.GetFilterIndex()); }

    // The fields size a raster image only; the typed name takes the type's
    // extension when the user chooses another type.
    void ShowType(int type) {
        for (wxFileDialogTextCtrl* field : {width_, height_, resolution_}) {
            if (field) field->Enable(type != kTimeStatVector);
        }
        // The fields are enabled or disabled on every update, but the name is rewritten only when
        // the type really changes, so later updates leave the user's edits to the name alone.
        if (type < 0 || type >= kTimeStatImageTypeCount || type == shownType_) return;
        shownType_ = type;
        const std::string typed = FileNameBytes(dialog_.GetTypedName());
        // An empty typed name stays empty rather than becoming a bare extension.
        if (!typed.empty()) dialog_.SetFilename(FileNameToWx(ChartNameForType(typed, type)));
    }

    void TransferDataFromCustomControls() override {
        dialog_.fields_ = {width_->GetValue().utf8_string(), height_->GetValue().utf8_string(),
                           resolution_->GetValue().utf8_string()};
    }

  private:
    CChartSaveDialog& dialog_;
    // Read from dialog_.imageType_, which is declared before hook_ and so is already set when the
    // dialog's constructor creates the hook. An update showing the initial type therefore leaves
    // the proposed name as it is.
    int shownType_ = dialog_.imageType_;
    wxFileDialogTextCtrl* width_ = nullptr;
    wxFileDialogTextCtrl* height_ = nullptr;
    wxFileDialogTextCtrl* resolution_ = nullptr;
};

CChartSaveDialog::CChartSaveDialog(wxWindow* parent, const std::string& path,
                                   const omTimeStatDocSaveOptions::Fields& options)
    // The proposed name carries the extension of the type chosen first.
    : CFileDialogResize(
          parent, "Save Chart", wxString(),
          path.empty() ? wxString() : FileNameToWx(ChartNameForType(path, options.ImageType())),
          kChartSaveFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
      imageType_(options.ImageType()),
      fields_{std::to_string(options.width), std::to_string(options.height),
              std::to_string(options.resolution)},
      hook_(new Hook(*this)) {
    // The filter index is the image type, so this preselects the options' type.
    SetFilterIndex(imageType_);
    SetCustomizeHook(*hook_);
}

// The dialog owns the hook it allocated, and it is deleted here with the dialog.
CChartSaveDialog::~CChartSaveDialog() { delete hook_; }

void CChartSaveDialog::OnFilterChosen(int index) { hook_->ShowType(index); }

wxString CChartSaveDialog::PathToWrite(const wxString& typed) {
    const ChartSaveTarget target = ChartSaveTargetFor(FileNameBytes(typed), GetFilterIndex());
    // The type comes from the resolved target, so a name typed as ".bmp" under a PNG filter is
    // written as BMP, and GetImageType reports that type.
    imageType_ = target.imageType;
    return FileNameToWx(target.path);
}

bool RunChartSaveDialog(wxWindow* parent, const std::string& proposed,
                        omTimeStatDocSaveOptions::Fields& options, std::string& path) {
    for (;;) {
        // A new dialog is built on each pass from the current options. Because a refused apply
        // leaves options unchanged, the fields show the previous values again, not the refused
        // text.
        CChartSaveDialog dialog(parent, proposed, options);
        if (dialog.ShowModal() != wxID_OK) return false;
        if (!ApplyChartSaveFields(dialog.GetFields(), dialog.GetImageType(), options)) {
            // These ranges are the kTimeStat limits that ApplyChartSaveFields checks, as the
            // header states them.
            wxMessageBox(
                "Width and height must be numbers from 100 to 4000, the resolution "
                "a number from 50 to 1200 dpi.",
                "Save Chart", wxOK | wxICON_EXCLAMATION, parent);
            continue;
        }
        path = FileNameBytes(dialog.GetPath());
        return true;
    }
}
