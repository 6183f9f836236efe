#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "shell/gui/single_instance.h"

// The command lines of later starts, from the thread that listens for them
// to the UI thread, which carries them out in arrival order. Those that
// arrive while start-up runs wait until it is done; one that arrives while
// another is being carried out (an error box it shows lets further messages
// in) waits its turn, so none is dropped or run out of order. Once the
// program has begun to end, nothing is taken or carried out any more: the
// documents and their templates go with the end.
class InstanceMessageQueue {
  public:
    using Handler = std::function<void(const InstanceMessage&)>;

    explicit InstanceMessageQueue(Handler handler) : handler_(std::move(handler)) {}

    // Any thread: keeps the message to be carried out; false, and nothing
    // kept, once the program is ending.
    bool Take(InstanceMessage message);
    // UI thread: carries out every message taken, including those taken
    // meanwhile, unless start-up is not done yet or the program is ending.
    void RunTaken();
    // UI thread: start-up is done; carries out what waited for it.
    void FinishStartup();
    // Any thread: from now on nothing is taken or carried out. Returns the
    // messages taken that will not be carried out.
    std::vector<InstanceMessage> BeginEnding();
    // UI thread: the end was called off (a document's save question was
    // cancelled): messages are taken again.
    void EndCalledOff();

  private:
    Handler handler_;
    std::mutex mutex_;
    std::deque<InstanceMessage> taken_;
    bool ending_ = false;
    // UI thread only.
    bool startupDone_ = false;
    bool running_ = false;
};
