#include "capture/adapter_watch.h"

#include <chrono>

#include "capture/packet_source.h"

namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(1000);
// A question to the capture starter that does not come back within this
// long leaves the thread behind (reported) rather than Exit waiting for it.
constexpr auto kStopWait = std::chrono::milliseconds(10000);

}  // namespace

CAdapterWatch::CAdapterWatch(std::vector<CPacketSource*> sources) : sources_(std::move(sources)) {}

CAdapterWatch::~CAdapterWatch() { Stop(); }

bool CAdapterWatch::Start() {
    stop_.Reset();
    return thread_.Start([this] { Run(); });
}

void CAdapterWatch::Stop() {
    stop_.Set();
    if (thread_.Running()) thread_.JoinFor(kStopWait);
}

void CAdapterWatch::Run() {
    while (!stop_.WaitFor(kWatchPeriod)) {
        for (CPacketSource* source : sources_) source->WatchLink();
    }
}
