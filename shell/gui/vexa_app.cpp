#include "shell/gui/vexa_app.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "addressdb/gui/addr_info_ctx_cmd_target.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_frame.h"
#include "capture/packet_sink_array.h"
#include "decode/dump_writer.h"
#include "foundation/ui/gui/combo_doc_template.h"
#include "foundation/ui/gui/ctx_menu.h"
#include "foundation/ui/gui/file_dialog_resize_dlg.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/window_view.h"
#include "foundation/ui/message_line_breaks.h"
#include "foundation/ui/settings_file.h"
#include "foundation/values/size_class_table.h"
#include "foundation/values/type_registry.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/program_dump_settings.h"
#include "packetlist/packet_list_file.h"
#include "platform/capture/capture_backend.h"
#include "platform/own_entry.h"
#include "platform/read_open_error.h"
#include "platform/registry_store.h"
#include "platform/runtime_folder.h"
#include "platform/time_locale.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"
#include "shell/app_data_file.h"
#include "shell/app_registry.h"
#include "shell/automatic_run_settings.h"
#include "shell/capture_engines.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/choose_directory_dlg.h"
#include "shell/gui/desktop_registration.h"
#include "shell/gui/display_loss.h"
#include "shell/gui/display_start.h"
#include "shell/gui/doc_templates.h"
#include "shell/gui/main_frame_menu.h"
#include "shell/gui/recent_files.h"
#include "shell/gui/vexa_help.h"
#include "shell/persistent_types.h"
#include "shell/recent_file_list.h"
#include "shell/user_data_folder.h"
#include "stats/gui/dlg_stat_column_settings_base.h"
#include "stats/gui/stat_grid.h"
#include "stats/reports/gui/schedule_doc.h"
#include "stats/reports/report_sink.h"
#include "stats/reports/sched_coll_sink.h"
#include "stats/reports/time_stat_sink.h"
#include "stats/stat_sink.h"

using namespace appcmd;

