#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

// "File Properties" (dialog 209): the three notes of a packet list, edited
// in place; on OK the caller takes the edited texts.
class CDlgFileProperties : public wxDialog {
  public:
    static constexpr int kComputerNameId = 1073;
    static constexpr int kDateId = 1074;
    static constexpr int kCommentId = 1075;

    CDlgFileProperties(wxWindow* parent, const std::string& computerName, const std::string& date,
                       const std::string& comment);

    std::string ComputerName() const;
    std::string Date() const;
    std::string Comment() const;

  private:
    wxTextCtrl* computerName_;
    wxTextCtrl* date_;
    wxTextCtrl* comment_;
};
