#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

int64_t Read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

int64_t CounterNow() { return Read(CLOCK_MONOTONIC); }

int64_t RealtimeNow() { return Read(CLOCK_REALTIME); }

int64_t CounterFromRealtime(int64_t realtimeNanos) {
    return realtimeNanos - (RealtimeNow() - CounterNow());
}

}  // namespace platform
