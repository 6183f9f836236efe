#pragma once

#include "capture/notification_sink_base.h"

// A sink of a tick source. OnTick runs on the tick thread under the hub lock at
// every tick; it returns true to stay subscribed and false to be removed after
// the walk. A sink never unsubscribes itself from inside OnTick.
class CTickNotificationSinkBase : public CNotificationSinkBase {
  public:
    ~CTickNotificationSinkBase() override = default;

    virtual bool OnTick() = 0;
    // The sink's work.
    virtual void OnTickAction() = 0;
};
