#include "shell/gui/instance_message_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A later start whose command line names `file`, connected to the running
// program's end of the connection: one that waits confirms its command line
// when claimed, one that stopped waiting (its limit, a signal) has closed
// its end. The answer it got after the claim, if any.
class Start {
  public:
    explicit Start(const std::string& file, bool waits = true) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        fd_ = fds[1];
        handOver_ =
            std::make_shared<PendingHandOver>(fds[0], InstanceMessage{"/start", {file}}, kHolder);
        if (!waits) {
            close(fd_);
            fd_ = -1;
            return;
        }
        // Sent ahead: the claim finds it at once, on the thread that claims.
        const std::string_view confirmation = SingleInstance::Confirmation();
        EXPECT_EQ(send(fd_, confirmation.data(), confirmation.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(confirmation.size()));
    }
    ~Start() {
        if (fd_ >= 0) close(fd_);
    }
    std::shared_ptr<PendingHandOver> HandOver() const { return handOver_; }
    std::optional<InstanceAnswer> Answer() {
        char buffer[256];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) answer_.append(buffer, static_cast<size_t>(n));
        const std::string claim = SingleInstance::EncodeAnswer(kHolder, InstanceAnswer::kClaimed);
        const bool claimed = answer_.starts_with(claim);
        InstanceHolder holder;
        InstanceAnswer kind;
        if (!SingleInstance::DecodeAnswer(claimed ? answer_.substr(claim.size()) : answer_, holder,
                                          &kind)) {
            return std::nullopt;
        }
        return kind;
    }

  private:
    static inline const InstanceHolder kHolder{4242, ":1"};
    int fd_ = -1;
    std::string answer_;
    std::shared_ptr<PendingHandOver> handOver_;
};

// A hand-over carried out during start-up shows an error box; while it is
// up, another start hands its file over (and the box's event loop runs the
// queue again). All are carried out, in order, and each start is told taken
// only once its turn has come.
TEST(InstanceMessageQueue, MessagesArrivingWhileQueuedOnesRunAreNotDropped) {
    std::vector<std::string> run;
    InstanceMessageQueue* self = nullptr;
    Start a("a.kpz"), b("b.kpz"), c("c.kpz"), d("d.kpz");
    InstanceMessageQueue queue([&](const InstanceMessage& message) {
        run.push_back(message.params.front());
        if (message.params.front() == "a.kpz") {
            EXPECT_TRUE(self->Take(c.HandOver()));
            self->RunTaken();
            EXPECT_EQ(c.Answer(), std::nullopt) << "its turn comes after b";
        }
        return std::string();
    });
    self = &queue;

    EXPECT_TRUE(queue.Take(a.HandOver()));
    EXPECT_TRUE(queue.Take(b.HandOver()));
    queue.RunTaken();
    EXPECT_TRUE(run.empty()) << "start-up is not done yet";
    EXPECT_EQ(a.Answer(), std::nullopt);
    queue.FinishStartup();
    EXPECT_EQ(run, (std::vector<std::string>{"a.kpz", "b.kpz", "c.kpz"}));
    for (Start* start : {&a, &b, &c}) EXPECT_EQ(start->Answer(), InstanceAnswer::kTaken);

    EXPECT_TRUE(queue.Take(d.HandOver()));
    queue.RunTaken();
    EXPECT_EQ(run.back(), "d.kpz") << "carried out at once after start-up";
    EXPECT_EQ(d.Answer(), InstanceAnswer::kTaken);
}

// Once the program has begun to end, nothing is taken or carried out: every
// start that waits, and every later one, is answered that the program ends
// (it then waits for the end and runs on its own). A start already answered
// busy is not carried out. An end that is called off takes starts again.
TEST(InstanceMessageQueue, StartsWaitingWhenTheEndBeginsAreToldItEndsAndNothingRuns) {
    std::vector<std::string> run;
    InstanceMessageQueue queue([&](const InstanceMessage& m) {
        run.push_back(m.params.front());
        return std::string();
    });
    queue.FinishStartup();

    Start before("taken-before.kpz"), during("during.kpz"), after("after.kpz"), late("late.kpz");
    EXPECT_TRUE(queue.Take(before.HandOver()));
    queue.BeginEnding();
    EXPECT_EQ(before.Answer(), InstanceAnswer::kEnding);
    EXPECT_FALSE(queue.Take(during.HandOver()));
    EXPECT_EQ(during.Answer(), InstanceAnswer::kEnding);
    queue.RunTaken();
    EXPECT_TRUE(run.empty());

    queue.EndCalledOff();
    EXPECT_TRUE(queue.Take(late.HandOver()));
    late.HandOver()->Refuse(InstanceAnswer::kBusy);
    EXPECT_TRUE(queue.Take(after.HandOver()));
    queue.RunTaken();
    EXPECT_EQ(run, std::vector<std::string>{"after.kpz"});
    EXPECT_EQ(late.Answer(), InstanceAnswer::kBusy);
    EXPECT_EQ(after.Answer(), InstanceAnswer::kTaken);
}

// A start that stopped waiting before its turn came (its limit ran out, a
// signal ended it) is never carried out; the starts after it are.
TEST(InstanceMessageQueue, AStartThatNoLongerWaitsIsNotCarriedOut) {
    std::vector<std::string> run;
    InstanceMessageQueue queue([&](const InstanceMessage& m) {
        run.push_back(m.params.front());
        return std::string();
    });
    Start gone("gone.kpz", false), waiting("waiting.kpz");
    EXPECT_TRUE(queue.Take(gone.HandOver()));
    EXPECT_TRUE(queue.Take(waiting.HandOver()));
    queue.FinishStartup();
    EXPECT_EQ(run, std::vector<std::string>{"waiting.kpz"});
    EXPECT_EQ(waiting.Answer(), InstanceAnswer::kTaken);
}

// A command line is answered once it was carried out, with what did not
// open. An end for good (a signal's) is not undone by a save question
// cancelled meanwhile: later starts are still told the program ends.
TEST(InstanceMessageQueue, StartsHearWhatOpenedAndASignalsEndIsNotCalledOff) {
    std::vector<std::string> run;
    InstanceMessageQueue queue([&](const InstanceMessage& m) {
        run.push_back(m.params.front());
        return m.params.front() == "full.kpz" ? std::string("32 packet lists are open")
                                              : std::string();
    });
    queue.FinishStartup();
    Start full("full.kpz"), opened("opened.kpz"), late("late.kpz");
    EXPECT_TRUE(queue.Take(full.HandOver()));
    EXPECT_TRUE(queue.Take(opened.HandOver()));
    queue.RunTaken();
    EXPECT_EQ(full.Answer(), InstanceAnswer::kNotOpened);
    EXPECT_EQ(opened.Answer(), InstanceAnswer::kTaken);

    queue.EndForGood();
    queue.EndCalledOff();
    EXPECT_FALSE(queue.Take(late.HandOver()));
    EXPECT_EQ(late.Answer(), InstanceAnswer::kEnding);
    EXPECT_EQ(run, (std::vector<std::string>{"full.kpz", "opened.kpz"}));
}

}  // namespace