namespace {

// Messages of start-up.
constexpr const char* kMsgNoVersion = "Could not read version information";
constexpr const char* kMsgCannotCreateMainFrame = "The main window could not be created.";
constexpr const char* kMsgSettingsNotApplied = "The settings of the file could not be applied.";
constexpr const char* kMsgNoPrinting =
    "Printing from the command line (/p, /pt) is not supported on this platform.";
constexpr const char* kMsgNoDde = "The /dde switch is not supported on this platform.";

// Version of the program: its version text and the packet-list format version.
constexpr unsigned kVersionMajor = 0;
constexpr unsigned kVersionMinor = 1;

// How many of the messages of one later start's files its box shows.
constexpr size_t kHeldMessagesShown = 10;

// Tick source periods.
constexpr uint32_t kTickPeriodMs = 500;
constexpr int kClockTickGranularityMs = 50;

// Adds a paragraph to a note for the user.
void AddToNote(std::string& note, const std::string& text) {
    if (text.empty()) return;
    if (!note.empty()) note += "\n\n";
    note += text;
}

// What an unattended run tells goes to standard error; safe on any thread.
void PrintUnattendedMessage(const std::string& text) {
    std::fprintf(stderr, "vexa: %s\n", text.c_str());
}

// Sink types created by the File > New commands, by index.
struct NewCommand {
    int command;
    size_t sinkType;
};
constexpr NewCommand kNewCommands[] = {
    {kCmdFileNewPacketList, 0}, {kCmdFileNewStatistics, 1},         {kCmdFileNewLoadOverTime, 2},
    {kCmdFileNewReport, 3},     {kCmdFileNewScheduledCollector, 4}, {kCmdFileNewWebLogger, 5},
};

// Tells the user who started this program where the start went.
void TellHandedOver(const InstanceHolder& holder, const vexaCommandLineInfo& commandLine) {
    const std::string where =
        holder.display.empty() ? std::string() : ", display " + holder.display;
    std::fprintf(stderr, "vexa: handed over to the running vexa (process %ld%s): %s\n", holder.pid,
                 where.c_str(), commandLine.HandOverText().c_str());
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// The recent-file list keeps 4 entries and shows them in the File menu.
class CVexaDocManager : public wxDocManager {
  public:
    // The base would make its file history while it is constructed, before
    // this class's own can be asked for.
    CVexaDocManager() : wxDocManager(0, false) {
        Initialize();
        // File > Close closes the active document window's document after
        // its save check; greyed while there is none.
        const int close = cmd::WxIdFromCommand(kCmdFileClose);
        Bind(wxEVT_MENU, &wxDocManager::OnFileClose, this, close);
        Bind(wxEVT_UPDATE_UI, &wxDocManager::OnUpdateDisableIfNoDoc, this, close);
    }
    wxFileHistory* OnCreateFileHistory() override { return new CRecentFileHistory; }
};

}  // namespace

uint32_t ClassifyOperatingSystem() {
    // A 64-bit process runs on a 64-bit system, whose branches are those of
    // a current system on a processor that is not IA64.
    return sizeof(void*) == 8 ? 11u : 10u;
}

CVexaApp* GetVexaApp() { return dynamic_cast<CVexaApp*>(wxApp::GetInstance()); }

CVexaApp::CVexaApp()
    : fontTarget_(
          CPacketGrid::PacketListFont(), CStatGrid::StatisticsFont(),
          [this](int hint) {
              // The fonts page runs on the UI thread: the views hear of it at once.
              UpdateAllDocumentViews(nullptr, static_cast<uint32_t>(hint), nullptr);
          },
          &ProgramDumpSettings()) {
    SetAppName(std::string(kApplicationTitle));
    // Reports, schedules and charts write dates and times as the user's locale does.
    platform::UseUserTimeLocale();
}

CVexaApp::~CVexaApp() { ExitInstance(); }

// --- Start-up ---------------------------------------------------------------

bool CVexaApp::Initialize(int& argc, wxChar** argv) {
    std::string why = StartOnDisplay([&] { return wxApp::Initialize(argc, argv); });
    if (why.empty()) return true;
    if (displayFailure_) *displayFailure_ = std::move(why);
    return false;
}

bool CVexaApp::OnInit() {
    if (!InitInstance()) {
        ExitInstance();
        return false;
    }
    return true;
}

void CVexaApp::EndQuietly() {
    // Start-up ends here without a window; the main loop ends at once and the
    // program exits with status 0.
    CallAfter([this] { ExitMainLoop(); });
}

bool CVexaApp::CheckSingleInstance() {
    // One limit for the whole hand-over, whichever lock names the program
    // it goes to.
    handOverDeadline_ = std::chrono::steady_clock::now() + SingleInstance::kAnswerLimit;
    instance_ = std::make_unique<SingleInstance>();
    InstanceMessage message;
    std::error_code ec;
    message.folder = std::filesystem::current_path(ec).string();
    message.params = CommandLineParams();
    std::string error;
    const SingleInstance::Outcome outcome = instance_->Acquire(message, &error, HandOverWaiting());
    switch (outcome) {
        case SingleInstance::Outcome::kFirst:
            break;
        case SingleInstance::Outcome::kNoAnswer:
        case SingleInstance::Outcome::kFailed:
            // The program still runs, only later starts are not handed over.
            std::fprintf(stderr, "vexa: %s\n", error.c_str());
            instance_.reset();
            break;
        default:
            TellStartEnded(outcome, instance_->Holder(), error, {});
            return false;
    }
    if (!TakeSettingsFolder(message)) return false;
    if (instance_) {
        instance_->Listen(
            [this](std::shared_ptr<PendingHandOver> handOver) {
                if (handovers_.Take(std::move(handOver))) {
                    CallAfter([this] { handovers_.RunTaken(); });
                }
            },
            DisplayName());
    }
    return true;
}

SingleInstance::Waiting CVexaApp::HandOverWaiting() {
    SingleInstance::Waiting waiting;
    waiting.onEnding = [](const InstanceHolder& holder) {
        std::fprintf(stderr,
                     "vexa: the running vexa (process %ld) is ending: this start waits "
                     "for its end\n",
                     holder.pid);
    };
    // The signal handler's thread marks the end; the wait looks at it.
    waiting.cancelled = [this] { return signalled_.load(); };
    waiting.deadline = handOverDeadline_;
    return waiting;
}

void CVexaApp::TellStartEnded(SingleInstance::Outcome outcome, const InstanceHolder& holder,
                              const std::string& error, const std::string& lockFolder) {
    exitStatus_ = 1;
    const std::string locked =
        lockFolder.empty() ? "the instance lock in " + platform::ProgramRuntimeFolder().string()
                           : "the settings in " + lockFolder;
    switch (outcome) {
        case SingleInstance::Outcome::kHandedOver:
            TellHandedOver(holder, commandLine_);
            exitStatus_ = 0;
            return;
        case SingleInstance::Outcome::kEnding:
            std::fprintf(stderr,
                         "vexa: the running vexa (process %ld) has not ended: start vexa "
                         "again once it has\n",
                         holder.pid);
            return;
        case SingleInstance::Outcome::kNotOpened:
            std::fprintf(stderr,
                         "vexa: the running vexa (process %ld) did not open all of it:\n%s\n",
                         holder.pid, error.c_str());
            return;
        case SingleInstance::Outcome::kBusy: {
            const std::string who =
                holder.pid > 0 ? " (process " + std::to_string(holder.pid) + ")" : "";
            std::fprintf(stderr, "vexa: the running vexa%s is busy: %s Start vexa again.\n",
                         who.c_str(), error.c_str());
            return;
        }
        case SingleInstance::Outcome::kForeign:
            std::fprintf(stderr,
                         "vexa: another user's process holds %s, so nothing was handed over "
                         "to it: %s\n",
                         locked.c_str(), error.c_str());
            return;
        case SingleInstance::Outcome::kCancelled:
            std::fprintf(stderr,
                         "vexa: this start was ended while it waited for the running vexa: "
                         "nothing was opened\n");
            return;
        case SingleInstance::Outcome::kCutShort:
            std::fprintf(stderr, "vexa: %s\n", error.c_str());
            return;
        case SingleInstance::Outcome::kNoAnswer: {
            const std::string who =
                holder.pid > 0 ? " (process " + std::to_string(holder.pid) + ")" : "";
            std::fprintf(stderr,
                         "vexa: the settings in %s are in use by the running vexa%s: one vexa at "
                         "a time may use them; end that one, or start this one with other "
                         "settings (XDG_CONFIG_HOME)\n",
                         lockFolder.c_str(), who.c_str());
            return;
        }
        case SingleInstance::Outcome::kFirst:
        case SingleInstance::Outcome::kFailed:
            break;
    }
    std::fprintf(stderr, "vexa: %s\n", error.c_str());
}

bool CVexaApp::TakeSettingsFolder(const InstanceMessage& message) {
    const std::filesystem::path folder = platform::RegistryStore::DefaultFile().parent_path();
    const std::filesystem::path socket =
        instance_ ? instance_->SocketPath() : std::filesystem::path();
    long holderPid = 0;
    const auto tryLock = [&](std::string* error) {
        using Result = SingleInstance::LockAttempt::Result;
        SingleInstance::LockAttempt attempt;
        settingsLock_ = std::make_unique<SettingsFolderLock>(folder);
        std::string why;
        switch (settingsLock_->Take(socket, &why)) {
            case SettingsFolderLock::Result::kTaken:
                // The lock holds all the same; only a later program cannot name this one.
                if (!why.empty()) std::fprintf(stderr, "vexa: %s\n", why.c_str());
                attempt.result = Result::kTaken;
                return attempt;
            case SettingsFolderLock::Result::kFailed:
                *error = why;
                settingsLock_.reset();
                return attempt;
            case SettingsFolderLock::Result::kForeign:
                *error = why;
                settingsLock_.reset();
                attempt.result = Result::kForeign;
                return attempt;
            case SettingsFolderLock::Result::kHeld:
                break;
        }
        const SettingsFolderLock::Holder holder = settingsLock_->HolderOf();
        const std::filesystem::path lockFile = settingsLock_->LockPath();
        settingsLock_.reset();
        holderPid = holder.pid;
        // What another user's lock file names is no program of this user.
        if (!platform::IsOwnEntry(lockFile, S_IFREG)) {
            *error = "The lock file " + lockFile.string() + " is not this user's own.";
            attempt.result = Result::kForeign;
            return attempt;
        }
        attempt.result = Result::kHeld;
        attempt.socket = holder.socket;
        return attempt;
    };
    // A program of another runtime folder (another login of the same user)
    // still takes the start when its socket can be reached.
    std::string error;
    InstanceHolder taker;
    const SingleInstance::Outcome outcome =
        SingleInstance::HandOverOrWait(tryLock, message, taker, &error, HandOverWaiting());
    switch (outcome) {
        case SingleInstance::Outcome::kFirst:
            return true;
        case SingleInstance::Outcome::kNoAnswer:
            taker.pid = holderPid;
            break;
        case SingleInstance::Outcome::kFailed:
            // Two programs on one folder would undo each other's changes.
            error += ". vexa does not use settings it cannot lock or that others may change";
            break;
        default:
            break;
    }
    TellStartEnded(outcome, taker, error, folder.string());
    return false;
}

void CVexaApp::StopTakingHandOvers() { handovers_.BeginEnding(); }

void CVexaApp::OnMainFrameCloseCalledOff() { handovers_.EndCalledOff(); }

bool CVexaApp::InitInstance() {
    wxInitAllImageHandlers();
    commandLine_ = ParseCommandLine(CommandLineParams());
    // From here on, for the program's whole life, a signal that asks it to
    // end (a shutdown, a service manager, Ctrl+C) ends it as File > Exit
    // does; the work is done by the main loop, never in the signal handler.
    // A user's second signal ends an interactive program at once; an
    // unattended run's status is always one it lists, so its end goes on.
    const auto repeat = commandLine_.automatic ? platform::TerminationSignals::Repeat::kIgnored
                                               : platform::TerminationSignals::Repeat::kEndsAtOnce;
    if (!signals_.Start(
            [this](int) {
                // A signal's end is never called off: a save question
                // cancelled meanwhile takes no start again.
                signalled_.store(true);
                handovers_.EndForGood();
                CallAfter([this] { EndOnSignal(); });
            },
            repeat)) {
        std::fprintf(stderr, "vexa: the program cannot take the signals that end it\n");
    }
    // The toolkit has its display open: losing it ends the program as a
    // signal does, instead of at once inside the toolkit.
    WatchDisplayLoss([this] { return EndOnDisplayLoss(); });
    {
        // A file named relative to where the program was started keeps
        // naming it (in the recent files, say) from anywhere else. Without
        // that folder (it was removed) the name means nothing, here or to a
        // running program: nothing is opened or handed over.
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (const std::string relative = commandLine_.RelativeFileName(); ec && !relative.empty()) {
            std::fprintf(stderr,
                         "vexa: \"%s\" cannot be named in full: the current folder cannot be "
                         "read (%s); nothing was opened or handed over\n",
                         relative.c_str(), ec.message().c_str());
            exitStatus_ = kExitFailed;
            EndQuietly();
            return true;
        }
        commandLine_.MakeFileNamesAbsolute(here);
    }
    // An unattended run reads the user's settings and stores none of them:
    // what the user's own program stores meanwhile stays as it left it.
    if (commandLine_.automatic) platform::RegistryStore::CurrentUser().KeepChangesInMemory();
    // A later start hands its command line over and ends. An unattended run
    // is a run of its own: it neither hands its work to a running program
    // nor takes a later start's, so its errors, signals and exit status stay
    // its own.
    if (!commandLine_.automatic && !CheckSingleInstance()) {
        EndQuietly();
        return true;
    }
    // The program file names the decoder folders and the desktop entry.
    if (ProgramPath().empty()) {
        ShowMessage(kMsgNoVersion, true);
        return false;
    }
    help_ = std::make_unique<CVexaHelpService>(
        std::filesystem::path(ProgramPath()).parent_path() / kHelpFileName,
        [this](const std::string& message) { ShowMessage(message, false); });
    osCode_ = ClassifyOperatingSystem();
    OpenSettingsKey();

    docManager_ = new CVexaDocManager();
    if (CRecentFileHistory* recent = GetRecentFiles()) {
        recent->SetFiles(LoadRecentFiles(GetRegistryStore(), GetRegistryBasePath()));
    }
    // Short texts and other small blocks come from pools from now on.
    omAddStartupSizeClasses(omSizeClassTable::Shared());
    LoadStartupSettings();
    omTypeRegistry& types = omTypeRegistry::Shared();
    RegisterPersistentTypes(types);
    types.Build();
    // A run nobody watches that cannot do its work ends at once, with a
    // failure status.
    if (commandLine_.automatic && !AutomaticRunFilesUsable()) {
        exitStatus_ = kExitFailed;
        EndQuietly();
        return true;
    }
    if (!LoadEngines()) return false;
    settingsManager_ = std::make_unique<CVexaSettingsManager>();
    // The statistics and report content pages name their modules as the Easy
    // Statistics switch says.
    for (const auto& page : settingsManager_->GetPages()) {
        if (auto* stats = dynamic_cast<CDlgStatColumnSettingsBase*>(page.get())) {
            stats->SetEasyModeQuery([this] { return IsEasyStatistics(); });
        }
    }
    tickSource1_.SetFixedPeriod(kTickPeriodMs);
    tickSource2_.SetClockPeriod(kTickPeriodMs, kClockTickGranularityMs);
    // Each step that may wait (for the user, for the capture starter) is
    // followed by a look whether a signal asked the program to end meanwhile.
    if (StartupCutShort()) return true;
    if (!InitUserData()) return StartupCutShort();
    if (StartupCutShort()) return true;
    // The first writes of the settings are done (a first start's among them):
    // a file that cannot be written is told now, not only at exit.
    AddToNote(registryNote_, SettingsNotWritableNote(platform::RegistryStore::CurrentUser()));

    CreateTemplates();
    if (!CreateMainFrame()) {
        ShowMessage(kMsgCannotCreateMainFrame, true);
        return false;
    }
    omCtxMenu::Get().Setup(res::kMenuContext);
    // Right-clicking an address anywhere opens its menu.
    SetAddressContextMenu(&CAddressContextMenu::Get());

    const ShellCommand shell = commandLine_.shellCommand;
    if (shell != ShellCommand::kAppRegister && shell != ShellCommand::kAppUnregister) {
        StartCapture();
        if (StartupCutShort()) return true;
    }
    automatic_ = commandLine_.automatic;

    if (packetSourcesTemplate_) packetSourcesTemplate_->OpenDocumentFile(wxString(), true);
    // The sink types after the packet list's own, in the order of their commands.
    if (CPacketSinkView* view = GetSinkView()) view->SinkTypes().Add(StatisticsSinkType());
    if (CPacketSinkView* view = GetSinkView()) view->SinkTypes().Add(LoadOverTimeSinkType());
    if (CPacketSinkView* view = GetSinkView()) view->SinkTypes().Add(ReportGeneratorSinkType());
    if (CPacketSinkView* view = GetSinkView()) view->SinkTypes().Add(ScheduledCollectorSinkType());
    switch (RunShellCommand()) {
        case ShellResult::kContinue:
            break;
        case ShellResult::kEnd:
            return false;
        case ShellResult::kEndQuietly:
            EndQuietly();
            return true;
    }

    LoadFrameState();
    mainFrame_->ShowAsStored();
    mainFrame_->Update();
    if (wxDocument* sources = GetPacketSourceDocument()) {
        UpdateAllViewsWithHint(sources, nullptr, viewhint::kStartupDone, nullptr);
    }
    if (shell == ShellCommand::kFileOpen) OpenCommandLineFile(commandLine_);

    CMainFrame* frame = mainFrame_;
    CallAfter([frame] {
        if (GetVexaApp() && GetVexaApp()->GetMainFrame() == frame) frame->ShowStartupTip();
    });
    // Why capture is off, or notes about adapters, are the Packet Sources
    // window's notice; a damaged data file or registry is told at once.
    for (const std::string* note : {&registryNote_, &dataFileNote_}) {
        if (!note->empty()) CallAfter([this, note] { ShowMessage(*note, false); });
    }
    // Later starts that arrived during start-up, in arrival order.
    handovers_.FinishStartup();
    startupDone_ = true;
    return true;
}

void CVexaApp::LoadStartupSettings() {
    // The switches are read where they are used; the fonts go to the panes,
    // the packet-list grids and the statistics grids now.
    const CStartupSettings startup = ::LoadStartupSettings(settingsKey_);
    fontTarget_.LoadDumpFonts(startup.fonts.Installed());
    LoadPacketListFont(settingsKey_, CPacketGrid::PacketListFont());
    CStatGrid::LoadFontSettings(settingsKey_.Key());
}

const CGridFontCache* CVexaApp::GetPacketListFont() const {
    const CGridFontCache& fonts = CPacketGrid::PacketListFont();
    return fonts.GetFont() ? &fonts : nullptr;
}

DumpWriterSettings CVexaApp::GetDumpWriterSettings() const { return ProgramDumpSettings(); }

wxMenuBar* CVexaApp::CreateDocumentMenuBar() {
    wxMenuBar* bar = CreateMainMenuBar();
    ApplyShortcutLabels(*bar, mainFrame_ ? mainFrame_->GetShortcutKeys() : DefaultShortcutKeys());
    wxMenu* file = bar->GetMenu(0);
    if (CRecentFileHistory* recent = GetRecentFiles()) recent->UseMenu(file);
    documentMenuBars_.push_back(bar);
    // The window adds its own menus to the bar next: their items show the
    // keys as the user set them once the window is made.
    CallAfter([this, bar] {
        if (std::find(documentMenuBars_.begin(), documentMenuBars_.end(), bar) ==
                documentMenuBars_.end() ||
            !mainFrame_) {
            return;
        }
        ApplyShortcutLabels(*bar, mainFrame_->GetShortcutKeys());
    });
    // The bar goes with its window.
    bar->Bind(wxEVT_DESTROY, [this, bar, file](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() != bar) return;
        std::erase(documentMenuBars_, bar);
        if (CRecentFileHistory* recent = GetRecentFiles()) recent->RemoveMenu(file);
    });
    return bar;
}

