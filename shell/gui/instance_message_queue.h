#pragma once

#include <deque>
#include <functional>

#include "shell/gui/single_instance.h"

// The command lines of later starts. Those that arrive while start-up runs
// wait and are carried out in arrival order when start-up is done; one that
// arrives while another is being carried out (an error box it shows lets
// further messages in) joins the queue and is carried out after it, so none
// is dropped.
class InstanceMessageQueue {
  public:
    using Handler = std::function<void(const InstanceMessage&)>;

    explicit InstanceMessageQueue(Handler handler) : handler_(std::move(handler)) {}

    // Carries the message out at once when start-up is done, else queues it.
    void Deliver(InstanceMessage message);
    // Carries out every queued message, including those that arrive
    // meanwhile; from then on messages are carried out as they arrive.
    void FinishStartup();

  private:
    Handler handler_;
    std::deque<InstanceMessage> queued_;
    bool startupDone_ = false;
};
