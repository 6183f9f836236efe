#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/capture_doc_base.h"
#include "capture/packet_sink.h"
#include "foundation/ui/message_list.h"
#include "platform/recursive_lock.h"
#include "stats/reports/schedule_object.h"

// The base of the documents that run on a weekly schedule (reports, scheduled
// collections). It owns the runs and their life cycle: it plans the next run
// on tick source 1, starts a run when it is due (the document then collects),
// ends it, and ends every run when the document closes; it shows one status
// line per run in its message views (view hint 14, the run as the row's key).
// What a run writes is the derived document's: it opens it when the run
// starts, undoes that when collecting cannot start, and finishes it when the
// run ends. A run that cannot start is told with its reason (a line, a
// message box) and the next period is planned all the same. In automatic
// mode the document makes one run and closes the main window when it ends.
// Save and Save As are always disabled.
//
// Threads: a run's tick (tick thread, hub lock held) only marks it due and
// hands its start or end to the UI thread, which alone starts and stops
// collecting, plans, and finishes runs. An ending run leaves the running
// list on the tick, so no packet reaches it afterwards. Packets arrive on
// capture threads (hub lock held); the document's lock guards the run
// lists. Cancelling a run waits for the hub, so it is never done under the
// document's lock. Run messages may arise on any thread; they reach the
// views on the UI thread in the order they were raised.
class CScheduleDoc : public vexaBaseDoc<wxDocument>, public omScheduleOwner {
  public:
    // The words of the run lines.
    struct RunTexts {
        const char* scheduled = "";    // the run waits for its start
        const char* runningTill = "";  // the run collects until its end
        const char* failure = "";      // the run could not be made or started
        const char* run = "";          // the run as the subject of a sentence
    };

    explicit CScheduleDoc(const RunTexts& texts);
    ~CScheduleDoc() override;

    // Reads the document's settings from its sink; false when they are not
    // there.
    virtual bool LoadSettings() { return false; }
    // Manual mode: runs start and stop by hand, none is planned.
    virtual bool IsManual() const { return false; }
    // Makes the next run on tick source 1 while scheduling is active.
    virtual void ScheduleNext();
    // The view's first messages: the temporary files that a crash left in the
    // output folder go, then the first run is made when there is none and
    // the document plans its runs.
    void ScheduleFirst();
    // Opens what the run writes and makes sure the document collects (UI
    // thread); `failure` is told why a start failed.
    bool StartRun(omScheduleObject& run, std::string& failure);
    // A run that could not start goes: its line and a message box (one for
    // the same failure in a row; in automatic mode, the failed run) say why,
    // and the next run is planned (UI thread).
    void DropFailedRun(omScheduleObject& run, const std::string& failure);
    // Finishes a run that has ended, and stops collecting when no run needs
    // it soon (UI thread).
    void EndRun(const omScheduleObject& run);
    // Stops collecting and ends every run: a running one is finished, the
    // others are dropped; `removeLines` also takes away their lines. Returns
    // the first run's failure to finish (empty: none failed). In automatic
    // mode a run ended so was cut short as the program ends: the application
    // hears of its failure, or of the cut and what was written.
    std::string StopAll(bool removeLines = false);

    bool IsSchedulingActive() const { return schedulingActive_.load(); }

    // In automatic mode, once every packet source the sink chooses has
    // stopped for good, nothing more can be collected: the runs end at once
    // (a running one writes what it collected) and the program ends with
    // the status of a run cut short.
    void OnSourceLost() override;

    // omScheduleOwner (tick thread): start and end are handed to the UI
    // thread.
    bool OnRunStart(omScheduleObject& run) override;
    void OnRunEnd(omScheduleObject& run) override;
    void OnRunFailed(omScheduleObject& run) override;
    bool IsAutomaticMode() const override;

    void AddRunMessage(const std::string& text, const std::string& text2,
                       const omScheduleObject* run);
    void UpdateRunMessage(const omScheduleObject* run, const std::string& text,
                          const std::string& text2);
    void RemoveRunMessage(const omScheduleObject* run);
    // Nothing in automatic mode; otherwise the views but the sender get the
    // hint with the message (on the UI thread).
    void BroadcastMessage(wxView* sender, int hint, const CDisplayMessage& message);
    // Tells the user why a run's output failed: a line in the document's
    // window and a message box, shown on the UI thread (called on any
    // thread). Nothing in automatic mode, where the run fails instead.
    void TellRunFailure(const std::string& why);
    // The sources the sink's settings choose that have ended, were removed
    // or are down.
    std::vector<CPacketSourceBase*> EndedSources() const;
    // Tells of them as TellRunFailure does, a line of the window for each
    // source and condition: a run that finds the same again updates that
    // line (its time, how many times) instead of adding one. A planned run
    // is unattended: it opens no message box. A start by hand gets one for
    // the sources no box or notice has told of yet (UI thread).
    void TellEndedSources(std::span<CPacketSourceBase* const> ended);

