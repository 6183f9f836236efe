#include "shell/gui/instance_message_queue.h"

#include <utility>

void InstanceMessageQueue::Deliver(InstanceMessage message) {
    if (startupDone_) {
        handler_(message);
        return;
    }
    queued_.push_back(std::move(message));
}

void InstanceMessageQueue::FinishStartup() {
    while (!queued_.empty()) {
        const InstanceMessage message = std::move(queued_.front());
        queued_.pop_front();
        handler_(message);
    }
    startupDone_ = true;
}
