#pragma once

#include "capture/packet_source_base.h"

// Tells the user that a packet source reached `condition` (went down, came
// back up, was removed), naming the documents that collect from it; nothing
// when none does. Through the application's capture problem report: a
// message box, or standard error in an unattended run. UI thread.
void TellSourceCondition(const CPacketSourceBase& source, SourceCondition condition);

// Tells every capture document that a packet source stopped for good (see
// IF_CaptureDocument::OnSourceLost). UI thread.
void TellSourceLost();
