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

// The save dialog of a chart: a file dialog with an overwrite prompt, the
// image types as its filter, and fields for width, height and resolution,
// disabled while the vector type is chosen.
class CChartSaveDialog : public CFileDialogResize {
  public:
    CChartSaveDialog(wxWindow* parent, const std::string& path,
                     const omTimeStatDocSaveOptions::Fields& options);
    ~CChartSaveDialog() override;

    // After OK: the options with the chosen type and the fields' values.
    const omTimeStatDocSaveOptions::Fields& GetOptions() const { return options_; }
    bool FieldsAccepted() const { return accepted_; }

  private:
    class Hook;
    omTimeStatDocSaveOptions::Fields options_;
    bool accepted_ = true;
    Hook* hook_;
};

// Shows the dialog; on OK `options` and `path` take the choice (a missing
// extension is added) and true is returned.
bool RunChartSaveDialog(wxWindow* parent, const std::string& proposed,
                        omTimeStatDocSaveOptions::Fields& options, std::string& path);
