#pragma once

// The worker thread of an application context that has none, for the test
// and benchmark applications: every job posted is dropped at once.

#include <functional>

template <class Context>
class WithoutWorker : public Context {
  public:
    bool PostWorkerJob(const void*, std::function<void()>, std::function<void()> drop) override {
        if (drop) drop();
        return false;
    }
    void CancelWorkerJobs(const void*) override {}
};
