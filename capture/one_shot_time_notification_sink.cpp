#include "capture/one_shot_time_notification_sink.h"

#include "platform/clock.h"

bool COneShotTimeNotificationSink::OnTick() {
    if (platform::UnixTimeSeconds() < DueTime()) return true;
    OnTickAction();
    return !IsOneShot();
}
