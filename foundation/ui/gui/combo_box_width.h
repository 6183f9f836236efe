#pragma once

class wxComboBox;

// Gives a drop-down list the width that shows its longest item whole, so
// that a page laid out around it asks for that room.
void FitComboBoxToItems(wxComboBox& box);
