#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/gui/single_instance.h"

// The command lines of later starts, from the thread that listens for them
// to the UI thread, which carries them out in arrival order. A command line
// is carried out only once its start confirmed that it still waits, and
// only while the program is not ending, so one is either carried out or
// told the program ends, never both; its start is answered once it was
// carried out, with what did not open and why. Those
// that arrive while start-up runs wait until it is done; one that arrives
// while another is being carried out (an error box it shows lets further
// messages in) waits its turn. Once the program has begun to end, every
// waiting and every later start is answered that the program ends (it then
// waits for the end and runs on its own): the documents and their templates
// go with the end. An end by a signal is never called off.
class InstanceMessageQueue {
  public:
    // Carries out a command line; what did not open and why, or empty.
    using Handler = std::function<std::string(const InstanceMessage&)>;

    explicit InstanceMessageQueue(Handler handler) : handler_(std::move(handler)) {}

    // Any thread: keeps the command line to be answered and carried out;
    // once the program is ending, answers so at once and returns false.
    bool Take(std::shared_ptr<PendingHandOver> handOver);
    // UI thread: answers and carries out every command line kept, including
    // those kept meanwhile, unless start-up is not done yet or the program
    // is ending.
    void RunTaken();
    // UI thread: start-up is done; carries out what waited for it.
    void FinishStartup();
    // Any thread: from now on nothing is taken or carried out; every command
    // line kept is answered that the program ends.
    void BeginEnding();
    // Any thread: as BeginEnding, and for good: no EndCalledOff undoes it.
    void EndForGood();
    // UI thread: the end was called off (a document's save question was
    // cancelled): command lines are taken again, unless the end is for good.
    void EndCalledOff();

  private:
    Handler handler_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<PendingHandOver>> taken_;
    bool ending_ = false;
    bool endingForGood_ = false;
    // UI thread only.
    bool startupDone_ = false;
    bool running_ = false;
};