void CVexaApp::OnShortcutKeysChanged(const std::vector<CShortcutKey>& keys) {
    for (wxMenuBar* bar : documentMenuBars_) ApplyShortcutLabels(*bar, keys);
}

platform::RegistryStore& CVexaApp::GetRegistryStore() {
    return platform::RegistryStore::CurrentUser();
}

std::string CVexaApp::GetRegistryBasePath() const { return AppRegistryBasePath(); }

CRecentFileHistory* CVexaApp::GetRecentFiles() const {
    return docManager_ ? dynamic_cast<CRecentFileHistory*>(docManager_->GetFileHistory()) : nullptr;
}

wxDocument* CVexaApp::OpenRecentFile(size_t index) {
    CRecentFileHistory* recent = GetRecentFiles();
    if (!recent || index >= recent->GetCount()) return nullptr;
    const std::string path = FileNameBytes(recent->GetHistoryFile(index));
    wxDocument* doc = OpenDocumentFile(path);
    // Opening moved it to the front; a file that does not open leaves.
    if (!doc) {
        const std::vector<std::string> files = recent->Files();
        const auto it = std::find(files.begin(), files.end(), path);
        if (it != files.end())
            recent->RemoveFileFromHistory(static_cast<size_t>(it - files.begin()));
    }
    return doc;
}

