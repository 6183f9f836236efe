/*
 * Moves one scheduled run through its states on a tick source. ScheduleNext computes the start and
 * end, subscribes the run and marks it scheduled. At or after the due time a tick calls Act, which
 * makes the run running at its start and finished at its end, and the owner hears of each step.
 * Cancel takes the run off its source and reports a failure only when the run was still in play.
 * tickSource_ tells whether the run is in play; joined_ keeps the source until Cancel, so leaving
 * it can wait for a tick under way. The output helpers build the folder and base name and create
 * the run's files without ever opening an existing one.
 */
#include "stats/reports/schedule_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "capture/notification_hub.h"
#include "capture/tick_notification_source.h"
#include "foundation/values/file_byte_stream.h"
#include "foundation/values/path_utils.h"
#include "platform/clock.h"
#include "platform/path_walk.h"
#include "stats/reports/schedule_output_folder.h"

namespace {

// A scheduled run never starts earlier than this after it was planned.
constexpr int64_t kLeadSeconds = 5;
// Fixed 24-hour steps; ComputeStart adds these as plain seconds.
constexpr int64_t kDaySeconds = 86'400;

}  // namespace

omScheduleObject::omScheduleObject(omScheduleInfo* settings, omScheduleOwner* owner)
    : settings_(settings), owner_(owner) {
    // A null settings pointer becomes a default schedule, which has no weekday selected.
    if (!settings_) settings_.Reset(new omScheduleInfo());
}

omScheduleObject::~omScheduleObject() {
    // The owner is cleared first so that Cancel during destruction calls no owner.
    SetOwner(nullptr);
    Cancel();
}

bool omScheduleObject::ComputeStart(int64_t now, int64_t& start) {
    const omScheduleInfo& info = *settings_;
    // Every comparison uses now plus the lead, so a start less than 5 s away is passed over for
    // the next one.
    const int64_t t = now + kLeadSeconds;
    int64_t last = 0;
    int64_t first = 0;
    if (!info.GetLastStartOfDay(t, last) || !info.GetFirstStartOfDay(t, first)) return false;
    const int weekday = schedule_time::LocalWeekday(t);
    if (weekday < 0) return false;

    // Today is a selected day and still has a start after t.
    if (info.IsDaySelected(weekday) && t < last) {
        if (first >= t) {
            start = first;
        } else {
            const int64_t every =
                info.Schedule().everyMinutes > 0 ? info.Schedule().everyMinutes : 1;
            const int64_t minutes = (t - first) / 60;
            // Worked example: first start 08:00, N 60, t 09:10. That is 70 minutes, 70 / 60 = 1,
            // and (60 + 60) minutes after first gives 10:00. A t exactly on a start also moves to
            // the next one. Since t < last, the result never passes last.
            start = first + ((minutes / every) * every + every) * 60;
        }
        return true;
    }
    // Whole days of 24 hours from today's first start, so across a change of
    // daylight saving the start moves by one hour. A weekday is selected, so
    // this ends within seven steps.
    int64_t s = first;
    // When today is the only selected day, the seventh step lands on the same weekday a week
    // later. With no day selected the loop ends and false is returned.
    for (int step = 0; step < 7; ++step) {
        s += kDaySeconds;
        const int day = schedule_time::LocalWeekday(s);
        if (day < 0) return false;
        if (info.IsDaySelected(day)) {
            start = s;
            return true;
        }
    }
    return false;
}

bool omScheduleObject::ScheduleNext(CTickNotificationSource* tickSource) {
    const int64_t now = platform::UnixTimeSeconds();
    omScheduleOwner* owner = Owner();
    int64_t start = 0;
    // Automatic mode ignores the weekdays and hours.
    if (owner && owner->IsAutomaticMode()) {
        start = now + kLeadSeconds;
    } else {
        if (!settings_->HasWeekday() || !tickSource) {
            errorText_ = kNoDayText;
            return false;
        }
        if (!ComputeStart(now, start)) {
            errorText_ = "The schedule's start time cannot be computed";
            return false;
        }
    }
    // In automatic mode a missing source fails here without setting an error text.
    if (!tickSource) return false;
    start_.store(start, std::memory_order_release);
    // The end is M minutes after the start: for example, M 60 gives 3600 s later.
    end_.store(start + int64_t{settings_->Schedule().forMinutes} * 60, std::memory_order_release);
    SetDueTime(start);
    SetOneShot(true);
    // Set before subscribing and cleared when that fails. tickSource_ and the scheduled state
    // follow only after success, so Cancel reports a failure only for a run that was subscribed.
    joined_.store(tickSource, std::memory_order_release);
    if (!tickSource->Subscribe(this)) {
        joined_.store(nullptr, std::memory_order_release);
        return false;
    }
    tickSource_.store(tickSource, std::memory_order_release);
    state_.store(kScheduled, std::memory_order_release);
    return true;
}

void omScheduleObject::StartNow() {
    // Only the start moves; the end, the due time and the state stay as they were.
    start_.store(platform::UnixTimeSeconds(), std::memory_order_release);
}

