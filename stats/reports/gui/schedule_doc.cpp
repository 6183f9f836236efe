/*
 * Drives the life of a schedule document's runs: a run is made and subscribed to the tick source,
 * its start and end come on the tick thread and are handed to the UI thread by serial number, and
 * the UI thread opens, collects, finishes or drops it. runs_ owns the runs and running_ lists
 * those that packets reach; lock_ guards both together with stopping_ and lastSerial_. Status
 * lines pass through one queue under pendingLock_ and are delivered in order on the UI thread.
 * Failures become message lines and boxes or, in automatic mode, end the program through the
 * application context.
 */
#include "stats/reports/gui/schedule_doc.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/source_condition_notice.h"
#include "capture/notification_hub.h"
#include "capture/packet_source_base.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/ui/gui/window_view.h"
#include "platform/clock.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "stats/reports/schedule_output_folder.h"

wxIMPLEMENT_ABSTRACT_CLASS(CScheduleDoc, wxDocument);

namespace {

// The document keeps collecting between two runs that are this close,
// instead of leaving and joining the packet sources again.
constexpr int64_t kKeepCollectingSeconds = 30;

// The lines of a text, without their line ends; none for an empty text.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // With no '\n' left, end is npos and substr takes the rest; a final '\n' leaves nothing,
        // so "a\nb\n" gives two lines, while "a\n\nb" keeps its empty middle line.
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

CScheduleDoc::CScheduleDoc(const RunTexts& texts)
    : texts_(texts), link_(std::make_shared<Link>(Link{this})) {
    // Both the program's save command ids and the standard wx ids answer disabled to every update
    // query.
    const auto disable = [](wxUpdateUIEvent& event) { event.Enable(false); };
    Bind(wxEVT_UPDATE_UI, disable, cmd::WxIdFromCommand(cmd::kFileSave));
    Bind(wxEVT_UPDATE_UI, disable, cmd::WxIdFromCommand(cmd::kFileSaveAs));
    Bind(wxEVT_UPDATE_UI, disable, wxID_SAVE);
    Bind(wxEVT_UPDATE_UI, disable, wxID_SAVEAS);
}

// Queued tellers keep the Link alive after the document; a null doc makes them show only their
// message box.
CScheduleDoc::~CScheduleDoc() { link_->doc = nullptr; }

bool CScheduleDoc::IsAutomaticMode() const {
    const CCaptureAppContext* context = GetCaptureAppContext();
    return context && context->IsAutomaticMode();
}

void CScheduleDoc::SetPacketSink(CPacketSink* sink) {
    // The old sink loses its owner under the hub lock, so a capture thread holding that lock
    // cannot be inside a call to this document meanwhile; handing in the same sink again keeps its
    // owner.
    if (CPacketSink* old = GetPacketSink(); old && old != sink) {
        std::lock_guard hub(CNotificationHub::Lock());
        old->SetOwner(nullptr);
    }
    vexaBaseDoc::SetPacketSink(sink);
    if (!sink) return;
    sink->SetOwner(this);
    sink->SetPacketCallback(PacketCallback());
    // Scheduling turns on only when the derived document finds its settings; the base LoadSettings
    // returns false, so without an override no run is ever planned.
    if (LoadSettings()) schedulingActive_ = true;
}

void CScheduleDoc::ScheduleFirst() {
    // Report and list files that a run which crashed was writing stay behind
    // as temporary files in the output folder.
    RemoveStaleTemporaries(ScheduleOutputFolder(ScheduleSettings().Schedule().directory));
    // Manual documents, and documents that already hold a run, plan nothing here.
    if (!IsManual() && !HasRuns()) ScheduleNext();
}

void CScheduleDoc::RemoveStaleTemporaries(const std::string& folder) {
    platform::RemoveStaleTemporaryFiles(folder);
}

void CScheduleDoc::ScheduleNext() {
    const bool automatic = IsAutomaticMode();
    std::string failure;
    if (schedulingActive_) {
        std::unique_ptr<omScheduleObject> run = NewRun();
        omScheduleObject* made = run.get();
        CCaptureAppContext* context = GetCaptureAppContext();
        CTickNotificationSource* ticks =
            context ? context->GetTickSource(CCaptureAppContext::kFixedTickSource) : nullptr;
        // While StopRuns is taking the runs, AddRun refuses; the run is deleted with the
        // unique_ptr and the function returns without the automatic-mode failure below.
        if (!AddRun(std::move(run))) return;
        // Subscribed once it is in the list: its first tick may come at once.
        if (made->ScheduleNext(ticks)) {
            // EndRun reads nextStart_ to decide whether collecting should go on until this start.
            nextStart_ = made->StartTime();
            if (!automatic) AddRunMessage(texts_.scheduled, TimeText(made->StartTime()), made);
        } else {
            // A run that cannot be planned ends scheduling and leaves the list; `failed` deletes
            // it at the end of this block.
            schedulingActive_ = false;
            failure = made->ErrorText();
            std::unique_ptr<omScheduleObject> failed;
            TakeRun(*made, failed);
        }
    }
    // Scheduling that was off on entry or failed here ends an automatic run; in the first case
    // failure is empty, so only the failure text is told.
    if (automatic && !schedulingActive_) {
        FailAutomaticRun(FailureWithReason(texts_.failure, failure));
    }
}

bool CScheduleDoc::StartRun(omScheduleObject& run, std::string& failure) {
    // why starts as the failure text, so OpenRun may keep it or replace it with a longer reason.
    std::string why = texts_.failure;
    bool result = OpenRun(run, why);
    // A document already collecting for another run does not start collecting again.
    if (result && !IsCollecting()) {
        OnStartCollect();
        if (!IsCollecting()) {
            // Undoes what OpenRun opened, since the run can collect nothing.
            AbortRun(run);
            result = false;
            why = FailureWithReason(texts_.failure, "collecting cannot start");
        }
    }
    if (result) {
        // The run is looked up again under the lock because StopRuns may have taken it after
        // BeginRun found it by serial.
        std::lock_guard guard(lock_);
        const auto it = std::find_if(runs_.begin(), runs_.end(),
                                     [&run](const RunEntry& e) { return e.run.get() == &run; });
        if (stopping_ || it == runs_.end()) {
            result = false;
            why = texts_.failure;
        } else {
            // collected is set even for a finished run, so EndRun still finishes its output.
            it->collected = true;
            // A run whose end came before its start was handed over collects
            // nothing; its end follows at once.
            if (run.GetState() != omScheduleObject::kFinished) running_.push_back(&run);
        }
    }
    failure = std::move(why);
    return result;
}

void CScheduleDoc::DropFailedRun(omScheduleObject& run, const std::string& failure) {
    std::unique_ptr<omScheduleObject> owned;
    // Only a run still in the lists is dropped; a path that took it first wins.
    if (!TakeRun(run, owned)) return;
    // As in StopRuns, the run loses its owner and is cancelled before deletion, with no document
    // lock held since TakeRun's guard has ended.
    owned->SetOwner(nullptr);
    owned->Cancel();
    owned.reset();
    if (IsAutomaticMode()) {
        FailAutomaticRun(failure);
        return;
    }
    // The line keeps no key: the run is gone, and a later run may get its
    // address.
    RemoveRunMessage(&run);
    AddMessageLines(failure);
    // The same failure period after period gets its line each time but only
    // one message box; a start by hand is answered every time.
    CCaptureAppContext* context = GetCaptureAppContext();
    // With failures A, A, B in successive periods, boxes show for the first A and for B only;
    // BeginRun clears lastStartFailure_ after a good start, so A after a success shows a box
    // again.
    if (context && (IsManual() || failure != lastStartFailure_)) {
        context->ReportCaptureProblem(failure);
    }
    lastStartFailure_ = failure;
    // A folder that comes back is used by the next period.
    if (!IsManual()) ScheduleNext();
}

bool CScheduleDoc::OnRunStart(omScheduleObject& run) {
    // Serial 0 means no run: AddRun pre-increments lastSerial_, so serials start at 1.
    uint64_t serial = 0;
    {
        std::lock_guard guard(lock_);
        // During StopRuns the start is refused, so no BeginRun and no next run follow.
        if (!stopping_) serial = SerialOf(run, false);
    }
    if (serial == 0) return false;
    // The lambda captures the serial, not the run's address, so a run deleted and replaced
    // meanwhile is not mistaken for this one.
    CallAfter([this, serial] { BeginRun(serial); });
    return true;
}

void CScheduleDoc::BeginRun(uint64_t serial) {
    omScheduleObject* run = RunOfSerial(serial);
    // A null result means the run is already gone.
    if (!run) return;  // StopAll has taken it
    // Sources that ended before this start send the run nothing.
    const std::vector<CPacketSourceBase*> ended = EndedSources();
    std::string failure;
    if (!StartRun(*run, failure)) {
        DropFailedRun(*run, failure);
        return;
    }
    lastStartFailure_.clear();
    // An automatic document makes only its single run: no line update and no next run.
    if (IsAutomaticMode()) return;
    UpdateRunMessage(run, texts_.runningTill, TimeText(run->EndTime()));
    TellEndedSources(ended);
    // The next period is planned only after this run has started.
    ScheduleNext();
}

void CScheduleDoc::OnRunEnd(omScheduleObject& run) {
    uint64_t serial = 0;
    {
        std::lock_guard guard(lock_);
        // Leaving running_ and finding the serial happen in one lock hold; the run leaves running_
        // even when it is not the document's.
        serial = SerialOf(run, true);
    }
    if (serial == 0) return;  // StopAll has it
    CallAfter([this, serial] {
        if (const omScheduleObject* ended = RunOfSerial(serial)) EndRun(*ended);
    });
}

void CScheduleDoc::EndRun(const omScheduleObject& run) {
    std::unique_ptr<omScheduleObject> owned;
    bool collected = false;
    // A run in neither list was taken by another path and is not ended twice.
    if (!TakeRun(run, owned, &collected)) return;
    RemoveRunMessage(&run);
    // Only a run that StartRun marked collected has output to finish; any other is deleted
    // unfinished by the reset below.
    const std::string failure = collected ? FinishRun(std::move(owned)) : std::string();
    owned.reset();
    if (IsAutomaticMode()) {
        if (IsCollecting()) OnStopCollect();
        if (failure.empty()) {
            if (CCaptureAppContext* context = GetCaptureAppContext()) context->AutomaticRunDone();
            // CloseMainWindow only posts the close, so the application hears AutomaticRunDone
            // first.
            CloseMainWindow();
        } else {
            FailAutomaticRun(failure);
        }
        return;
    }
    if (!failure.empty()) TellRunFailure(failure);
    if (!IsCollecting()) return;
    bool keep = false;
    // Another running run keeps collecting on; so does a next start at most 30 seconds away. E.g.
    // 20 seconds away keeps it, 45 stops it, and a next start already past gives a negative
    // difference and keeps it.
    if (!IsManual() && schedulingActive_) {
        keep = !RunsAs<omScheduleObject>(true).empty() ||
               nextStart_.load() - platform::UnixTimeSeconds() <= kKeepCollectingSeconds;
    }
    if (!keep) OnStopCollect();
}

void CScheduleDoc::OnSourceLost() {
    const CPacketSink* sink = GetPacketSink();
    if (!IsAutomaticMode() || !sink || !schedulingActive_) return;
    bool chosen = false;
    std::string notes;
    // The first chosen source that is not lost returns at once; only when every chosen source was
    // lost are their notes joined, trailing periods cut, e.g. "A." and "B.." become "A; B".
    for (const CPacketSourceBase* source : Sources()) {
        if (!source || !sink->ChoosesSource(*source)) continue;
        if (!source->WasLost()) return;
        chosen = true;
        std::string note = source->ConditionNote();
        while (!note.empty() && note.back() == '.') note.pop_back();
        notes += (notes.empty() ? "" : "; ") + note;
    }
    // A sink that chooses none of the sources ends nothing.
    if (!chosen) return;
    // Scheduling goes off before the runs stop, so no later ScheduleNext makes a run.
    schedulingActive_ = false;
    TellAutomaticCut(
        CCaptureAppContext::AutomaticRunCut::kSourcesLost,
        "ended early: every packet source it collects from was removed or failed (" + notes + ")",
        StopRuns(false));
    CloseMainWindow();
}

void CScheduleDoc::OnRunFailed(omScheduleObject& run) {
    const std::string error = run.ErrorText();
    // A run with no error text shows the failure text, timed now.
    UpdateRunMessage(&run, error.empty() ? std::string(texts_.failure) : error,
                     TimeText(platform::UnixTimeSeconds()));
}

std::string CScheduleDoc::StopAll(bool removeLines) {
    const StoppedRuns stopped = StopRuns(removeLines);
    // A StopAll that ended no run tells the application nothing.
    if (stopped.count > 0 && IsAutomaticMode()) {
        TellAutomaticCut(CCaptureAppContext::AutomaticRunCut::kStopped,
                         "was cut short as the program ended (a signal or a lost display)",
                         stopped);
    }
    return stopped.failure;
}

CScheduleDoc::StoppedRuns CScheduleDoc::StopRuns(bool removeLines) {
    // Collecting stops first; then the lists are swapped out in one lock hold, and stopping_ stays
    // set until the end so AddRun and OnRunStart refuse new runs meanwhile.
    if (IsCollecting()) OnStopCollect();
    std::vector<RunEntry> runs;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        running_.clear();
        runs.swap(runs_);
    }
    StoppedRuns stopped;
    for (RunEntry& entry : runs) {
        ++stopped.count;
        entry.run->SetOwner(nullptr);
        entry.run->Cancel();
        if (removeLines) RemoveRunMessage(entry.run.get());
        // Each failure to finish is told as it comes, but stopped.failure keeps only the first
        // non-empty one.
        if (entry.collected) {
            ++stopped.collected;
            const std::string failure = FinishRun(std::move(entry.run));
            if (!failure.empty()) TellRunFailure(failure);
            if (stopped.failure.empty()) stopped.failure = failure;
        } else {
            entry.run.reset();
        }
    }
    // A fresh lock hold, as the runs were ended outside the lock.
    std::lock_guard guard(lock_);
    stopping_ = false;
    return stopped;
}

