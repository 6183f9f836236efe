#pragma once

#include "capture/tick_notification_sink_base.h"

// A sink that works on every tick and stays subscribed.
class CSingleTickNotificationSink : public CTickNotificationSinkBase {
  public:
    bool OnTick() override {
        OnTickAction();
        return true;
    }
};
