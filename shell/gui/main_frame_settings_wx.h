#pragma once

#include "shell/main_frame_state.h"

class wxTopLevelWindow;

// The main frame's placement between the stored form and the window.

// The window's normal (restored) rectangle and its show state.
tagWINDOWPLACEMENT TakeWindowPlacement(const wxTopLevelWindow& frame);
// Places the window at the plan's normal rectangle and gives it the plan's
// show state (a hidden plan only places it; start-up shows it).
void ApplyWindowPlacement(wxTopLevelWindow& frame, const CPlacementPlan& plan);
// "Always on top" of the frame.
bool IsTopmost(const wxTopLevelWindow& frame);
void SetTopmost(wxTopLevelWindow& frame, bool topmost);
