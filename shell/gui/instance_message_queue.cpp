#include "shell/gui/instance_message_queue.h"

#include <utility>

bool InstanceMessageQueue::Take(InstanceMessage message) {
    std::lock_guard lock(mutex_);
    if (ending_) return false;
    taken_.push_back(std::move(message));
    return true;
}

void InstanceMessageQueue::RunTaken() {
    // A message carried out below may let another RunTaken in (a modal box
    // runs the event loop): that one leaves the rest to this loop.
    if (!startupDone_ || running_) return;
    running_ = true;
    for (;;) {
        InstanceMessage message;
        {
            std::lock_guard lock(mutex_);
            if (ending_ || taken_.empty()) break;
            message = std::move(taken_.front());
            taken_.pop_front();
        }
        handler_(message);
    }
    running_ = false;
}

void InstanceMessageQueue::FinishStartup() {
    startupDone_ = true;
    RunTaken();
}

std::vector<InstanceMessage> InstanceMessageQueue::BeginEnding() {
    std::lock_guard lock(mutex_);
    ending_ = true;
    std::vector<InstanceMessage> dropped(std::make_move_iterator(taken_.begin()),
                                         std::make_move_iterator(taken_.end()));
    taken_.clear();
    return dropped;
}

void InstanceMessageQueue::EndCalledOff() {
    std::lock_guard lock(mutex_);
    ending_ = false;
}