void omScheduleObject::Cancel() {
    // The exchange lets only one caller see the run as subscribed, so the failure is reported at
    // most once.
    const bool subscribed = tickSource_.exchange(nullptr, std::memory_order_acq_rel) != nullptr;
    if (CTickNotificationSource* source = joined_.exchange(nullptr, std::memory_order_acq_rel)) {
        if (CNotificationHub::Lock().HeldByCurrentThread()) {
            // Inside a tick (a run deleted by its owner as it ends): no tick of
            // it can be under way elsewhere, and waiting for the hub here would
            // never end. The run leaves at once; the walk unlinks its node.
            bool queued = false;
            CNotificationHub::FindSubscription(source, this, true, &queued);
        } else {
            source->Unsubscribe(this);
        }
    }
    // A run that finished, failed or never subscribed ends here without telling the owner.
    if (!subscribed) return;
    // A running run's end becomes the moment it was stopped.
    if (GetState() == kRunning) end_.store(platform::UnixTimeSeconds(), std::memory_order_release);
    state_.store(kIdle, std::memory_order_release);
    // The last step: the owner may delete the run from inside this call.
    if (omScheduleOwner* owner = Owner()) owner->OnRunFailed(*this);
}

void omScheduleObject::OnSourceDestroyed(CNotificationSourceBase*) {
    // The source is gone, so Cancel must not leave it.
    joined_.store(nullptr, std::memory_order_release);
    tickSource_.store(nullptr, std::memory_order_release);
}

bool omScheduleObject::BuildOutputPath(std::string& outPath, const char* startFormat) {
    std::string directory = ScheduleOutputFolder(settings_->Schedule().directory);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // Missing parents are made too; on failure errno is kept for OutputErrno.
    if (!CreateDirectoryPath(directory)) {
        outputErrno_ = errno;
        return false;
    }
    outputErrno_ = 0;
    outputDirectory_ = directory;
    baseName_ = settings_->Schedule().name;
    if (!baseName_.empty()) baseName_ += ' ';
    baseName_ += schedule_time::FormatLocal(StartTime(), startFormat);
    // A root folder is joined without a second slash.
    outPath = outputDirectory_ == "/" ? "/" + baseName_ : outputDirectory_ + "/" + baseName_;
    return true;
}

bool omScheduleObject::CreateOutputFiles(const char* startFormat,
                                         std::span<const std::string_view> extensions,
                                         std::vector<std::unique_ptr<FileByteStream>>& files,
                                         platform::Descriptor& folder, std::string& outPath) {
    std::string base;
    if (!BuildOutputPath(base, startFormat)) return false;
    // Every file is then made relative to this descriptor, so a later rename of the path does not
    // redirect them.
    platform::Descriptor held(::open(outputDirectory_.c_str(), platform::kFolderFlags));
    if (!held.Valid()) {
        outputErrno_ = errno;
        return false;
    }
    const std::string name = baseName_;
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::string numbered = NumberedName(name, n);
        // Closes and unlinks the files made so far for this name. files[i] matches extensions[i]
        // because the files are pushed in extension order.
        const auto undo = [&] {
            for (size_t i = 0; i < files.size(); ++i) {
                files[i]->Close();
                ::unlinkat(held.Get(), (numbered + std::string(extensions[i])).c_str(), 0);
            }
            files.clear();
        };
        files.clear();
        bool taken = false;
        for (const std::string_view extension : extensions) {
            const std::string fileName = numbered + std::string(extension);
            const platform::Descriptor made(
                ::openat(held.Get(), fileName.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            // One taken extension drops the whole name. The files already made for it are removed
            // by undo below, and the next number is tried.
            if (!made.Valid() && errno == EEXIST) {
                taken = true;
                break;
            }
            auto file = std::make_unique<FileByteStream>();
            if (!made.Valid() || !file->OpenDuplicate(made.Get())) {
                outputErrno_ = made.Valid() ? file->LastErrno() : errno;
                // A file that was made but whose stream failed is removed before the others are
                // undone.
                if (made.Valid()) ::unlinkat(held.Get(), fileName.c_str(), 0);
                undo();
                return false;
            }
            files.push_back(std::move(file));
        }
        if (!taken) {
            baseName_ = numbered;
            // Only the number suffix is added to the path, so n = 3 gives base + " (3)".
            outPath = base + NumberedName(std::string(), n);
            folder = std::move(held);
            return true;
        }
        undo();
    }
    // All kMaxNameNumber names were taken.
    outputErrno_ = EEXIST;
    return false;
}

std::string omScheduleObject::NumberedName(const std::string& base, int number) {
    // For example, 1 gives the base and 2 gives "base (2)"; 0 or less also gives the base.
    return number <= 1 ? base : base + " (" + std::to_string(number) + ")";
}

bool omScheduleObject::OnTick() {
    // Before the due time the run stays subscribed and does nothing.
    if (platform::UnixTimeSeconds() < DueTime()) return true;
    return Act();
}

void omScheduleObject::OnTickAction() { Act(); }

bool omScheduleObject::Act() {
    omScheduleOwner* owner = Owner();
    const int state = GetState();
    if (state == kScheduled) {
        // The due time moves to the end before the owner is asked, whatever the owner answers.
        SetDueTime(EndTime());
        if (owner && owner->OnRunStart(*this)) {
            // No longer one-shot while running, so the run keeps getting ticks until its end.
            SetOneShot(false);
            state_.store(kRunning, std::memory_order_release);
            return true;
        }
    } else if (state == kRunning) {
        state_.store(kFinished, std::memory_order_release);
        SetOneShot(true);
        // Cleared before OnRunEnd, so a Cancel from the owner's deletion of the run reports no
        // failure.
        tickSource_.store(nullptr, std::memory_order_release);
        if (owner) owner->OnRunEnd(*this);
        return false;
    }
    // Reached when a scheduled run has no owner or was refused, or when Act fires in any other
    // state; the run fails.
    SetOneShot(true);
    tickSource_.store(nullptr, std::memory_order_release);
    state_.store(kIdle, std::memory_order_release);
    if (owner) owner->OnRunFailed(*this);
    return false;
}
