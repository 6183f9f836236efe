#include "shell/gui/instance_message_queue.h"

#include <utility>

bool InstanceMessageQueue::Take(std::shared_ptr<PendingHandOver> handOver) {
    {
        std::lock_guard lock(mutex_);
        if (!ending_) {
            taken_.push_back(std::move(handOver));
            return true;
        }
    }
    handOver->Refuse(InstanceAnswer::kEnding);
    return false;
}

void InstanceMessageQueue::RunTaken() {
    // A message carried out below may let another RunTaken in (a modal box
    // runs the event loop): that one leaves the rest to this loop.
    if (!startupDone_ || running_) return;
    running_ = true;
    for (;;) {
        std::shared_ptr<PendingHandOver> next;
        {
            std::lock_guard lock(mutex_);
            if (ending_ || taken_.empty()) break;
            next = std::move(taken_.front());
            taken_.pop_front();
        }
        // Not carried out when its start was answered otherwise meanwhile
        // (busy), or no longer waits. The claim waits for the start, so it
        // is made without the lock that the listener and the end take.
        if (!next->Claim()) continue;
        bool ending;
        {
            std::lock_guard lock(mutex_);
            ending = ending_;
        }
        if (ending) {
            // The end began while the start confirmed: nothing is carried out.
            next->Withdraw();
            break;
        }
        next->Finish(handler_(next->Message()));
    }
    running_ = false;
}

void InstanceMessageQueue::FinishStartup() {
    startupDone_ = true;
    RunTaken();
}

void InstanceMessageQueue::BeginEnding() {
    std::deque<std::shared_ptr<PendingHandOver>> refused;
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        refused.swap(taken_);
    }
    for (const auto& handOver : refused) handOver->Refuse(InstanceAnswer::kEnding);
}

void InstanceMessageQueue::EndForGood() {
    {
        std::lock_guard lock(mutex_);
        endingForGood_ = true;
    }
    BeginEnding();
}

void InstanceMessageQueue::EndCalledOff() {
    std::lock_guard lock(mutex_);
    if (!endingForGood_) ending_ = false;
}
