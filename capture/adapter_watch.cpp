#include "capture/adapter_watch.h"

#include <chrono>
#include <cstdio>

#include "capture/packet_source.h"

namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(1000);
// Every link question is answered or given up on within a second or so: a
// thread that has not ended after this long is reported, and still waited
// for, since it asks the sources.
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
    if (!thread_.Running()) return;
    const platform::ThreadWatch end = thread_.Release();
    if (end.WaitEnded(kStopWait)) return;
    std::fprintf(stderr, "vexa: the adapter watch did not end within %lld ms; waiting for it\n",
                 static_cast<long long>(kStopWait.count()));
    while (!end.WaitEnded(kStopWait)) {
    }
}

void CAdapterWatch::Run() {
    while (!stop_.WaitFor(kWatchPeriod)) {
        for (CPacketSource* source : sources_) {
            if (stop_.IsSet()) break;
            source->WatchAdapter();
        }
    }
}
