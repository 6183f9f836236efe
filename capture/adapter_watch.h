#pragma once

#include <vector>

#include "platform/thread_event.h"
#include "platform/threads.h"

class CPacketSource;

// Asks every packet source about once a second whether its adapter's link is
// up, or whether its removed adapter is back under its name, on a thread of
// its own: a link that goes down or comes back, and an adapter made again,
// are noticed at no cost to the capture threads, which only ever wait for
// frames. Capture threads of adapters back are started on this thread, in
// its network namespace.
class CAdapterWatch {
  public:
    // The sources outlive the watch (or at least its Stop).
    explicit CAdapterWatch(std::vector<CPacketSource*> sources);
    ~CAdapterWatch();
    CAdapterWatch(const CAdapterWatch&) = delete;
    CAdapterWatch& operator=(const CAdapterWatch&) = delete;

    // False when no thread could be started (the links then go unwatched).
    bool Start();
    // Ends the thread and waits for its end, however long the question in
    // progress takes: no source is asked anything afterwards.
    void Stop();

  private:
    void Run();

    const std::vector<CPacketSource*> sources_;
    platform::Thread thread_;
    platform::Event stop_{true};
};
