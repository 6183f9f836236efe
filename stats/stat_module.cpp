/*
 * Creates the module's single collector from a key and hands it back, wiring it to the owner and
 * the sink.
 */
#include "stats/stat_module.h"

#include "stats/stat_sink.h"

bool CStatModule::Create(const std::string& key) {
    if (collector_) return false;
    collector_.reset(CreateStatCollector(key.c_str()));
    if (!collector_) return false;
    key_ = key;
    collector_->SetOwner(owner_);
    // Without a sink, the collector and key stay set yet false is returned.
    if (!sink_) return false;
    sink_->SetCollector(collector_.get());
    return true;
}

std::unique_ptr<CStatCollectorBase> CStatModule::Release() {
    if (!collector_) return nullptr;
    collector_->SetOwner(nullptr);
    if (sink_ && sink_->Collector() == collector_.get()) sink_->SetCollector(nullptr);
    key_.clear();
    return std::move(collector_);
}
