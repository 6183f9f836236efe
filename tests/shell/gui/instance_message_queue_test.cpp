#include "shell/gui/instance_message_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

InstanceMessage Message(const std::string& file) { return {"/start", {file}}; }

std::vector<std::string> Files(const std::vector<InstanceMessage>& messages) {
    std::vector<std::string> files;
    for (const InstanceMessage& m : messages) files.push_back(m.params.front());
    return files;
}

// A hand-over carried out during start-up shows an error box; while it is
// up, another start hands its file over (and the box's event loop runs the
// queue again). All are carried out, in order.
TEST(InstanceMessageQueue, MessagesArrivingWhileQueuedOnesRunAreNotDropped) {
    std::vector<std::string> run;
    InstanceMessageQueue* self = nullptr;
    InstanceMessageQueue queue([&](const InstanceMessage& message) {
        run.push_back(message.params.front());
        if (message.params.front() == "a.kpz") {
            EXPECT_TRUE(self->Take(Message("c.kpz")));
            self->RunTaken();
        }
    });
    self = &queue;

    EXPECT_TRUE(queue.Take(Message("a.kpz")));
    EXPECT_TRUE(queue.Take(Message("b.kpz")));
    queue.RunTaken();
    EXPECT_TRUE(run.empty()) << "start-up is not done yet";
    queue.FinishStartup();
    EXPECT_EQ(run, (std::vector<std::string>{"a.kpz", "b.kpz", "c.kpz"}));

    EXPECT_TRUE(queue.Take(Message("d.kpz")));
    queue.RunTaken();
    EXPECT_EQ(run.back(), "d.kpz") << "carried out at once after start-up";
}

// Once the program has begun to end, nothing is taken, and what was taken
// but not yet carried out is handed back (to be named) instead of running
// over documents and templates that the end takes away. An end that is
// called off takes messages again.
TEST(InstanceMessageQueue, NothingIsTakenOrCarriedOutOnceTheEndHasBegun) {
    std::vector<std::string> run;
    InstanceMessageQueue queue([&](const InstanceMessage& m) { run.push_back(m.params.front()); });
    queue.FinishStartup();

    EXPECT_TRUE(queue.Take(Message("taken-before.kpz")));
    EXPECT_EQ(Files(queue.BeginEnding()), std::vector<std::string>{"taken-before.kpz"});
    EXPECT_FALSE(queue.Take(Message("during.kpz")));
    queue.RunTaken();
    EXPECT_TRUE(run.empty());
    EXPECT_TRUE(queue.BeginEnding().empty());

    queue.EndCalledOff();
    EXPECT_TRUE(queue.Take(Message("after.kpz")));
    queue.RunTaken();
    EXPECT_EQ(run, std::vector<std::string>{"after.kpz"});
}

}  // namespace
