#include "stats/reports/time_stat_sampler.h"

#include <new>

#include "foundation/values/dir_handle.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

TimeStatSampler::~TimeStatSampler() { delete SwapCollector(nullptr); }

bool TimeStatSampler::LoadSettings(const omDir& sinkSettings) {
    omTimeStatInfo::Fields found;
    if (!FindTimeStatInfo(sinkSettings, &found)) return false;
    // An older settings file may name a text column, which has no number to
    // chart: the module's first counter is charted instead.
    if (const StatTypeEntry* type = FindStatType(found.module.c_str())) {
        if (const StatColumnDef* def = StatChartColumn(*type, found.valueColumn)) {
            found.valueColumn = static_cast<uint16_t>(def->id);
        }
    }
    auto history = std::unique_ptr<TimeStatHistory>(new (std::nothrow) TimeStatHistory(found));
    if (!history || !history->IsReady()) return false;
    settings_ = std::move(found);
    history_ = std::move(history);
    hasSettings_ = true;
    return true;
}

CStatCollectorBase* TimeStatSampler::SwapCollector(CStatCollectorBase* next) {
    CStatCollectorBase* previous = collector_;
    collector_ = next;
    if (sink_ && (previous || next)) sink_->SetCollector(next);
    return previous;
}

CStatCollectorBase* TimeStatSampler::NewCollector() const {
    return CreateStatCollector(settings_.module.c_str());
}

void TimeStatSampler::Finish(CStatCollectorBase* collector) {
    if (!collector) return;
    if (history_) {
        history_->AddPeriod(collector);
    } else {
        delete collector;
    }
}

void TimeStatSampler::Start() {
    if (!hasSettings_) return;
    ticksPerPeriod_ = kTicksPerSecond * settings_.Interval();
    tickCount_ = 0;
    // A collector left from an earlier run counts nothing of this one.
    delete SwapCollector(NewCollector());
}

bool TimeStatSampler::Tick() {
    if (!hasSettings_ || ticksPerPeriod_ <= 0) return false;
    if (++tickCount_ < ticksPerPeriod_) return false;
    tickCount_ = 0;
    Finish(SwapCollector(NewCollector()));
    return true;
}

void TimeStatSampler::Stop(bool discard) {
    CStatCollectorBase* last = SwapCollector(nullptr);
    if (discard || !hasSettings_) {
        delete last;
    } else {
        Finish(last);
    }
}