omHelpService* CVexaApp::GetHelpService() { return help_.get(); }

void CVexaApp::ShowHelpContext(uint32_t context) {
    if (help_) help_->ShowContext(context);
}

bool CVexaApp::ShowTipOfTheDay(int tip) { return help_ && help_->ShowTopic(TipTopic(tip), true); }

bool CVexaApp::OpenSettingsKey() {
    platform::RegistryStore& store = platform::RegistryStore::CurrentUser();
    registryNote_ = TidyRegistryFile(store);
    // A file that cannot be read at all is told before anything is asked: a
    // first start's questions would otherwise come without a word why.
    if (store.Unreadable()) {
        ShowMessage(registryNote_, true);
        registryNote_.clear();
    }
    const std::string base = AppRegistryBasePath();
    CleanRegistryOnNewVersion(store, base);
    if (!settingsKey_.Create(store.Root(), base + "\\" + std::string(kSettingsSubkey))) {
        return false;
    }
    CPacketSourceFrame::SetSettingsKey(settingsKey_.Key());
    return true;
}

bool CVexaApp::InitUserData() {
    if (commandLine_.automatic) {
        // Nobody is asked, no folder is made and no choice stored.
        userDataFolder_ = UserDataFolderToRead(settingsKey_);
    } else {
        const std::unique_ptr<IF_UserDataFolderUi> ui = MakeUserDataFolderUi();
        if (!InitUserDataFolder(settingsKey_, *ui, userDataFolder_)) return false;
    }
    CAppDataFile file(userDataFolder_, std::filesystem::path(ProgramPath()).parent_path());
    const CAppDataLoadResult result = commandLine_.automatic
                                          ? file.Read(settingsTree_, &engines_->Manager())
                                          : file.Load(settingsTree_, &engines_->Manager());
    if (result.damaged) dataFileNote_ = CAppDataFile::DamagedFileMessage(result, file.FilePath());
    // A first start has no file: the windows store into an empty tree.
    if (settingsTree_.IsNull()) settingsTree_.Reset();
    return true;
}

