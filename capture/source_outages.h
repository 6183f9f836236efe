#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

// The spans of time during which a packet source delivered nothing (its link
// was down, its adapter removed, its capture failed), so that a
// report over a period can say whether its figures miss some of it. Times
// are seconds since 1970. Written when the source's condition changes, read
// by whoever writes a report; thread-safe.
class CSourceOutages {
  public:
    // The source stopped delivering at `at`; a span already under way goes on.
    void Began(int64_t at);
    // The source delivers again from `at`; nothing when no span is under way.
    void Ended(int64_t at);

    struct Summary {
        int spans = 0;        // spans that overlap the period
        int64_t seconds = 0;  // how much of the period they cover
    };
    // The spans that overlap [from, to]; one still under way lasts until `to`.
    Summary Within(int64_t from, int64_t to) const;

  private:
    struct Span {
        int64_t from = 0;
        int64_t to = -1;  // -1: under way
    };
    // The newest spans only: a report period is far shorter than the time
    // this many outages take.
    static constexpr size_t kKeptSpans = 256;

    mutable std::mutex mutex_;
    std::deque<Span> spans_;
};
