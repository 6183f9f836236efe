#pragma once

#include <wx/app.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/gui/address_app_context.h"
#include "capture/capture_manager.h"
#include "capture/gui/capture_app_context.h"
#include "capture/packet_sink.h"
#include "capture/tick_notification_source.h"
#include "foundation/ui/ui_app_context.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/registry_key.h"
#include "platform/termination_signals.h"
#include "platform/worker_thread.h"
#include "shell/gui/app_fonts_settings.h"
#include "shell/gui/command_line.h"
#include "shell/gui/instance_message_queue.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/modal_dialog_ender.h"
#include "shell/gui/settings_folder_lock.h"
#include "shell/gui/single_instance.h"
#include "shell/gui/vexa_settings_manager.h"

class CaptureEngines;
class CPacketSinkView;
class CGridFontCache;
class CRecentFileHistory;
class CVexaHelpService;
struct DumpWriterSettings;
class IF_UserDataFolderUi;
class omComboDocTemplate;
class wxDocManager;
class wxDocTemplate;

// The classification of the running system that the capture manager and the
// driver starter branch on: 11 for a 64-bit Linux (as a current 64-bit
// system), 10 for a 32-bit one.
uint32_t ClassifyOperatingSystem();

// The application object: it owns the engines (filter bits, decode
// libraries and time reference, the capture manager, the two tick sources,
// the settings tree), runs start-up in a fixed order that stops at the first
// failure, opens documents from files, from the command line and from later
// starts of the program, broadcasts view hints to the open documents and
// takes everything down in a fixed order at exit.
class CVexaApp : public wxApp,
                 public CCaptureAppContext,
                 public CAddressAppContext,
                 public omUiAppContext,
                 public IF_MainFrameOwner {
  public:
    CVexaApp();
    ~CVexaApp() override;

    // The process's arguments as the system gave them, before the toolkit
    // converted them.
    void KeepArguments(int count, char** values);
    // Where the start tells why the toolkit could not open its display: the
    // caller outlives the application object, which goes with a failed
    // start.
    void TellDisplayFailureTo(std::string* why) { displayFailure_ = why; }

    // Starts the toolkit on its display; false, with why told (see
    // TellDisplayFailureTo), when it cannot open it.
    bool Initialize(int& argc, wxChar** argv) override;

    // Start-up and shut-down.
    bool OnInit() override;
    // The main loop; its status, or 1 when an automatic run failed (its
    // settings file did not apply, or its document could not do its work).
    int OnRun() override;
    int OnExit() override;

    // CCaptureAppContext and CAddressAppContext
    CCaptureManager& GetCaptureManager() override { return captureManager_; }
    CDecodeModuleManager& GetDecodeModuleManager() override;
    CFilterBitRegistry& GetFilterBitRegistry() override;
    CAddrDatabase& GetAddrDatabase() override;
    CTickNotificationSource* GetTickSource(int which) override;
    const CTimeReference& GetTimeReference() const override;
    omSettingsManager* GetSettingsManager(uint32_t filterBit) override;
    int RunSettingsDialog(omSettingsManager& manager, wxWindow* parent) override;
    bool IsAutomaticMode() const override { return automatic_; }
    bool IsEndingOnSignal() const override { return signalled_.load(); }
    bool IsAutoStart() const override;
    bool IsEasyStatistics() const override;
    void UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject* object) override;
    void PostDocumentsHint(uint32_t hint, void* object) override;
    bool PostWorkerJob(const void* owner, std::function<void()> run,
                       std::function<void()> drop) override;
    void CancelWorkerJobs(const void* owner) override;
    wxDocument* OpenSinkDocument(CPacketSink* sink, const std::string& path) override;

    // omUiAppContext
    omHelpService* GetHelpService() override;
    omDir* GetSettingsTree() override { return &settingsTree_; }

    // IF_MainFrameOwner
    int ReadSetting(const char* name, int fallback) override;
    void WriteSetting(const char* name, int value) override;
    void OnMainFrameCloseBegins() override { StopTakingHandOvers(); }
    void OnMainFrameCloseCalledOff() override;
    void OnMainFrameClosing() override;
    CRegistryKey& GetSettingsKey() override { return settingsKey_; }
    platform::RegistryStore& GetRegistryStore() override;
    std::string GetRegistryBasePath() const override;
    IF_FontSettingsTarget& GetFontTarget() override { return fontTarget_; }
    void ShowHelpContext(uint32_t context) override;
    bool ShowTipOfTheDay(int tip) override;
    void OnShortcutKeysChanged(const std::vector<CShortcutKey>& keys) override;

    // The packet-list font every packet-list grid takes (hint 12 tells the
    // views that it changed); null before start-up read it.
    const CGridFontCache* GetPacketListFont() const;
    // The fonts and size of the two dump panes, as the fonts page left them.
    DumpWriterSettings GetDumpWriterSettings() const;
    // The main window's menus for a document window, with the recent files
    // and the shortcut keys of the main window's.
    wxMenuBar* CreateDocumentMenuBar() override;
    void ReportCaptureProblem(const std::string& text) override { ShowMessage(text, true); }
    void AutomaticRunFailed(const std::string& why) override;
    void AutomaticRunCutShort(AutomaticRunCut cut, const std::string& why) override;
    void AutomaticRunDone() override { automaticRunDone_ = true; }
    // The recent-file list of the File menu; null before start-up made it.
    CRecentFileHistory* GetRecentFiles() const;
    // Opens recent file `index`; a file that does not open leaves the list.
    wxDocument* OpenRecentFile(size_t index);

    // A stored packet list opened in a new document with a "Memory Buffer"
    // sink; null when it did not open or there is no Packet Sources window.
    wxDocument* OpenDocumentFile(const std::string& path);
    // Every file of the command line: with "r" a report generator with the
    // file as its settings, with "c" a scheduled collector, else a stored
    // packet list. The last document opened, or null; the files that did
    // not open go to `notOpened` when one is given.
    wxDocument* OpenCommandLineFile(const vexaCommandLineInfo& info,
                                    std::vector<std::string>* notOpened = nullptr);
    // One file of the command line, as above; null when it did not open.
    wxDocument* OpenCommandLineEntry(const vexaCommandLineInfo& info, const std::string& file);
    // A document of the sink type named by the string id, with the file as
    // its settings.
    wxDocument* OpenWithSinkType(uint32_t nameId, const std::string& path);
    // The sink view of the Packet Sources window, or null.
    CPacketSinkView* GetSinkView();
    wxDocument* GetPacketSourceDocument();
    // Posts the colour reset job for every packet-list document.
    void ResetPacketTypesInPacketLists();
    // Closes the main window once the current event is done.
    void PostCloseMainWindow();

    CMainFrame* GetMainFrame() const { return mainFrame_; }
    // The worker thread takes jobs (from the main frame's creation until it
    // goes).
    bool IsWorkerRunning() const { return worker_.IsRunning(); }
    uint32_t OsCode() const { return osCode_; }
    bool IsStartupDone() const { return startupDone_; }
    const vexaCommandLineInfo& CommandLine() const { return commandLine_; }
    // Command lines of later starts carried out so far.
    size_t HandledInstanceMessages() const { return handledMessages_; }
    const CRegistryKey& SettingsKey() const { return settingsKey_; }
    wxDocTemplate* FindTemplate(SinkDocumentKind kind) const;

  protected:
    // Tells the user; tests record the messages instead.
    virtual void ShowMessage(const std::string& text, bool error);
    // The parameters of the command line (without the program name).
    virtual std::vector<std::string> CommandLineParams() const;
    // How the user chooses the user data folder when none is stored.
    virtual std::unique_ptr<IF_UserDataFolderUi> MakeUserDataFolderUi();

  private:
    enum class ShellResult { kContinue, kEnd, kEndQuietly };

    bool InitInstance();
    void ExitInstance();
    bool CheckSingleInstance();
    // Takes the settings folder for this program; false (this start ends)
    // when another program holds it: the start is handed over to that one
    // or refused with a message that names it.
    bool TakeSettingsFolder(const InstanceMessage& message);
    // How a later start waits for a running program: it says so when that
    // one is ending, and a signal cuts the wait short.
    SingleInstance::Waiting HandOverWaiting();
    // Says how a start that ends without running came to end and sets its
    // exit status; `lockFolder` is the folder whose lock it found held.
    void TellStartEnded(SingleInstance::Outcome outcome, const InstanceHolder& holder,
                        const std::string& error, const std::string& lockFolder);
    // The program has begun to end: later starts, and those whose command
    // lines wait, are answered so (any thread).
    void StopTakingHandOvers();
    bool OpenSettingsKey();
    bool LoadEngines();
    bool InitUserData();
    void CreateTemplates();
    bool CreateMainFrame();
    void StartCapture();
    ShellResult RunShellCommand();
    void LoadFrameState();
    // Carries out a later start's command line; what did not open and why,
    // or empty. What it tells the user is shown after the start's answer.
    std::string RunInstanceMessage(const InstanceMessage& message);
    // Tells the user, or holds the message while a later start's command
    // line is carried out.
    void Tell(const std::string& text, bool error);
    // Whether a packet sink can still be made for `path`; tells why not.
    bool SinkSlotFree(const CPacketSinkView& view, const std::string& path);
    void LoadStartupSettings();
    void OnCommand(wxCommandEvent& event);
    void EndQuietly();
    // SIGTERM, SIGINT or SIGHUP came: every open menu ends as Escape ends it
    // and every modal dialog as Cancel ends it, then the program ends as
    // File > Exit ends it, asking nothing (on the UI thread).
    void EndOnSignal();
    // The last step of EndOnSignal, once no menu or dialog is open.
    void CloseOnSignal();
    // The X display was lost (on the UI thread, inside the call that found
    // it): the program ends as a signal ends it but touches no window. Runs
    // of reports and collections end and write what they collected, the
    // data file and the recent files are stored; the window placement stays
    // as last stored. Returns the exit status.
    int EndOnDisplayLoss();
    // The exit status: a start-up failure's, else an automatic run's outcome
    // (a failure, lost sources, a cut, in that order), else `status`. An
    // automatic run asked to end before its run was made (while it starts)
    // was cut short too, and says so.
    int ExitStatus(int status);
    // The data file, and the message that names what could not be stored.
    void StoreUserData();
    // A signal came during start-up: start-up goes no further, and the main
    // loop ends as soon as it runs (EndOnSignal).
    bool StartupCutShort() const { return signalled_.load(); }
    // An unattended run's settings files can run: they are of the kind its
    // switch names, a collection ends by itself, every statistics module
    // exists. Otherwise says why on standard error; checked before anything
    // is opened or written.
    bool AutomaticRunFilesUsable();
    // Says why the command line's settings file opened no document; an
    // automatic run then ends with a failure status.
    void SettingsFileNotApplied(const std::string& path);

    uint32_t osCode_ = 0;
    CRegistryKey settingsKey_;
    CCaptureManager captureManager_;
    omDir settingsTree_;
    std::unique_ptr<CaptureEngines> engines_;
    // The fonts go to the packet grids' and the statistics grids' own fonts.
    CAppFontTarget fontTarget_;
    // The menu bars of document windows that show the main window's menus.
    std::vector<wxMenuBar*> documentMenuBars_;
    std::unique_ptr<CVexaHelpService> help_;
    // The settings dialog that holds every settings page of the program.
    std::unique_ptr<CVexaSettingsManager> settingsManager_;
    CTickNotificationSource tickSource1_{1000, true};
    CTickNotificationSource tickSource2_{1000, false};
    std::string userDataFolder_;
    std::string dataFileNote_;  // told after start-up: the data file was damaged
    std::string registryNote_;  // told after start-up: the registry file was damaged
    InstanceMessageQueue handovers_{
        [this](const InstanceMessage& m) { return RunInstanceMessage(m); }};
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<SettingsFolderLock> settingsLock_;

    wxDocManager* docManager_ = nullptr;
    omComboDocTemplate* packetSourcesTemplate_ = nullptr;
    std::map<SinkDocumentKind, wxDocTemplate*> templates_;
    CMainFrame* mainFrame_ = nullptr;
    // Runs the documents' long jobs and the packet lists' detail decodes
    // while the main frame exists.
    platform::WorkerThread worker_;

    vexaCommandLineInfo commandLine_;
    bool automatic_ = false;
    bool startupDone_ = false;
    bool exited_ = false;
    // Ends the menus and modal dialogs before the program ends on a signal.
    ModalDialogEnder modalDialogs_;
    // Turns the signals that ask the program to end into EndOnSignal.
    platform::TerminationSignals signals_;
    // Set (on the signal thread) once such a signal came: nobody is asked
    // anything any more, and a start-up under way stops.
    std::atomic<bool> signalled_{false};
    int exitStatus_ = 0;
    // Set on the tick or worker thread by a document whose automatic run failed.
    std::atomic<bool> automaticRunFailed_{false};
    // Set by a document whose automatic run lost every packet source, or was
    // cut short as the program ended (UI thread, also inside a display loss).
    bool automaticRunSourcesLost_ = false;
    bool automaticRunStopped_ = false;
    // Set by the document whose automatic run reached its end.
    bool automaticRunDone_ = false;
    size_t handledMessages_ = 0;
    // When a later start stops waiting for a running program to take it.
    std::chrono::steady_clock::time_point handOverDeadline_{};
    struct HeldMessage {
        std::string text;
        bool error;
    };
    // The process's arguments (without the program name), as bytes.
    std::vector<std::string> arguments_;
    std::string* displayFailure_ = nullptr;
    // Set while a later start's command line is carried out.
    std::vector<HeldMessage>* heldMessages_ = nullptr;
    // Shows what a later start's files told, after its answer.
    void ShowHeldMessages(const std::vector<HeldMessage>& held);
};

// The running application object, or null (tests run other applications).
CVexaApp* GetVexaApp();