void CVexaApp::LoadFrameState() {
    mainFrame_->LoadState(settingsTree_, settingsKey_, platform::RegistryStore::CurrentUser(),
                          AppRegistryBasePath());
}

void CVexaApp::OnMainFrameClosing() {
    // An unattended run has nothing of the user's to store, however it ends.
    if (!mainFrame_ || userDataFolder_.empty() || commandLine_.automatic) return;
    mainFrame_->SaveState(settingsTree_, settingsKey_, platform::RegistryStore::CurrentUser(),
                          AppRegistryBasePath());
    StoreUserData();
}

void CVexaApp::StoreUserData() {
    CAppDataFile file(userDataFolder_, std::filesystem::path(ProgramPath()).parent_path());
    // The old file stays as it was when the new one cannot be written.
    std::string dataFileFailure;
    file.Save(settingsTree_, engines_ ? &engines_->Manager() : nullptr, &dataFileFailure);
    ShowMessage(SettingsNotStoredMessage(platform::RegistryStore::CurrentUser(), dataFileFailure),
                true);
}

void CVexaApp::CreateTemplates() {
    AppTemplates templates = CreateAppTemplates(docManager_);
    packetSourcesTemplate_ = templates.packetSources;
    templates_ = std::move(templates.documents);
}

CPacketSinkView* CVexaApp::GetSinkView() { return FindSinkView(GetPacketSourceDocument()); }

omSettingsManager* CVexaApp::GetSettingsManager(uint32_t filterBit) {
    if (!settingsManager_) return nullptr;
    settingsManager_->SetFilterBit(filterBit);
    return settingsManager_.get();
}

int CVexaApp::RunSettingsDialog(omSettingsManager& manager, wxWindow* parent) {
    if (&manager != settingsManager_.get()) {
        return CCaptureAppContext::RunSettingsDialog(manager, parent);
    }
    return settingsManager_->DoModal(parent, &settingsTree_);
}

bool CVexaApp::IsAutoStart() const { return ReadRegBool(settingsKey_, regval::kAutoStart, true); }

bool CVexaApp::IsEasyStatistics() const {
    return ReadRegBool(settingsKey_, regval::kEasyStats, true);
}

int CVexaApp::ReadSetting(const char* name, int fallback) {
    return ReadRegInt(settingsKey_, name, fallback);
}

void CVexaApp::WriteSetting(const char* name, int value) {
    if (settingsKey_.IsOpen()) settingsKey_.WriteInt(name, value);
}

bool CVexaApp::LoadEngines() {
    // The built-in decode libraries, then those of the program's folder and
    // its "filters" subfolder; the time reference is calibrated with them.
    engines_ = std::make_unique<CaptureEngines>();
    return true;
}

bool CVexaApp::CreateMainFrame() {
    auto* frame = new CMainFrame(*this);
    if (!frame->Create(docManager_, std::string(kApplicationTitle))) {
        frame->Destroy();
        return false;
    }
    mainFrame_ = frame;
    SetTopWindow(frame);
    // A worker that cannot start leaves nothing to post to: jobs are dropped.
    worker_.Start();
    wxMenu* fileMenu = frame->GetFileMenu();
    frame->Bind(wxEVT_DESTROY, [this, frame, fileMenu](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() != frame) return;
        // The documents are gone: the worker ends after the jobs they left.
        worker_.Stop();
        if (mainFrame_ == frame) mainFrame_ = nullptr;
        if (CRecentFileHistory* recent = GetRecentFiles()) recent->RemoveMenu(fileMenu);
    });
    frame->DragAcceptFiles(true);
    frame->Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& event) {
        for (int i = 0; i < event.GetNumberOfFiles(); ++i) {
            OpenDocumentFile(FileNameBytes(event.GetFiles()[i]));
        }
    });
    for (const NewCommand& c : kNewCommands) {
        Bind(wxEVT_MENU, &CVexaApp::OnCommand, this, cmd::WxIdFromCommand(c.command));
    }
    for (int command : {cmd::kFileOpen, kCmdAppExit, kCmdAppAbout, kCmdHelpIndex}) {
        Bind(wxEVT_MENU, &CVexaApp::OnCommand, this, cmd::WxIdFromCommand(command));
    }
    if (CRecentFileHistory* recent = GetRecentFiles()) {
        const int first = recent->GetBaseId();
        const int last = first + recent->GetMaxFiles() - 1;
        Bind(
            wxEVT_MENU,
            [this, first](wxCommandEvent& event) {
                OpenRecentFile(static_cast<size_t>(event.GetId() - first));
            },
            first, last);
        Bind(
            wxEVT_UPDATE_UI,
            [this, first](wxUpdateUIEvent& event) {
                CRecentFileHistory* files = GetRecentFiles();
                event.Enable(files &&
                             static_cast<size_t>(event.GetId() - first) < files->GetCount());
            },
            first, last);
        recent->UseMenu(frame->GetFileMenu());
    }
    return true;
}

void CVexaApp::StartCapture() {
    const CaptureManagerContext context{engines_->Registry(), engines_->LinkProtocols(), nullptr,
                                        engines_->Scale()};
    CaptureManagerOptions options;
    options.capture = platform::CaptureOptions::FromEnvironment();
    // A signal ends the wait for the capture starter (and its password prompt).
    options.starter.cancelled = [this] { return signalled_.load(); };
    // Without capture the program still opens stored packet lists; the
    // Packet Sources window says why there is no capture and how to get it.
    captureManager_.Init(context, options);
    // Also for whoever started the program from a terminal.
    if (captureManager_.Status() != CaptureManagerStatus::kCapturing) {
        std::fprintf(stderr, "vexa: %s\n", captureManager_.StatusText().c_str());
    } else if (!captureManager_.StarterVersionText().empty()) {
        std::fprintf(stderr, "vexa: %s\n", captureManager_.StarterVersionText().c_str());
    }
}

