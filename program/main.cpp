// The program vexa: its application object, started by wx.

#include "shell/gui/vexa_app.h"

wxIMPLEMENT_APP(CVexaApp);
