#include "shell/gui/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "capture/packet_decode_request.h"
#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"

namespace {

// Below normal: one step nicer than the process. Linux applies a nice value
// to the calling thread alone when given its thread id.
void LowerCallingThreadPriority() {
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}

}  // namespace

int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer) {
    if (!request) return -1;
    int result = -1;
    CPacket* packet = request->Packet();
    const CPacketSourceBase* source =
        packet && packet->decodeInfo ? packet->decodeInfo->source : nullptr;
    if (source && writer) {
        const omDecodeDataElem* link = source->LinkProtocol();
        result = RunDetailDecode(*packet, *writer, link ? link->dump : nullptr);
    }
    request->Release();
    return result;
}

CWorkerThread::CWorkerThread(JobHandler jobs) : jobs_(std::move(jobs)) {}

CWorkerThread::~CWorkerThread() { Stop(); }

bool CWorkerThread::Start() {
    std::lock_guard lock(postMutex_);
    if (id_ != 0 || thread_.Running()) return false;
    if (!thread_.Start([this] { exitCode_.store(Run(), std::memory_order_release); },
                       /*messageQueue=*/true)) {
        return false;
    }
    id_ = thread_.Id();
    return true;
}

bool CWorkerThread::Post(uint32_t message, uintptr_t wParam, void* lParam) {
    std::lock_guard lock(postMutex_);
    if (id_ == 0) return false;
    return platform::PostThreadMessage(id_, message, wParam, reinterpret_cast<intptr_t>(lParam));
}

bool CWorkerThread::Stop(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(postMutex_);
        const platform::ThreadId id = id_;
        id_ = 0;
        // Every message posted before this one is taken before the quit (and
        // released if it is a request); none can follow it.
        if (id != 0) platform::PostThreadMessage(id, worker::kQuit, 0, 0);
    }
    if (!thread_.Running()) return true;
    return thread_.JoinFor(timeout);
}

platform::ThreadId CWorkerThread::Id() const {
    std::lock_guard lock(postMutex_);
    return id_;
}

int CWorkerThread::Run() {
    LowerCallingThreadPriority();
    platform::ThreadMessage message;
    for (;;) {
        if (!platform::GetThreadMessage(message)) break;  // kWmQuit
        if (message.message == worker::kQuit) break;
        Handle(message);
    }
    // What is still queued belongs to the worker: requests are released,
    // document jobs dropped.
    while (platform::PeekThreadMessage(message)) {
        if (message.message == worker::kDetailDecode) {
            if (auto* request = reinterpret_cast<PacketDecodeRequest*>(message.lParam)) {
                request->Release();
            }
        }
    }
    return 0;
}

void CWorkerThread::Handle(const platform::ThreadMessage& message) {
    switch (message.message) {
        case worker::kDetailDecode:
            DecodeRequestDetail(reinterpret_cast<PacketDecodeRequest*>(message.lParam),
                                reinterpret_cast<CDumpWriter*>(message.wParam));
            break;
        case worker::kResetPacketTypes:
        case worker::kClearPacketFlags:
        case worker::kWriteReport:
        case worker::kReapplyColumns:
            if (jobs_) jobs_(message);
            break;
        default:
            break;
    }
}