CVexaApp::ShellResult CVexaApp::RunShellCommand() {
    std::string error;
    switch (commandLine_.shellCommand) {
        case ShellCommand::kFileNew:
        case ShellCommand::kFileOpen:
        case ShellCommand::kFileNothing:
            return ShellResult::kContinue;
        case ShellCommand::kFileDDE:
            ShowMessage(kMsgNoDde, true);
            return ShellResult::kEnd;
        case ShellCommand::kFilePrint:
        case ShellCommand::kFilePrintTo:
            ShowMessage(kMsgNoPrinting, true);
            return ShellResult::kEnd;
        case ShellCommand::kAppRegister:
            if (!DesktopRegistration().Register(ProgramPath(), true, &error)) {
                ShowMessage(error, true);
                return ShellResult::kEnd;
            }
            return ShellResult::kEndQuietly;
        case ShellCommand::kAppUnregister:
            if (!DesktopRegistration().Unregister(true, &error)) {
                ShowMessage(error, true);
                return ShellResult::kEnd;
            }
            return ShellResult::kEndQuietly;
    }
    return ShellResult::kContinue;
}

// --- Documents --------------------------------------------------------------

wxDocument* CVexaApp::GetPacketSourceDocument() {
    return packetSourcesTemplate_ ? packetSourcesTemplate_->GetDocument() : nullptr;
}

wxDocTemplate* CVexaApp::FindTemplate(SinkDocumentKind kind) const {
    const auto it = templates_.find(kind);
    return it == templates_.end() ? nullptr : it->second;
}

void CVexaApp::UpdateAllDocumentViews(wxView* sender, uint32_t hint, wxObject* object) {
    if (wxDocument* sources = GetPacketSourceDocument()) {
        UpdateAllViewsWithHint(sources, sender, static_cast<int>(hint), object);
    }
    if (!docManager_) return;
    // Reports, scheduled collectors and web logs get no broadcasts.
    std::vector<wxDocTemplate*> reached;
    for (SinkDocumentKind kind :
         {SinkDocumentKind::kLivePacketList, SinkDocumentKind::kFilePacketList,
          SinkDocumentKind::kStatistics, SinkDocumentKind::kLoadOverTime}) {
        if (wxDocTemplate* t = FindTemplate(kind)) reached.push_back(t);
    }
    for (wxDocument* doc : docManager_->GetDocumentsVector()) {
        if (std::find(reached.begin(), reached.end(), doc->GetDocumentTemplate()) !=
            reached.end()) {
            UpdateAllViewsWithHint(doc, sender, static_cast<int>(hint), object);
        }
    }
}

void CVexaApp::PostDocumentsHint(uint32_t hint, void* object) {
    CallAfter([this, hint, object] {
        UpdateAllDocumentViews(nullptr, hint, static_cast<wxObject*>(object));
    });
}

bool CVexaApp::PostWorkerJob(const void* owner, std::function<void()> run,
                             std::function<void()> drop) {
    return worker_.Post(owner, std::move(run), std::move(drop));
}

void CVexaApp::CancelWorkerJobs(const void* owner) { worker_.CancelJobsOf(owner); }

void CVexaApp::ResetPacketTypesInPacketLists() {
    if (!docManager_) return;
    wxDocTemplate* live = FindTemplate(SinkDocumentKind::kLivePacketList);
    wxDocTemplate* file = FindTemplate(SinkDocumentKind::kFilePacketList);
    for (wxDocument* doc : docManager_->GetDocumentsVector()) {
        wxDocTemplate* t = doc->GetDocumentTemplate();
        if (t && (t == live || t == file)) PostResetPacketTypes(doc);
    }
}

void CVexaApp::PostCloseMainWindow() {
    if (mainFrame_)
        CallAfter([this] {
            if (mainFrame_) mainFrame_->Close();
        });
}

wxDocument* CVexaApp::OpenSinkDocument(CPacketSink* sink, const std::string& path) {
    if (!sink) return nullptr;
    return OpenDocumentWithSink(FindTemplate(sink->GetDocumentKind()), sink, path);
}

bool CVexaApp::SinkSlotFree(const CPacketSinkView& view, const std::string& path) {
    if (view.SinkArray().FindFreeIndex() >= 0) return true;
    Tell("\"" + path + "\" cannot be opened: " + std::to_string(CPacketSinkArray::kMaxSinks) +
             " packet lists and other packet sinks are open, the most vexa holds at once. "
             "Close one, then open the file again.",
         true);
    return false;
}

wxDocument* CVexaApp::OpenDocumentFile(const std::string& path) {
    CPacketSinkView* view = GetSinkView();
    if (!view) return nullptr;
    // A file that cannot be opened is told before a window is made for it.
    if (const int error = platform::ReadOpenError(path); error != 0) {
        Tell(PacketListReadErrorText(PacketListError::CannotOpen, path, error), true);
        return nullptr;
    }
    if (!SinkSlotFree(*view, path)) return nullptr;
    return CreateSinkForFile(*view, path);
}

wxDocument* CVexaApp::OpenWithSinkType(uint32_t nameId, const std::string& path) {
    CPacketSinkView* view = GetSinkView();
    if (!view || !SinkSlotFree(*view, path)) return nullptr;
    return CreateSinkOfTypeWithSettings(*view, nameId, path);
}

wxDocument* CVexaApp::OpenCommandLineFile(const vexaCommandLineInfo& info,
                                          std::vector<std::string>* notOpened) {
    wxDocument* last = nullptr;
    for (const std::string& file : info.FileNames()) {
        wxDocument* opened = OpenCommandLineEntry(info, file);
        if (opened) last = opened;
        if (!opened && notOpened) notOpened->push_back(file);
    }
    return last;
}

wxDocument* CVexaApp::OpenCommandLineEntry(const vexaCommandLineInfo& info,
                                           const std::string& file) {
    if (!info.report && !info.scheduledCollector) return OpenDocumentFile(file);
    const CPacketSinkType& type =
        info.report ? ReportGeneratorSinkType() : ScheduledCollectorSinkType();
    wxDocument* opened = OpenWithSinkType(type.NameId(), file);
    if (!opened) SettingsFileNotApplied(file);
    return opened;
}

