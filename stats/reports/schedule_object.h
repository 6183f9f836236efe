#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/one_shot_time_notification_sink.h"
#include "foundation/values/val_base_data.h"
#include "platform/descriptor.h"
#include "stats/reports/schedule_info.h"

class CTickNotificationSource;
class FileByteStream;
class omScheduleObject;

// Who hears of a run's start, end and failure (the schedule document). The
// calls come on the tick thread with the hub lock held; the owner may delete
// the run from inside OnRunEnd and OnRunFailed, the run touches nothing of
// itself after those calls.
class omScheduleOwner {
  public:
    virtual ~omScheduleOwner() = default;
    // True keeps the run going until its end.
    virtual bool OnRunStart(omScheduleObject& run) = 0;
    virtual void OnRunEnd(omScheduleObject& run) = 0;
    virtual void OnRunFailed(omScheduleObject& run) = 0;
    // Automatic mode (command-line switch "o"): a run starts 5 s after it is
    // scheduled, whatever its weekdays and hours.
    virtual bool IsAutomaticMode() const { return false; }
};

// One scheduled run: a one-shot time sink that fires at the run's start and
// again at its end.
class omScheduleObject : public COneShotTimeNotificationSink {
  public:
    enum State : int { kIdle = 0, kScheduled = 1, kRunning = 2, kFinished = 3 };

    // The run keeps its own reference of `settings` (the caller passes a copy).
    omScheduleObject(omScheduleInfo* settings, omScheduleOwner* owner);
    ~omScheduleObject() override;
    omScheduleObject(const omScheduleObject&) = delete;
    omScheduleObject& operator=(const omScheduleObject&) = delete;

    // Computes start and end from the current time and subscribes the run to
    // `tickSource`; false with the error text set when no weekday is selected,
    // the schedule cannot be computed or the subscription fails.
    bool ScheduleNext(CTickNotificationSource* tickSource);
    // Start is now (collections started by hand).
    void StartNow();
    // Leaves the tick source; a running run ends now. The owner hears of it
    // through OnRunFailed (clear the owner first to stay silent). Once Cancel
    // returns, no tick of the run is under way, so the run may be deleted.
    void Cancel();
    // Output folder (the default one for an empty or Windows path, made with
    // its missing parents) + "/" + base name: the settings' name and the start
    // in local time as `startFormat` gives it. `folder` holds the output
    // folder the walk to it reached (platform::MakeFolders): every file of the
    // run goes in through it, whatever the path names later. False, with
    // OutputErrno telling why, when the folder cannot be made or reached.
    bool BuildOutputPath(std::string& outPath, platform::Descriptor& folder,
                         const char* startFormat = kStartFormat);
    // Builds the output path and creates a new file for each of `extensions`
    // under the first name that none of them has yet: the base name, then
    // with " (2)", " (3)"... added, which the base name keeps. An existing
    // file is never opened (another run's output, or a link placed there).
    // The files are made through `folder`, the output folder held open from
    // then on. `outPath` is told the path without extension; false (nothing
    // left behind, OutputErrno telling why) when the folder or a file cannot
    // be made.
    bool CreateOutputFiles(const char* startFormat, std::span<const std::string_view> extensions,
                           std::vector<std::unique_ptr<FileByteStream>>& files,
                           platform::Descriptor& folder, std::string& outPath);

    bool OnTick() override;
    void OnTickAction() override;
    void OnSourceDestroyed(CNotificationSourceBase* source) override;

    const omScheduleInfo& Settings() const { return *settings_; }
    omScheduleOwner* Owner() const { return owner_.load(std::memory_order_acquire); }
    void SetOwner(omScheduleOwner* owner) { owner_.store(owner, std::memory_order_release); }
    int GetState() const { return state_.load(std::memory_order_acquire); }
    int64_t StartTime() const { return start_.load(std::memory_order_acquire); }
    int64_t EndTime() const { return end_.load(std::memory_order_acquire); }
    const std::string& OutputDirectory() const { return outputDirectory_; }
    const std::string& BaseName() const { return baseName_; }
    const std::string& ErrorText() const { return errorText_; }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }
    // The system's error of the last failure to make the run's output; 0
    // when there was none or it had no system error.
    int OutputErrno() const { return outputErrno_; }
    void SetOutputErrno(int error) { outputErrno_ = error; }
    CTickNotificationSource* TickSource() const {
        return tickSource_.load(std::memory_order_acquire);
    }

    // `base` with its name number: the base itself for 1, else " (n)" added.
    static std::string NumberedName(const std::string& base, int number);
    // Outputs of the same name are numbered up to this.
    static constexpr int kMaxNameNumber = 1000;

    // How the start appears in the base name.
    static constexpr const char* kStartFormat = "%Y-%m-%d %Hh%M";
    // The error text when no weekday is selected.
    static constexpr const char* kNoDayText = "No day for schedule selected";

  private:
    // The tick's work; returns whether the run stays subscribed. Nothing of the
    // run is touched after the owner has been called.
    bool Act();
    bool ComputeStart(int64_t now, int64_t& start);

    omRef<omScheduleInfo> settings_;
    std::atomic<omScheduleOwner*> owner_;
    std::atomic<CTickNotificationSource*> tickSource_{nullptr};
    // The source the run joined, kept until Cancel: leaving it also waits for
    // a tick of the run that is under way, after the run forgot its source.
    std::atomic<CTickNotificationSource*> joined_{nullptr};
    std::atomic<int> state_{kIdle};
    std::atomic<int64_t> start_{0};
    std::atomic<int64_t> end_{0};
    std::string outputDirectory_;
    std::string baseName_;
    std::string errorText_;
    int outputErrno_ = 0;
};
