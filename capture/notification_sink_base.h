#pragma once

class CNotificationSourceBase;

// Base of every sink: anything a notification source can call.
class CNotificationSinkBase {
  public:
    virtual ~CNotificationSinkBase() = default;

    // `source`, to which this sink is subscribed, is being destroyed (hub lock held).
    virtual void OnSourceDestroyed(CNotificationSourceBase* source) {}
};