bool CVexaApp::AutomaticRunFilesUsable() {
    if (!commandLine_.report && !commandLine_.scheduledCollector) return true;
    const AutomaticRunKind kind =
        commandLine_.report ? AutomaticRunKind::kReport : AutomaticRunKind::kCollection;
    const std::vector<std::string> files = commandLine_.FileNames();
    if (files.empty()) {
        ShowMessage(std::string(commandLine_.report ? "-r" : "-c") + " needs a settings file",
                    true);
        return false;
    }
    bool usable = true;
    for (const std::string& path : files) {
        omDir settings;
        std::string notOpened;
        const std::string unread = SettingsReadText(
            ReadSettingsFile(path, settings, SettingsSetIdentifier(), &notOpened), notOpened);
        const std::string why = unread.empty() ? AutomaticRunRefusal(settings, kind) : unread;
        if (why.empty()) continue;
        ShowMessage("\"" + path + "\": " + why, true);
        usable = false;
    }
    return usable;
}

void CVexaApp::SettingsFileNotApplied(const std::string& path) {
    omDir settings;
    std::string notOpened;
    const std::string unread = SettingsReadText(
        ReadSettingsFile(path, settings, SettingsSetIdentifier(), &notOpened), notOpened);
    const std::string why = unread.empty() ? std::string(kMsgSettingsNotApplied) : unread;
    Tell("\"" + path + "\": " + why, true);
    // An unattended run has nothing left to do: it ends and says it failed.
    if (automatic_) {
        exitStatus_ = kExitFailed;
        PostCloseMainWindow();
    }
}

void CVexaApp::EndOnSignal() {
    // A modal dialog or a context menu lives on the stack of the command
    // that shows it, often with the main window as its parent: the window
    // closes only once every such dialog and menu has returned.
    modalDialogs_.End([this] { CloseOnSignal(); });
}

void CVexaApp::CloseOnSignal() {
    // A start-up cut short stores nothing: the loop ends, and the exit takes
    // down whatever start-up made.
    if (!mainFrame_ || !startupDone_) {
        ExitMainLoop();
        return;
    }
    // Documents close as the answer "No" to their save question closes them
    // (IsEndingOnSignal). Reports write what they collected and collections
    // close their files with the end mark, as at every close.
    mainFrame_->Close(true);
}

int CVexaApp::EndOnDisplayLoss() {
    const std::string display = DisplayName();
    std::fprintf(stderr, "vexa: the display %s was lost: the program ends\n",
                 display.empty() ? "(unnamed)" : display.c_str());
    // Nobody can be asked anything: messages go to standard error.
    signalled_.store(true);
    handovers_.EndForGood();
    // A start-up cut short stores nothing, as at a signal.
    if (startupDone_ && mainFrame_ && docManager_) {
        // Reports and collections end their runs as at a close: a running
        // one writes its report (on the worker) or closes its packet-list
        // file with the end mark.
        for (wxDocument* doc : docManager_->GetDocumentsVector()) {
            if (auto* schedule = dynamic_cast<CScheduleDoc*>(doc)) schedule->StopAll();
        }
        // The worker writes the reports posted to it, then ends.
        worker_.Stop();
        if (!userDataFolder_.empty() && !commandLine_.automatic) StoreUserData();
        if (CRecentFileHistory* recent = GetRecentFiles(); recent && !commandLine_.automatic) {
            SaveRecentFiles(GetRegistryStore(), GetRegistryBasePath(), recent->Files());
        }
    }
    return ExitStatus(0);
}

std::string CVexaApp::RunInstanceMessage(const InstanceMessage& message) {
    ++handledMessages_;
    if (mainFrame_) {
        // Brought to the front, restored when it was minimised or hidden.
        if (mainFrame_->IsTrayIconShown()) mainFrame_->SetTrayIcon(false);
        mainFrame_->Show(true);
        if (mainFrame_->IsIconized()) mainFrame_->Iconize(false);
        mainFrame_->Raise();
    }
    vexaCommandLineInfo info = ParseCommandLine(message.params);
    // Relative names are relative to the later start's current folder; a
    // start that could not name that folder hands nothing over, and a
    // relative name without it would name a file of this program's folder.
    if (const std::string relative = info.RelativeFileName();
        !std::filesystem::path(message.folder).is_absolute() && !relative.empty()) {
        return "\"" + relative + "\" was not named in full: nothing was opened";
    }
    info.MakeFileNamesAbsolute(message.folder);
    // What the opening tells waits until the start has its answer: a message
    // box waits for the user, the start should not. A question the opening
    // asks (a damaged list) is asked before the answer: it decides whether
    // the list opens.
    std::vector<HeldMessage> held;
    heldMessages_ = &held;
    std::string opened;
    std::string refused;
    for (const std::string& file : info.FileNames()) {
        const size_t before = held.size();
        if (OpenCommandLineEntry(info, file)) {
            opened += (opened.empty() ? "opened: \"" : ", \"") + file + '"';
            continue;
        }
        // Why this file did not open is what its opening said as an error.
        std::string why;
        for (size_t i = before; i < held.size(); ++i) {
            if (held[i].error) why += (why.empty() ? "" : " ") + held[i].text;
        }
        refused += "\nnot opened: \"" + file + "\"" + (why.empty() ? "" : ": " + why);
    }
    heldMessages_ = nullptr;
    ShowHeldMessages(held);
    return refused.empty() ? std::string()
                           : (opened.empty() ? "opened: nothing" : opened) + refused;
}

void CVexaApp::ShowHeldMessages(const std::vector<HeldMessage>& held) {
    if (held.empty()) return;
    // One box for everything a start's files told, however many they are.
    std::string text;
    bool error = false;
    size_t shown = 0;
    for (const HeldMessage& m : held) {
        error = error || m.error;
        if (shown == kHeldMessagesShown) continue;
        text += (text.empty() ? "" : "\n\n") + m.text;
        ++shown;
    }
    if (held.size() > shown) {
        text += "\n\n(" + std::to_string(held.size() - shown) + " more not shown)";
    }
    CallAfter([this, text, error] { ShowMessage(text, error); });
}

void CVexaApp::Tell(const std::string& text, bool error) {
    if (heldMessages_) {
        heldMessages_->push_back({text, error});
    } else {
        ShowMessage(text, error);
    }
}