    // vexaBaseDoc: the sink's packets go to the running runs; a sink handed
    // back (a failed open) no longer calls into the document.
    void SetPacketSink(CPacketSink* sink) override;
    bool AllowsAutoStart() override { return IsManual(); }
    int GetTickSource() override { return 0; }
    bool SupportsSettingsApply() override { return true; }

    // wxDocument: a schedule document is never saved; closing ends its runs.
    bool Save() override { return false; }
    bool SaveAs() override { return false; }
    bool IsModified() const override { return false; }
    bool OnCloseDocument() override;

  protected:
    // Takes away the temporary files a killed run left in the output folder
    // (and in folders of its own there).
    virtual void RemoveStaleTemporaries(const std::string& folder);
    // The schedule part of the document's settings.
    virtual const omScheduleInfo& ScheduleSettings() const = 0;
    // A new run of the document's settings.
    virtual std::unique_ptr<omScheduleObject> NewRun() = 0;
    // Opens what a starting run writes; false with `failure` (preset to the
    // failure text) told why.
    virtual bool OpenRun(omScheduleObject& run, std::string& failure) = 0;
    // Undoes OpenRun for a run that cannot collect.
    virtual void AbortRun(omScheduleObject& run) = 0;
    // Completes a run that has collected and no longer belongs to the
    // document; the failure of its output, or empty.
    virtual std::string FinishRun(std::unique_ptr<omScheduleObject> run) = 0;
    // The sink's packet callback; its owner is this document as CScheduleDoc.
    virtual CPacketSink::PacketCallback PacketCallback() const = 0;

    // Ends every run without a close (a document deleted after a failed
    // open); the derived document's destructor calls it.
    void EndRuns();
    // Adds the run to the document's runs; false (the run deleted) while
    // StopAll takes them away.
    bool AddRun(std::unique_ptr<omScheduleObject> run);
    // Every live run or every running one, as the derived document's type
    // (copies taken under the lock).
    template <class Run>
    std::vector<Run*> RunsAs(bool runningOnly) {
        std::lock_guard guard(lock_);
        std::vector<Run*> runs;
        if (runningOnly) {
            for (omScheduleObject* run : running_) runs.push_back(static_cast<Run*>(run));
        } else {
            for (const RunEntry& entry : runs_) runs.push_back(static_cast<Run*>(entry.run.get()));
        }
        return runs;
    }
    bool HasRuns() const;
    // Calls `visit` with every running run under the document's lock (capture
    // threads).
    template <class Run, class Visit>
    void ForEachRunning(Visit visit) {
        std::lock_guard guard(lock_);
        for (omScheduleObject* run : running_) visit(*static_cast<Run*>(run));
    }
    const RunTexts& Texts() const { return texts_; }

    // The local time formatted for the messages ("%c").
    static std::string TimeText(int64_t when);
    // Automatic mode: the program ends with the main window.
    virtual void CloseMainWindow();
    // Automatic mode: the run failed; the application says why and the main
    // window closes.
    void FailAutomaticRun(const std::string& why);
    // "\"<the run's output folder>\": <what>: <the system's reason>", the
    // reason of a failure there (the run's output error).
    static std::string OutputFolderFailure(const omScheduleObject& run, const char* what);
    // "<failure>: <reason>", or the failure alone when there is no reason.
    static std::string FailureWithReason(const std::string& failure, const std::string& reason);
    // "\"<path>\": <what>: <the system's words for `error`>" (no reason for 0).
    static std::string FileFailure(const std::string& path, const char* what, int error);
    // Tells as TellRunFailure does, for a run that outlives the document (a
    // report the worker writes): once the document is gone, only the message
    // box is shown. Called on any thread.
    std::function<void(const std::string& why)> RunFailureTeller();

