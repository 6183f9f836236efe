#pragma once

#include "capture/gui/capture_doc_base.h"

// The web logger: a capture document that collects without using what it
// collects. Its sink gets no owner and no packet callback, so collecting
// only keeps the sink subscribed; it writes no file and stores no setting.
class CWebLogDoc : public vexaBaseDoc<wxDocument> {
  public:
    // Stops collecting and closes the sink before the framework's close.
    bool OnCloseDocument() override;

  private:
    wxDECLARE_DYNAMIC_CLASS(CWebLogDoc);
};
