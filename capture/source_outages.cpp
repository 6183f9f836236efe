#include "capture/source_outages.h"

#include <algorithm>

void CSourceOutages::Began(int64_t at) {
    std::lock_guard guard(mutex_);
    if (!spans_.empty() && spans_.back().to < 0) return;
    if (spans_.size() == kKeptSpans) spans_.pop_front();
    spans_.push_back({at, -1});
}

void CSourceOutages::Ended(int64_t at) {
    std::lock_guard guard(mutex_);
    if (spans_.empty() || spans_.back().to >= 0) return;
    // A clock set back meanwhile makes no span of negative length.
    spans_.back().to = std::max(at, spans_.back().from);
}

CSourceOutages::Summary CSourceOutages::Within(int64_t from, int64_t to) const {
    Summary summary;
    std::lock_guard guard(mutex_);
    for (const Span& span : spans_) {
        const int64_t end = span.to < 0 ? to : span.to;
        if (end < from || span.from > to) continue;
        ++summary.spans;
        summary.seconds += std::min(end, to) - std::max(span.from, from);
    }
    return summary;
}
