#pragma once

class wxWindow;

// Gives a frame the icon of an image resource; a window that is no frame, or
// an icon that is not among the resources, leaves it as it is.
void SetFrameIcon(wxWindow* frame, int iconId);