void CScheduleDoc::TellAutomaticCut(CCaptureAppContext::AutomaticRunCut cut, const std::string& how,
                                    const StoppedRuns& stopped) {
    CCaptureAppContext* context = GetCaptureAppContext();
    if (!context) return;
    // A run whose output could not be completed failed, however it ended.
    if (!stopped.failure.empty()) {
        context->AutomaticRunFailed(stopped.failure);
        return;
    }
    // The sentence is texts_.run, then `how`, then what was written, e.g. "<run> was cut short as
    // the program ended (a signal or a lost display); it had not begun to collect, so nothing was
    // written."
    const std::string written =
        stopped.collected > 0
            ? "what it had collected is written into \"" +
                  ScheduleOutputFolder(ScheduleSettings().Schedule().directory) + "\""
            : "it had not begun to collect, so nothing was written";
    context->AutomaticRunCutShort(cut, std::string(texts_.run) + " " + how + "; " + written + ".");
}

void CScheduleDoc::EndRuns() {
    // Scheduling goes off first so a later ScheduleNext makes no run.
    schedulingActive_ = false;
    StopAll();
}

bool CScheduleDoc::OnCloseDocument() {
    SetClosing();
    // The runs end while the sink is still the document's; only then is the sink detached and
    // closed.
    EndRuns();
    if (CPacketSink* sink = GetPacketSink()) {
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    return vexaBaseDoc::OnCloseDocument();
}

bool CScheduleDoc::AddRun(std::unique_ptr<omScheduleObject> run) {
    std::lock_guard guard(lock_);
    if (stopping_) return false;
    // Serials only grow from 1, so 0 never names a run and a serial is not handed out twice.
    runs_.push_back({std::move(run), ++lastSerial_, false});
    return true;
}

bool CScheduleDoc::HasRuns() const {
    std::lock_guard guard(lock_);
    return !runs_.empty();
}

uint64_t CScheduleDoc::SerialOf(const omScheduleObject& run, bool leaveRunning) {
    // std::erase removes every entry with the run's address.
    if (leaveRunning) std::erase(running_, &run);
    const auto it = std::find_if(runs_.begin(), runs_.end(),
                                 [&run](const RunEntry& e) { return e.run.get() == &run; });
    return it == runs_.end() ? 0 : it->serial;
}

omScheduleObject* CScheduleDoc::RunOfSerial(uint64_t serial) const {
    std::lock_guard guard(lock_);
    const auto it = std::find_if(runs_.begin(), runs_.end(),
                                 [serial](const RunEntry& e) { return e.serial == serial; });
    return it == runs_.end() ? nullptr : it->run.get();
}

bool CScheduleDoc::TakeRun(const omScheduleObject& run, std::unique_ptr<omScheduleObject>& owned,
                           bool* collected) {
    std::lock_guard guard(lock_);
    // The run leaves running_ even when it is no longer in runs_.
    std::erase(running_, &run);
    const auto it = std::find_if(runs_.begin(), runs_.end(),
                                 [&run](const RunEntry& e) { return e.run.get() == &run; });
    if (it == runs_.end()) return false;
    owned = std::move(it->run);
    // collected is written only when the caller asks for it.
    if (collected) *collected = it->collected;
    runs_.erase(it);
    return true;
}

// "%c" is the locale's date-and-time format.
std::string CScheduleDoc::TimeText(int64_t when) { return schedule_time::FormatLocal(when, "%c"); }

void CScheduleDoc::AddRunMessage(const std::string& text, const std::string& text2,
                                 const omScheduleObject* run) {
    BroadcastMessage(nullptr, viewhint::kDisplayMessage,
                     CDisplayMessage{text, text2, CDisplayMessage::kAdd, run});
}

void CScheduleDoc::UpdateRunMessage(const omScheduleObject* run, const std::string& text,
                                    const std::string& text2) {
    BroadcastMessage(nullptr, viewhint::kDisplayMessage,
                     CDisplayMessage{text, text2, CDisplayMessage::kUpdate, run});
}

void CScheduleDoc::RemoveRunMessage(const omScheduleObject* run) {
    BroadcastMessage(nullptr, viewhint::kDisplayMessage,
                     CDisplayMessage{std::nullopt, std::nullopt, CDisplayMessage::kRemove, run});
}

void CScheduleDoc::BroadcastMessage(wxView* sender, int hint, const CDisplayMessage& message) {
    // Automatic mode has no views to tell, so messages are dropped.
    if (IsAutomaticMode()) return;
    bool first = false;
    {
        std::lock_guard guard(pendingLock_);
        // Only a message into an empty queue posts a delivery; later ones ride on it, since
        // DeliverPending drains until empty. A delivery on the main thread also carries any
        // earlier queued messages first, which keeps the order.
        first = pending_.empty();
        pending_.push_back({sender, hint, message});
    }
    // Messages raised on the tick thread reach the views on the UI thread; one
    // queue for all threads keeps them in the order they were raised. A run's
    // key is only compared, never followed, so a run deleted meanwhile does no
    // harm.
    if (wxThread::IsMain()) {
        DeliverPending();
    } else if (first) {
        CallAfter([this] { DeliverPending(); });
    }
}

void CScheduleDoc::TellRunFailure(const std::string& why) {
    if (!IsAutomaticMode()) RunFailureTeller()(why);
}

std::vector<CPacketSourceBase*> CScheduleDoc::EndedSources() const {
    const CPacketSink* sink = GetPacketSink();
    return sink ? sink->SourcesNotDelivering(Sources()) : std::vector<CPacketSourceBase*>();
}

void CScheduleDoc::TellEndedSources(std::span<CPacketSourceBase* const> ended) {
    if (IsAutomaticMode()) return;
    const SilentSourcesNews news = NewsOfSilentSources(ended, IsManual());
    const std::string when = TimeText(platform::UnixTimeSeconds());
    for (const CPacketSourceBase* source : ended) {
        // A null source counts as capturing, so it is skipped.
        const SourceCondition condition =
            source ? source->Condition() : SourceCondition::kCapturing;
        if (condition == SourceCondition::kCapturing) continue;  // up again meanwhile
        const CDeviceInfo* device = source->GetDeviceInfo();
        // A source without device info is keyed by index 0 and an empty adapter name.
        const SourceLineKey key{device ? device->sourceIndex : 0,
                                device ? device->adapterName : std::string(),
                                static_cast<int>(condition)};
        // try_emplace adds a line the first time a key is seen; the map entry's address stays
        // fixed and is the row's key, so the same source and condition update one row, the third
        // time adding " (3 times)".
        const auto [entry, added] = sourceLines_.try_emplace(key);
        SourceLine& line = entry->second;
        ++line.times;
        std::string text = source->ConditionNote();
        if (line.times > 1) text += " (" + std::to_string(line.times) + " times)";
        BroadcastMessage(
            nullptr, viewhint::kDisplayMessage,
            CDisplayMessage{text, when, added ? CDisplayMessage::kAdd : CDisplayMessage::kUpdate,
                            &line, true});
    }
    // Empty lines add no row; only the box for the untold sources is shown.
    if (!news.untold.empty()) TellLater(link_, std::string(), news.untold);
}

std::function<void(const std::string&)> CScheduleDoc::RunFailureTeller() {
    // The lambda holds the Link by value, so it can run after the document is gone.
    return [link = link_](const std::string& why) { TellLater(link, why, why); };
}

void CScheduleDoc::TellLater(const std::shared_ptr<Link>& link, const std::string& lines,
                             const std::string& box) {
    // Without an application nothing is told.
    if (!wxTheApp) return;
    wxTheApp->CallAfter([link, lines, box] {
        // doc is read on the UI thread, where the destructor clears it, so no line reaches a
        // deleted document.
        if (link->doc) link->doc->AddMessageLines(lines);
        if (box.empty()) return;
        if (CCaptureAppContext* context = GetCaptureAppContext()) {
            context->ReportCaptureProblem(box);
        }
    });
}

void CScheduleDoc::AddMessageLines(const std::string& text) {
    const std::string when = TimeText(platform::UnixTimeSeconds());
    const std::vector<std::string_view> lines = SplitLines(text);
    // The list shows the newest row first.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        AddRunMessage(std::string(*line), when, nullptr);
    }
}

