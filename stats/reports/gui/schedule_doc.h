#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/gui/capture_doc_base.h"
#include "foundation/ui/message_list.h"
#include "stats/reports/schedule_object.h"

// The base of the documents that run on a weekly schedule (reports, scheduled
// collections): it hears of each run's start, end and failure and shows one
// status line per run in its message views (view hint 14, the run as the
// row's key). Save and Save As are always disabled.
//
// Run messages may arise on the tick thread; they reach the views on the UI
// thread in the order they were raised.
class CScheduleDoc : public vexaBaseDoc<wxDocument>, public omScheduleOwner {
  public:
    CScheduleDoc();

    // omScheduleOwner: by default a run is refused and nothing is shown.
    bool OnRunStart(omScheduleObject& run) override { return false; }
    void OnRunEnd(omScheduleObject& run) override {}
    void OnRunFailed(omScheduleObject& run) override {}
    bool IsAutomaticMode() const override;

    void AddRunMessage(const std::string& text, const std::string& text2,
                       const omScheduleObject* run);
    void UpdateRunMessage(const omScheduleObject* run, const std::string& text,
                          const std::string& text2);
    void RemoveRunMessage(const omScheduleObject* run);
    // Nothing in automatic mode; otherwise the views but the sender get the
    // hint with the message (on the UI thread).
    void BroadcastMessage(wxView* sender, int hint, const CDisplayMessage& message);

    // vexaBaseDoc.
    bool AllowsAutoStart() override { return true; }
    int GetTickSource() override { return 1; }
    bool SupportsSettingsApply() override { return false; }

    // wxDocument: a schedule document is never saved.
    bool Save() override { return false; }
    bool SaveAs() override { return false; }
    bool IsModified() const override { return false; }

  protected:
    // The local time formatted for the messages ("%c").
    static std::string TimeText(int64_t when);
    // Automatic mode: the program ends with the main window.
    virtual void CloseMainWindow();
    // Automatic mode: the run failed; the application says why and the main
    // window closes.
    void FailAutomaticRun(const std::string& why);
    // "\"<the run's output folder>\": <what>", the reason of a failure there.
    static std::string OutputFolderFailure(const omScheduleObject& run, const char* what);
    // "<failure>: <reason>", or the failure alone when there is no reason.
    static std::string FailureWithReason(const char* failure, const std::string& reason);

    // The runs a document owns, as pointers; the caller holds its lock.
    template <class Run>
    static std::vector<Run*> RunPointers(const std::vector<std::unique_ptr<Run>>& runs) {
        std::vector<Run*> pointers;
        for (const auto& run : runs) pointers.push_back(run.get());
        return pointers;
    }
    // The owned run that is `run`, or null.
    template <class Run>
    static Run* FindRun(const std::vector<std::unique_ptr<Run>>& runs, const omScheduleObject& run) {
        for (const auto& own : runs) {
            if (own.get() == &run) return own.get();
        }
        return nullptr;
    }
    // Takes the run out of the owned and the running runs; false when it was
    // not owned.
    template <class Run>
    static bool TakeOwnedRun(std::vector<std::unique_ptr<Run>>& runs, std::vector<Run*>& running,
                        Run* run, std::unique_ptr<Run>& owned) {
        std::erase(running, run);
        const auto it = std::find_if(runs.begin(), runs.end(),
                                     [run](const auto& own) { return own.get() == run; });
        if (it == runs.end()) return false;
        owned = std::move(*it);
        runs.erase(it);
        return true;
    }

  private:
    struct Pending {
        wxView* sender = nullptr;
        int hint = 0;
        CDisplayMessage message;
    };

    // Hands the queued messages to the views (UI thread).
    void DeliverPending();

    std::mutex pendingLock_;
    std::deque<Pending> pending_;

    wxDECLARE_ABSTRACT_CLASS(CScheduleDoc);
};
