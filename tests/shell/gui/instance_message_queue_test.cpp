#include "shell/gui/instance_message_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

InstanceMessage Message(const std::string& file) { return {"/start", {file}}; }

// A hand-over carried out during start-up shows an error box; while it is
// up, another start hands its file over. Both are carried out, in order.
TEST(InstanceMessageQueue, MessagesArrivingWhileQueuedOnesRunAreNotDropped) {
    std::vector<std::string> run;
    InstanceMessageQueue* self = nullptr;
    InstanceMessageQueue queue([&](const InstanceMessage& message) {
        run.push_back(message.params.front());
        // The error box of the first lets the third start's message in.
        if (message.params.front() == "a.kpz") self->Deliver(Message("c.kpz"));
    });
    self = &queue;

    queue.Deliver(Message("a.kpz"));
    queue.Deliver(Message("b.kpz"));
    EXPECT_TRUE(run.empty()) << "start-up is not done yet";
    queue.FinishStartup();
    EXPECT_EQ(run, (std::vector<std::string>{"a.kpz", "b.kpz", "c.kpz"}));

    queue.Deliver(Message("d.kpz"));
    EXPECT_EQ(run.back(), "d.kpz") << "carried out at once after start-up";
}

}  // namespace