void CScheduleDoc::DeliverPending() {
    for (;;) {
        // Each message is moved out and the lock released before the views see it, so a view that
        // raises a message during delivery appends to the queue rather than blocking on the
        // non-recursive pendingLock_.
        Pending next;
        {
            std::lock_guard guard(pendingLock_);
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        UpdateAllViewsWithHint(this, next.sender, next.hint, &next.message);
    }
}

void CScheduleDoc::FailAutomaticRun(const std::string& why) {
    if (CCaptureAppContext* context = GetCaptureAppContext()) context->AutomaticRunFailed(why);
    CloseMainWindow();
}

std::string CScheduleDoc::FailureWithReason(const std::string& failure, const std::string& reason) {
    // E.g. failure "cannot start" with reason "no folder" gives "cannot start: no folder"; an
    // empty reason leaves the failure alone.
    return reason.empty() ? failure : failure + ": " + reason;
}

std::string CScheduleDoc::FileFailure(const std::string& path, const char* what, int error) {
    // Error 0 adds no reason; any other number adds the generic category's text for that error
    // after the path and `what`.
    return FailureWithReason("\"" + path + "\": " + what,
                             error ? std::generic_category().message(error) : std::string());
}

std::string CScheduleDoc::OutputFolderFailure(const omScheduleObject& run, const char* what) {
    return FileFailure(ScheduleOutputFolder(run.Settings().Schedule().directory), what,
                       run.OutputErrno());
}

void CScheduleDoc::CloseMainWindow() {
    if (!wxTheApp) return;
    // The close is posted, so it happens after the caller's current work; with no top window
    // nothing closes.
    wxTheApp->CallAfter([] {
        if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close();
    });
}
