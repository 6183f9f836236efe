#pragma once

#include <string>

#include "foundation/ui/gui/file_dialog_resize_dlg.h"
#include "stats/reports/time_stat_info.h"

class wxWindow;

// The file types a chart is saved as, in image type order (the filter index
// is the image type).
inline constexpr const char* kChartSaveFilter =
    "PNG 8 bit (*.png)|*.png|PNG 24 bit (*.png)|*.png|BMP 1-8 bit (*.bmp)|*.bmp|"
    "BMP 24 bit (*.bmp)|*.bmp|SVG Vector Image (*.svg)|*.svg";

// What the width, height and resolution fields hold, as entered: numbers
// outside their ranges (100 to 4000 pixels, 50 to 1200 dpi) or text that is
// no number are refused.
struct ChartSaveFields {
    std::string width;
    std::string height;
    std::string resolution;
};
// Takes the fields into the options; false (options unchanged) when one is
// refused. The vector type uses none of them.
bool ApplyChartSaveFields(const ChartSaveFields& fields, int imageType,
                          omTimeStatDocSaveOptions::Fields& options);

// The file a chart is written to and the image type written into it.
struct ChartSaveTarget {
    std::string path;
    int imageType;
};
// A name that ends in an image type's extension (".png", ".bmp", ".svg", in
// any case) is written as that type: the chosen one when it has that
// extension, else the first type that has it. Any other name is written as
// the chosen type, its extension added.
ChartSaveTarget ChartSaveTargetFor(const std::string& path, int chosenType);
// The name `name` with the extension of `imageType` in place of an image
// type's extension it ends in (added when it ends in none).
std::string ChartNameForType(const std::string& name, int imageType);

// The save dialog of a chart: a file dialog with an overwrite prompt, the
// image types as its filter, and fields for width, height and resolution,
// disabled while the vector type is chosen. The proposed name carries the
// chosen type's extension and follows the type the user chooses.
class CChartSaveDialog : public CFileDialogResize {
  public:
    CChartSaveDialog(wxWindow* parent, const std::string& path,
                     const omTimeStatDocSaveOptions::Fields& options);
    ~CChartSaveDialog() override;

    // After OK: the image type the file is written as, and the fields as
    // entered.
    int GetImageType() const { return imageType_; }
    const ChartSaveFields& GetFields() const { return fields_; }

  protected:
    wxString PathToWrite(const wxString& typed) override;
    void OnFilterChosen(int index) override;

  private:
    class Hook;
    int imageType_;
    ChartSaveFields fields_;
    Hook* hook_;
};

// Shows the dialog; on OK `options` and `path` take the choice (see
// ChartSaveTargetFor) and true is returned.
bool RunChartSaveDialog(wxWindow* parent, const std::string& proposed,
                        omTimeStatDocSaveOptions::Fields& options, std::string& path);
