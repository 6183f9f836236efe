#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CCaptureManager;
class CDecodeModuleManager;
class CFilterBitRegistry;
class CPacketSink;
class CTickNotificationSource;
class CTimeReference;
class omSettingsManager;
class wxWindow;
class wxDocument;
class wxMenuBar;
class wxObject;
class wxView;

// What the capture windows and the capture documents need of the application
// object: its engines, its settings dialog, its flags, the way to reach every
// open document's views and the application's worker thread, and the document
// templates that open a sink's document. The application implements this next
// to its wx application class; windows and documents find it there.
class CCaptureAppContext {
  public:
    // The two application tick sources: 1 fixed 500 ms, 2 clock-driven 500 ms.
    static constexpr int kFixedTickSource = 1;
    static constexpr int kClockTickSource = 2;

    virtual CCaptureManager& GetCaptureManager() = 0;
    virtual CDecodeModuleManager& GetDecodeModuleManager() = 0;
    virtual CFilterBitRegistry& GetFilterBitRegistry() = 0;
    // Tick source 1 or 2; null for any other number.
    virtual CTickNotificationSource* GetTickSource(int which) = 0;
    // The calibrated time reference that new packet lists copy.
    virtual const CTimeReference& GetTimeReference() const = 0;
    // The settings dialog's manager, with the filter bit handed to every
    // page; null when the application has none.
    virtual omSettingsManager* GetSettingsManager(uint32_t filterBit) = 0;
    // Runs the settings dialog over the manager's visible pages: wxID_OK or
    // wxID_CANCEL. By default the plain dialog; the application's keeps its
    // page and size between runs.
    virtual int RunSettingsDialog(omSettingsManager& manager, wxWindow* parent);
    // Command-line switch "o": documents close without asking to save.
    virtual bool IsAutomaticMode() const = 0;
    // The program ends on a signal: nobody is asked anything any more.
    virtual bool IsEndingOnSignal() const { return false; }
    // "AutoStart": new documents start collecting at once.
    virtual bool IsAutoStart() const = 0;
    // "EasyStats" (on unless the user turned it off): statistics types go by
    // their short names in titles and reports.
    virtual bool IsEasyStatistics() const { return true; }

    // UpdateAllViews on the Packet Sources document and every document of the
    // live and file packet-list, statistics and load-over-time templates.
    virtual void UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject* object) = 0;
    // The same, posted to the UI thread from any thread: object is passed
    // through untouched.
    virtual void PostDocumentsHint(uint32_t hint, void* object) = 0;
    // Posts a job to the application's worker thread (platform::WorkerThread
    // says how jobs run, are dropped and cancelled): `run` on the worker,
    // or `drop` in its place when the job will not run (no worker, or
    // cancelled). `owner` is the object whose end frees what the job reads:
    // it calls CancelWorkerJobs first; null for a job that owns what it
    // reads. False when the job was dropped here.
    virtual bool PostWorkerJob(const void* owner, std::function<void()> run,
                               std::function<void()> drop) = 0;
    // Drops the owner's queued worker jobs and waits, with no time limit,
    // for its running one: after it, no job reads what the owner frees. UI
    // thread.
    virtual void CancelWorkerJobs(const void* owner) = 0;
    // Opens the sink's document through the template of its kind with the
    // path (empty: a new document); null when no document opened.
    virtual wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) = 0;
    // A new menu bar with the main window's menus, to which a document
    // window adds its own; null when the application has none.
    virtual wxMenuBar* CreateDocumentMenuBar() { return nullptr; }
    // Tells the user why a collection the user started cannot run (there
    // is no capture) or why a scheduled run's output failed; an application
    // without a way to tell says nothing. Called on the UI thread.
    virtual void ReportCaptureProblem(const std::string& text) {}
    // An automatic run that could not do its work says why; the program then
    // ends with a failure status. Called on any thread (tick, worker).
    virtual void AutomaticRunFailed(const std::string& why) {}
    // What ended an automatic run before the end of its period.
    enum class AutomaticRunCut {
        kSourcesLost,  // every packet source it collects from stopped for good
        kStopped,      // the program was asked to end (a signal, a lost display)
    };
    // An automatic run ended before the end of its period; it says how and
    // what it wrote, and the program then ends with the status of that cut
    // (unless a failure's). UI thread.
    virtual void AutomaticRunCutShort(AutomaticRunCut cut, const std::string& why) {}
    // An automatic run reached the end of its period and finished its output
    // (a report's may still fail on the worker). UI thread.
    virtual void AutomaticRunDone() {}

  protected:
    ~CCaptureAppContext() = default;
};

// The running wx application's context, or null when it provides none.
CCaptureAppContext* GetCaptureAppContext();