  private:
    // What a teller finds of the document: cleared when the document goes
    // (both on the UI thread).
    struct Link {
        CScheduleDoc* doc = nullptr;
    };
    // A run and the number it was added under: a start or end handed to the
    // UI thread finds its run by the number, never by an address that a
    // newer run may have taken meanwhile.
    struct RunEntry {
        std::unique_ptr<omScheduleObject> run;
        uint64_t serial = 0;
        bool collected = false;  // it joined the running list
    };
    struct Pending {
        wxView* sender = nullptr;
        int hint = 0;
        CDisplayMessage message;
    };

    // What StopRuns ended.
    struct StoppedRuns {
        size_t count = 0;      // runs ended
        size_t collected = 0;  // of them, runs that had begun to collect
        std::string failure;   // the first one's failure to finish
    };
    // StopAll's work, without telling the application.
    StoppedRuns StopRuns(bool removeLines);
    // Automatic mode: tells the application how the stopped runs ended, `how`
    // saying what cut them short.
    void TellAutomaticCut(CCaptureAppContext::AutomaticRunCut cut, const std::string& how,
                          const StoppedRuns& stopped);
    // Takes the run out of both lists; false when it was in neither.
    // `collected`: whether it had joined the running list.
    bool TakeRun(const omScheduleObject& run, std::unique_ptr<omScheduleObject>& owned,
                 bool* collected = nullptr);
    // The run added under `serial`; null when it is gone.
    omScheduleObject* RunOfSerial(uint64_t serial) const;
    // The serial of the run (0 when it is not the document's); `leaveRunning`
    // also takes it off the running list. Under the document's lock.
    uint64_t SerialOf(const omScheduleObject& run, bool leaveRunning);
    // The UI thread's side of OnRunStart.
    void BeginRun(uint64_t serial);
    // Hands the queued messages to the views (UI thread).
    void DeliverPending();
    // Adds a line to the window for every line of the text (one message a
    // row), in the text's order from the top.
    void AddMessageLines(const std::string& text);
    // On the UI thread: the lines in the document's window (while it lives)
    // and, unless `box` is empty, a message box with it.
    static void TellLater(const std::shared_ptr<Link>& link, const std::string& lines,
                          const std::string& box);

    // A packet source's condition, as one line of the window tells it: the
    // source's number and adapter, and the condition.
    using SourceLineKey = std::tuple<uint32_t, std::string, int>;
    struct SourceLine {
        int times = 0;  // runs that found the source so
    };

    RunTexts texts_;
    // The lines of TellEndedSources; a line's entry is its key in the views
    // (UI thread).
    std::map<SourceLineKey, SourceLine> sourceLines_;
    mutable platform::RecursiveLock lock_;
    std::vector<RunEntry> runs_;
    std::vector<omScheduleObject*> running_;
    uint64_t lastSerial_ = 0;
    // The failure of the last planned start when it failed (UI thread).
    std::string lastStartFailure_;
    std::atomic<bool> schedulingActive_{false};
    std::atomic<int64_t> nextStart_{0};
    // Set while StopAll takes the runs away: a run starting meanwhile on the
    // tick thread is refused and makes no next run.
    bool stopping_ = false;

    std::mutex pendingLock_;
    std::deque<Pending> pending_;
    std::shared_ptr<Link> link_;

    wxDECLARE_ABSTRACT_CLASS(CScheduleDoc);
};

// A schedule document whose runs are `Run`s of settings of type `Info`, which
// the document keeps a copy of.
template <class Run, class Info>
class CScheduleDocOf : public CScheduleDoc {
  public:
    explicit CScheduleDocOf(const RunTexts& texts) : CScheduleDoc(texts), settings_(new Info()) {}

    const Info& Settings() const { return *settings_; }
    const omScheduleInfo& ScheduleSettings() const override { return *settings_; }
    // Every live run and the running ones (copies taken under the lock).
    std::vector<Run*> Runs() { return RunsAs<Run>(false); }
    std::vector<Run*> RunningRuns() { return RunsAs<Run>(true); }

  protected:
    // A copy of the settings stored as `key` in the sink's `section`; null
    // when they are not there.
    Info* CopyStoredSettings(const char* section, const char* key) const {
        CPacketSink* sink = GetPacketSink();
        omDir stored;
        if (!sink || !sink->Settings().FindSubDir(section, stored)) return nullptr;
        const auto* value =
            static_cast<const Info*>(stored.FindNamedValue(key, &Info::CreateInstance));
        return value ? static_cast<Info*>(value->Clone()) : nullptr;
    }

    omRef<Info> settings_;
};