void CVexaApp::OnCommand(wxCommandEvent& event) {
    const int command = cmd::CommandFromWxId(event.GetId());
    for (const NewCommand& c : kNewCommands) {
        if (c.command == command) {
            if (CPacketSinkView* view = GetSinkView()) CreateSinkOfIndex(*view, c.sinkType);
            return;
        }
    }
    if (command == cmd::kFileOpen) {
        CFileDialogResize dialog(mainFrame_, "Open", wxString(), wxString(),
                                 kPacketListFileWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) OpenDocumentFile(FileNameBytes(dialog.GetPath()));
    } else if (command == kCmdHelpIndex) {
        if (help_) help_->ShowContents();
    } else if (command == kCmdAppAbout) {
        CAboutDlg about(mainFrame_);
        about.ShowModal();
    } else if (command == kCmdAppExit) {
        if (mainFrame_) mainFrame_->Close();
    } else {
        event.Skip();
    }
}

// --- Engines, settings ------------------------------------------------------

CDecodeModuleManager& CVexaApp::GetDecodeModuleManager() { return engines_->Manager(); }
CFilterBitRegistry& CVexaApp::GetFilterBitRegistry() { return engines_->Registry(); }
CAddrDatabase& CVexaApp::GetAddrDatabase() { return engines_->Manager().AddrDatabase(); }
const CTimeReference& CVexaApp::GetTimeReference() const { return engines_->TimeReference(); }

CTickNotificationSource* CVexaApp::GetTickSource(int which) {
    if (which == kFixedTickSource) return &tickSource1_;
    if (which == kClockTickSource) return &tickSource2_;
    return nullptr;
}

// --- Messages, command line -------------------------------------------------

void CVexaApp::ShowMessage(const std::string& text, bool error) {
    if (text.empty()) return;
    // An unattended run, or one asked to end by a signal, must not wait for
    // anyone to close a message box.
    if (commandLine_.automatic || signalled_.load()) {
        PrintUnattendedMessage(text);
        return;
    }
    // A long path is broken into lines, so that the box fits the screen; the
    // bytes of a file name that are no UTF-8 show as octal escapes.
    wxMessageBox(ShownText(BreakLongRuns(text)), std::string(kApplicationTitle),
                 wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), mainFrame_);
}

std::unique_ptr<IF_UserDataFolderUi> CVexaApp::MakeUserDataFolderUi() {
    return std::make_unique<CUserDataFolderUiWx>(nullptr, [this] { return signalled_.load(); });
}

void CVexaApp::KeepArguments(int count, char** values) {
    arguments_.assign(values + std::min(count, 1), values + count);
}

std::vector<std::string> CVexaApp::CommandLineParams() const {
    // File names are the system's bytes whatever the locale. The toolkit's
    // copy of the arguments went through the locale's conversion, which
    // drops one it cannot convert, and lost the toolkit's own options
    // (--display): every argument the process got counts but those.
    std::vector<std::string> params;
    int next = 1;
    for (const std::string& raw : arguments_) {
        const wxString converted(raw.c_str(), wxConvLocal);
        if (!raw.empty() && converted.empty()) {
            params.push_back(raw);
        } else if (next < argc && argv[next] == converted) {
            params.push_back(raw);
            ++next;
        }
    }
    return params;
}

// --- Shut-down ----------------------------------------------------------------

void CVexaApp::AutomaticRunFailed(const std::string& why) {
    PrintUnattendedMessage(why);
    automaticRunFailed_.store(true);
}

void CVexaApp::AutomaticRunCutShort(AutomaticRunCut cut, const std::string& why) {
    PrintUnattendedMessage(why);
    (cut == AutomaticRunCut::kSourcesLost ? automaticRunSourcesLost_ : automaticRunStopped_) = true;
}

int CVexaApp::ExitStatus(int status) {
    if (exitStatus_ != 0) return exitStatus_;
    if (automaticRunFailed_.load()) return kExitFailed;
    if (automaticRunSourcesLost_) return kExitSourcesLost;
    if (automaticRunStopped_) return kExitCutShort;
    const bool runAsked = commandLine_.report || commandLine_.scheduledCollector;
    if (commandLine_.automatic && runAsked && signalled_.load() && !automaticRunDone_) {
        automaticRunStopped_ = true;
        PrintUnattendedMessage(
            "the unattended run was cut short before it began (a signal or a lost display); "
            "nothing was written");
        return kExitCutShort;
    }
    return status;
}

int CVexaApp::OnRun() { return ExitStatus(wxApp::OnRun()); }

int CVexaApp::OnExit() {
    ExitInstance();
    return wxApp::OnExit();
}

void CVexaApp::ExitInstance() {
    if (exited_) return;
    exited_ = true;
    // Signals have their earlier effect again (an unattended run ignores
    // them); no end is posted any more.
    signals_.Stop();
    // A display lost from here on ends the process at once, as it did
    // before start-up.
    WatchDisplayLoss({});
    // Later starts are answered that the program ends until its locks are
    // free: a start that waits for the end then runs on its own.
    StopTakingHandOvers();
    // A main window still open (a test ends the program) goes first, with
    // its documents and its worker.
    if (CMainFrame* frame = mainFrame_) {
        if (docManager_) docManager_->Clear(true);
        worker_.Stop();
        mainFrame_ = nullptr;
        frame->Destroy();
        DeletePendingObjects();
    }
    // The recent-file list of a run that got as far as its window.
    if (CRecentFileHistory* recent = GetRecentFiles(); recent && startupDone_) {
        SaveRecentFiles(GetRegistryStore(), GetRegistryBasePath(), recent->Files());
    }
    captureManager_.Shutdown();
    if (settingsManager_) settingsManager_->ReleaseSettings();
    SetAddressContextMenu(nullptr);
    omCtxMenu::Get().Release();
    delete packetSourcesTemplate_;
    packetSourcesTemplate_ = nullptr;
    templates_.clear();
    // The document manager deletes the document templates.
    delete docManager_;
    docManager_ = nullptr;
    tickSource1_.StopThread();
    tickSource2_.StopThread();
    engines_.reset();
    omTypeRegistry::Shared().Clear();
    settingsManager_.reset();
    settingsTree_ = omDir();
    CPacketGrid::PacketListFont().Release();
    CStatGrid::StatisticsFont().Release();
    help_.reset();
    // The settings folder is free before the runtime folder's lock: a start
    // that waited for this program's end takes both.
    if (instance_) instance_->StopListening();
    settingsLock_.reset();
    instance_.reset();
}
