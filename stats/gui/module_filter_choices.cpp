/*
 * Makes the three display-filter choice lists on a page and copies selections between them and a
 * CStatModuleDisplayFilter. Create has to run before ReadInto or Show have anything to copy.
 * Forget clears the stored list pointers, after which both methods skip every list.
 */
#include "stats/gui/module_filter_choices.h"

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

namespace {

// The loops rely on the List values running from 0 to kListCount-1 in the same order as the ids
// array.
CStatModuleDisplayFilter::List ListAt(int index) {
    return static_cast<CStatModuleDisplayFilter::List>(index);
}

}  // namespace

void CModuleFilterChoices::Create(wxPanel& panel, wxFlexGridSizer& grid,
                                  std::function<void()> changed) {
    // The ids are in list order: protocol, address, group.
    const int ids[] = {kProtocolId, kAddressId, kGroupId};
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        wxArrayString items;
        for (const std::string& item : CStatModuleDisplayFilter::Items(ListAt(list))) {
            items.Add(wxString::FromUTF8(item));
        }
        wxChoice* choice = new wxChoice(&panel, ids[list], wxDefaultPosition, wxDefaultSize, items);
        choice->SetSelection(0);
        // The long item texts must not widen the page past the dialog.
        choice->SetMinSize(wxSize(40, -1));
        // Each list keeps its own copy of the callback.
        choice->Bind(wxEVT_CHOICE, [changed](wxCommandEvent&) { changed(); });
        choices_[list] = choice;
    }
    grid.Add(new wxStaticText(&panel, wxID_ANY, "Module Filter:"), 0, wxALIGN_CENTER_VERTICAL);
    grid.Add(choices_[CStatModuleDisplayFilter::kProtocol], 1, wxEXPAND);
    grid.Add(new wxStaticText(&panel, wxID_ANY, "Addresses:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    // The address and group lists share one row, each taking half its width with a 4-pixel gap.
    // Together with the protocol row, this adds four cells, or two rows, to the two-column grid.
    addressRow->Add(choices_[CStatModuleDisplayFilter::kAddress], 1, wxRIGHT, 4);
    addressRow->Add(choices_[CStatModuleDisplayFilter::kGroup], 1);
    grid.Add(addressRow, 1, wxEXPAND);
}

void CModuleFilterChoices::Forget() {
    std::fill(std::begin(choices_), std::end(choices_), nullptr);
}

void CModuleFilterChoices::ReadInto(CStatModuleDisplayFilter& filter) const {
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        // Lists that were never made or were forgotten are skipped and leave the filter's
        // selection unchanged.
        if (choices_[list]) filter.Select(ListAt(list), choices_[list]->GetSelection());
    }
}

void CModuleFilterChoices::Show(const CStatModuleDisplayFilter& filter) {
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        if (choices_[list]) choices_[list]->SetSelection(filter.Selection(ListAt(list)));
    }
}
