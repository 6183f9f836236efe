#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/thread_messages.h"
#include "platform/threads.h"

class CDumpWriter;
class PacketDecodeRequest;

// Messages of the main frame's worker thread.
namespace worker {
inline constexpr uint32_t kQuit = 0xDC5;
// Detail decode of one view's request: wParam the view container's
// CDumpWriter, lParam the PacketDecodeRequest. The worker releases the
// request in every case, also when it is still queued at shut-down.
inline constexpr uint32_t kDetailDecode = 0xDC6;
// Document jobs, lParam the document: reset the cached background colours
// of its stored packets; clear flag bits (wParam the mask); write and delete
// a finished report run (lParam the run); re-apply the column layout
// (wParam a list view or 0).
inline constexpr uint32_t kResetPacketTypes = 0xDC7;
inline constexpr uint32_t kClearPacketFlags = 0xDCA;
inline constexpr uint32_t kWriteReport = 0xDCB;
inline constexpr uint32_t kReapplyColumns = 0xDCC;
}  // namespace worker

// The detail decode of a request into the writer: when the request's packet
// has a packet source and the writer is set, the source's link-layer dump
// fills the writer's panes (undecoded bytes shown below it, both panes ended
// and aligned). Releases the request afterwards. Returns the dump's result,
// -1 when nothing was decoded.
int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer);

// The background thread of the main frame: it takes thread messages in
// order, runs detail decodes itself and hands document jobs to the job
// handler (which runs them under the document's lock and posts its reply to
// the UI thread). It never touches windows.
class CWorkerThread {
  public:
    using JobHandler = std::function<void(const platform::ThreadMessage&)>;
    static constexpr std::chrono::milliseconds kStopTimeout{60000};

    explicit CWorkerThread(JobHandler jobs = {});
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread below normal priority; false (id stays 0) when it
    // cannot be made.
    bool Start();
    // Posts a message; false when there is no worker or the post failed (the
    // caller then releases or drops what it posted).
    bool Post(uint32_t message, uintptr_t wParam, void* lParam);
    // Takes the id (later posts fail), posts the quit message and waits up to
    // timeout for the thread. False when it did not end in time: it is then
    // left to end on its own and the fact is reported.
    bool Stop(std::chrono::milliseconds timeout = kStopTimeout);

    platform::ThreadId Id() const;
    // 0 after a quit message, 1 when the queue failed; -1 while running.
    int ExitCode() const { return exitCode_.load(std::memory_order_acquire); }

  private:
    int Run();
    void Handle(const platform::ThreadMessage& message);

    JobHandler jobs_;
    mutable std::mutex postMutex_;  // orders posts against the quit message
    platform::ThreadId id_ = 0;
    platform::Thread thread_;
    std::atomic<int> exitCode_{-1};
};
