/*
 * Implements the packet-list document: it takes the capture sink's callbacks, keeps the view
 * containers of its frames, and saves and loads packet-list files. Capture threads reach it
 * through static callbacks, which mark it unsaved with atomics and add lost counts to each frame's
 * data source under lock_. Commands and update-UI handlers bound in the constructor drive
 * emptying, properties and saving. Saving writes one of three iterators (all, filtered or
 * selected) through a file writer, after checking for damaged source files and for files changed
 * since RememberFile recorded their identity. Loading feeds every record through SinkRecordLoader
 * into the sink's buffer. Worker jobs that walk stored records take the notification hub lock
 * before lock_, and closing cancels them before the sink and the containers are released.
 */
#include "packetlist/gui/vexa_doc.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/mdi.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "addressdb/filter_bit_registry.h"
#include "capture/buffer_iterator.h"
#include "capture/device_info.h"
#include "capture/file_buffer_allocator.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/doc_prompt.h"
#include "capture/loaded_packet_maker.h"
#include "capture/notification_hub.h"
#include "capture/packet_sink.h"
#include "capture/packet_source_base.h"
#include "decode/decode_module_manager.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/greyed_item_reason.h"
#include "foundation/ui/gui/window_view.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/dlg_file_properties.h"
#include "packetlist/gui/file_buffer_full_iterator.h"
#include "packetlist/gui/packet_row_iterators.h"
#include "packetlist/gui/program_dump_settings.h"
#include "packetlist/gui/save_option_dlg.h"
#include "packetlist/kept_old_bytes_text.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"
#include "packetlist/packet_list_mapping_window.h"
#include "packetlist/ring_buffer_data_src.h"
#include "platform/in_place_write.h"
#include "platform/packet_record_header.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

namespace {

// The size hint a new allocator starts with. It only grows, when a mapped record is longer than
// the current hint.
constexpr uint32_t kFirstSizeHint = 1600;
// Added to an oversized record's length so slightly longer records that follow do not raise the
// hint again. For example, a 2000-byte record sets the hint to 2128.
constexpr uint32_t kSizeHintSlack = 128;
// After the domain part is dropped, the computer name is cut to this many characters.
constexpr size_t kComputerNameChars = 15;
// Resource id of the yes/no question that OnEmptyBuffer asks before it clears the buffer.
constexpr uint32_t kIdsConfirmEmptyBuffer = 3005;
// Why Save or Save As is greyed.
constexpr uint32_t kIdsStopCaptureToSave = 3050;
constexpr uint32_t kIdsSaveDamagedAs = 3051;

// Hands the records of a file to the sink's buffer: plain files by their
// offsets in the mapping, everything else as copies; each record becomes a
// classified packet whose decode record the buffer keeps.
class SinkRecordLoader final : public PacketRecordConsumer {
  public:
    SinkRecordLoader(CPacketSink& sink, LoadedPacketMaker& maker) : sink_(sink), maker_(maker) {}

    // Returning false stops the read at the first record that cannot be stored. That happens when
    // the allocator cannot be made, when a record's kind (mapped or copied) differs from the first
    // record's, when an allocation or file block fails, when a record is shorter than its header,
    // or when the maker gives no packet or no decode info. The first record creates the allocator
    // and fixes the buffer's kind.
    bool OnPacketRecord(const PacketListRecord& record) override {
        // A record counts as mapped only when it says so and also carries a real file offset.
        const bool mapped = record.mapped && record.fileOffset != kNoFileOffset;
        if (!allocator_) {
            allocator_.reset(
                sink_.CreateAllocator(mapped ? CFileBufferAllocator::kFileOffsets : 0));
            if (!allocator_) return false;
            mapped_ = mapped;
            allocator_->SetSizeHint(hint_);
        }
        // One buffer holds either offsets or copies, never both.
        if (mapped != mapped_) return false;
        const auto length = static_cast<uint32_t>(record.record.size());
        std::span<uint8_t> bytes;
        if (mapped) {
            // Only mapped records move the hint; copied records are allocated at their exact
            // length.
            if (length > hint_) {
                hint_ = length + kSizeHintSlack;
                allocator_->SetSizeHint(hint_);
            }
            // For a mapped record the buffer keeps the file offset, not the bytes.
            if (!allocator_->AddFileBlock(record.fileOffset)) return false;
            // The packet lives only during this call: it is made over the
            // reader's buffer, or over a copy when the bytes are not the
            // reader's to hand on.
            if (!record.ownBytes.empty()) {
                bytes = record.ownBytes;
            } else {
                // scratch_ is reused for every record, so this copy is valid only until the next
                // call.
                scratch_.assign(record.record.begin(), record.record.end());
                bytes = scratch_;
            }
        } else {
            // A copied record lives in the allocator's storage, so the packet is made over bytes
            // that the buffer keeps.
            uint8_t* copy = allocator_->Allocate(length);
            if (!copy) return false;
            std::memcpy(copy, record.record.data(), length);
            bytes = {copy, length};
        }
        // The record header is read from the first kPacketRecordHeaderBytes bytes, so a shorter
        // record ends the read.
        if (bytes.size() < kPacketRecordHeaderBytes) return false;
        const PacketRecordHeader header = ReadRecordHeader(bytes.data());
        // Timestamp and lost count go to the allocator's current block before the decode info is
        // attached to it.
        allocator_->SetTimestampAndLost(header.timestamp, header.lostCount);
        std::unique_ptr<CPacket> packet = maker_.Make(record.device, bytes);
        if (!packet || !packet->decodeInfo) return false;
        CPacketDecodeInfo* info = packet->decodeInfo;
        info->AddRef();  // the buffer's reference
        // The record's stored flags are ORed in, so they add to whatever flags the maker set.
        info->SetFlags(info->Flags() | record.flags);
        allocator_->SetDecodeInfo(info);
        return true;
    }

  private:
    CPacketSink& sink_;
    LoadedPacketMaker& maker_;
    // Null until the first record arrives.
    std::unique_ptr<CBufferAllocator> allocator_;
    // Fixed by the first record, and compared with every later record.
    bool mapped_ = false;
    uint32_t hint_ = kFirstSizeHint;
    std::vector<uint8_t> scratch_;
};

// Today's local date as YYYY-MM-DD, ten characters for a four-digit year. If strftime does not fit
// the buffer it returns 0, and the note is then empty.
std::string TodayNote() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    return std::strftime(text, sizeof text, "%Y-%m-%d", &local) ? text : "";
}

}  // namespace

// --- CPacketViewContainer ---------------------------------------------------

CPacketViewContainer::CPacketViewContainer() = default;
CPacketViewContainer::~CPacketViewContainer() = default;

// The two pointers are replaced together. ringDataSource is non-null only when the source is a
// ring-buffer source.
void CPacketViewContainer::SetDataSource(CBufferDataSrcBase* source) {
    dataSource = source;
    ringDataSource = dynamic_cast<CRingBufferDataSrc*>(source);
}

// Null when there is no list view, or when the list view does not implement the link interface.
IF_PacketListViewLink* CPacketViewContainer::ListLink() const {
    return dynamic_cast<IF_PacketListViewLink*>(listView);
}

// The writer is made on first use and kept afterwards. It is built over this container's text and
// hex streams and the program-wide dump settings. Without an app context it gets no decode module
// manager.
CDumpWriter& CPacketViewContainer::DumpWriter() {
    if (!dumpWriter_) {
        // The address lines name their addresses from the database, as it
        // is when the packet is dumped (the list's rows name them the same).
        CCaptureAppContext* context = GetCaptureAppContext();
        dumpWriter_ =
            std::make_unique<CDumpWriter>(textStream, hexStream, ProgramDumpSettings(),
                                          context ? &context->GetDecodeModuleManager() : nullptr);
    }
    return *dumpWriter_;
}

// --- CVexaDoc -----------------------------------------------------------------

CVexaDoc::CVexaDoc() : mappedFile_(kPacketListMappingWindow) {
    // Turns the program's command numbers into wx ids, so the handlers below match the menu items.
    const auto command = [](int id) { return cmd::WxIdFromCommand(id); };
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnEmptyBuffer(); }, command(doccmd::kEmptyBuffer));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnProperties(); }, command(doccmd::kProperties));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Save(); }, command(cmd::kFileSave));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { SaveAs(); }, command(cmd::kFileSaveAs));
    // Emptying is offered only while nothing is being captured and the content is not read-only.
    // Loading a packet-list file sets the content read-only.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) { event.Enable(!IsCollecting() && !HasReadOnlyContent()); },
        command(doccmd::kEmptyBuffer));
    // A list opened from a damaged file is saved under another name only.
    // Greyed, Save and Save As say why.
    for (int id : {command(cmd::kFileSave), static_cast<int>(wxID_SAVE)}) {
        // The program's Save command and wxID_SAVE get the same handler, so every control that
        // issues either one is greyed the same way.
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& event) {
                // Capture takes precedence: while collecting, the reason shown is to stop the
                // capture, even for a damaged file. Zero means the command is enabled.
                const uint32_t why = IsCollecting()           ? kIdsStopCaptureToSave
                                     : namedAfterDamagedFile_ ? kIdsSaveDamagedAs
                                                              : 0;
                EnableOrSayWhy(event, why == 0, LoadResString(why));
            },
            id);
    }
    for (int id : {command(cmd::kFileSaveAs), static_cast<int>(wxID_SAVEAS)}) {
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& event) {
                // Only capture greys Save As, so a list from a damaged file can still be saved
                // under another name.
                EnableOrSayWhy(event, !IsCollecting(), LoadResString(kIdsStopCaptureToSave));
            },
            id);
    }
}

// Only a sink that still names this document as its owner is detached. A sink taken over by
// another owner is left as it is.
CVexaDoc::~CVexaDoc() {
    // Callbacks into a document that is gone must not happen.
    if (CPacketSink* sink = GetPacketSink(); sink && sink->Owner() == this) sink->SetOwner(nullptr);
}

// The old sink loses its owner only if that owner is still this document. The new sink's callbacks
// are static, and they get this document back as their owner argument. Passing null only detaches
// the old sink.
void CVexaDoc::SetPacketSink(CPacketSink* sink) {
    CPacketSink* previous = GetPacketSink();
    if (previous && previous != sink && previous->Owner() == this) previous->SetOwner(nullptr);
    vexaBaseDoc::SetPacketSink(sink);
    if (!sink) return;
    sink->SetOwner(this);
    sink->SetPacketCallback(&CVexaDoc::PacketCallback);
    sink->SetDropCallback(&CVexaDoc::DropCallback);
}

// May run off the UI thread. The unsaved mark is atomic, and the lost-count update takes lock_.
void CVexaDoc::PacketCallback(void* owner, CPacket* packet) {
    auto* doc = static_cast<CVexaDoc*>(owner);
    doc->MarkUnsaved(doc->unsavedPackets_);
    doc->OnSinkPacket(packet);
}

// The relaxed load skips the exchange once the flag is set. When threads race, exchange returns
// false to exactly one of them, so one CallAfter is queued until Modify(false) or emptying clears
// the flag.
void CVexaDoc::MarkUnsaved(std::atomic<bool>& change) {
    // Only the first change since the last save reaches the UI thread.
    if (change.load(std::memory_order_relaxed) ||
        change.exchange(true, std::memory_order_relaxed)) {
        return;
    }
    // CallAfter runs the title update on the UI thread, where wx windows must be changed.
    CallAfter([this] { ShowModifiedState(); });
}

// Each view recomputes its frame title through OnChangeFilename.
void CVexaDoc::ShowModifiedState() {
    // A frame's title (its tab) is the document's name, with "*" while
    // IsModified holds.
    for (wxView* view : GetViewsVector()) view->OnChangeFilename();
}

// The document counts as modified when the base flag is set, or when packets or stored flags
// changed since the last save. The two atomics let capture and worker threads mark changes without
// calling the base class.
bool CVexaDoc::IsModified() const {
    return vexaBaseDoc::IsModified() || unsavedPackets_.load(std::memory_order_relaxed) ||
           unsavedFlags_.load(std::memory_order_relaxed);
}

// Only clearing resets the two atomics. Modify(true) leaves them as they are and relies on the
// base flag.
void CVexaDoc::Modify(bool modified) {
    if (!modified) {
        unsavedPackets_.store(false, std::memory_order_relaxed);
        unsavedFlags_.store(false, std::memory_order_relaxed);
    }
    vexaBaseDoc::Modify(modified);
    // Titles are refreshed on every call, even when the state did not change.
    ShowModifiedState();
}

// The decode info argument is not used; only the dropped item reaches OnSinkDrop.
void CVexaDoc::DropCallback(void* owner, void* item, CPacketDecodeInfo*) {
    static_cast<CVexaDoc*>(owner)->OnSinkDrop(item);
}

void CVexaDoc::OnSinkPacket(CPacket* packet) {
    std::lock_guard guard(lock_);
    AddLostToViews(packet);
}

// The caller holds lock_. Packets with no loss, no decode info or no device add nothing. The
// source index is folded into kMaxPacketSources slots: if that were 16, source 18 would count in
// slot 2.
void CVexaDoc::AddLostToViews(CPacket* packet) {
    const uint32_t lost = packet->lostCount;
    if (lost == 0 || !packet->decodeInfo) return;
    const CDeviceInfo* device = packet->decodeInfo->GetDeviceInfo();
    if (!device) return;
    const uint32_t index = device->sourceIndex % kMaxPacketSources;
    for (CPacketViewContainer* container : containers_) {
        if (CBufferDataSrcBase* source = container->DataSource())
            source->AddPendingLost(index, lost);
    }
}

// The views are read from the document's own list without lock_; only containers_ is guarded by
// it.
void CVexaDoc::AddViewContainer(CPacketViewContainer* container) {
    container->document = this;
    // A frame that set its views keeps them; otherwise its three views are
    // the last ones made: list, decoded text, hex.
    const wxList& views = GetViews();
    // The size check keeps the three decrements inside the list. With fewer than three views, or
    // with a list view already set, the container's views are not touched.
    if (!container->listView && views.size() > 2) {
        auto last = views.end();
        container->hexView = static_cast<wxView*>(*--last);
        container->textView = static_cast<wxView*>(*--last);
        container->listView = static_cast<wxView*>(*--last);
    }
    // Taken only for the push, because capture callbacks walk containers_ under this lock.
    std::lock_guard guard(lock_);
    containers_.push_back(container);
}

void CVexaDoc::RemoveViewContainer(CPacketViewContainer* container) {
    std::lock_guard guard(lock_);
    // Removes every occurrence of the container, so one that was added twice is fully gone.
    std::erase(containers_, container);
}

size_t CVexaDoc::ContainerCount() {
    std::lock_guard guard(lock_);
    return containers_.size();
}

// A bit of zero means the container holds no filter, so a second call returns at once. The sink
// drops the bit first, then the registry and the protocols. On close, refilter is false.
void CVexaDoc::ReleaseViewFilter(CPacketViewContainer& container, bool refilter) {
    const uint32_t bit = container.viewFilterBit;
    if (bit == 0) return;
    RemoveFromSinkBit(bit);
    if (CCaptureAppContext* context = Context()) {
        context->GetFilterBitRegistry().ReleaseFilter(container.viewSettings, bit);
        context->GetDecodeModuleManager().SetFilterBitsInAllProtocols(bit);
    }
    // Zeroed before the refilter, so the container no longer holds the bit when the list filters
    // again.
    container.viewFilterBit = 0;
    if (!refilter) return;
    if (IF_PacketListViewLink* link = container.ListLink()) link->Refilter();
}

// Every data source gets the new base under lock_. The views are told only after the lock is
// released.
void CVexaDoc::SetTimeOrigin(int64_t timestamp) {
    time_.SetBase(timestamp);
    {
        std::lock_guard guard(lock_);
        for (CPacketViewContainer* container : containers_) {
            if (CBufferDataSrcBase* source = container->DataSource())
                source->SetTimeReference(time_);
        }
    }
    UpdateAllViewsWithHint(this, nullptr, viewhint::kTimeOriginChanged, nullptr);
}

// --- worker jobs ----------------------------------------------------------------

// The document's jobs read its stored records and its frames' column
// settings, under its lock; the document is their owner and cancels them
// before its close frees either. A job that does not run holds nothing to
// give back. Once done, a job's hint reaches the document's views on the UI
// thread (a pending call the document takes with it when it goes).
bool CVexaDoc::PostJob(std::function<void()> work, int doneHint) {
    // Without an app context this returns false and the work never runs. The job is posted with
    // this document as its owner, so CancelWorkerJobs(this) can stop it.
    CCaptureAppContext* context = Context();
    if (!context) return false;
    auto run = [this, work = std::move(work), doneHint] {
        work();
        // The job runs on a worker thread, so the hint is sent through CallAfter on the UI thread.
        CallAfter([this, doneHint] { UpdateAllViewsWithHint(this, nullptr, doneHint, nullptr); });
    };
    return context->PostWorkerJob(this, std::move(run), {});
}

void CVexaDoc::PostResetPacketTypes() {
    PostJob([this] { ResetPacketTypes(); }, viewhint::kPacketTypesReset);
}

void CVexaDoc::PostClearPacketFlags(uint32_t mask) {
    PostJob([this, mask] { ClearPacketFlags(mask); }, viewhint::kRedrawRows);
}

// The view is only compared with the frames' list views, never used.
void CVexaDoc::PostReapplyViewColumns(wxView* view) {
    PostJob([this, view] { ReapplyViewColumns(view); }, viewhint::kColumnsReapplied);
}

void CVexaDoc::ResetPacketTypes() {
    // The hub lock before the document's: the walk runs while capture
    // threads may be storing records.
    std::lock_guard hub(CNotificationHub::Lock());
    // ClearPacketFlags takes the same two locks in the same order.
    std::lock_guard guard(lock_);
    if (CPacketSink* sink = GetPacketSink()) {
        sink->ForEachStoredDecodeInfo([](CPacketDecodeInfo* info) { info->ResetBackColor(); });
    }
}

void CVexaDoc::ClearPacketFlags(uint32_t mask) {
    std::lock_guard hub(CNotificationHub::Lock());
    std::lock_guard guard(lock_);
    // Once any record had a masked bit, cleared stays true, so the unsaved mark is raised at most
    // once for each job.
    bool cleared = false;
    if (CPacketSink* sink = GetPacketSink()) {
        sink->ForEachStoredDecodeInfo([mask, &cleared](CPacketDecodeInfo* info) {
            cleared = cleared || (info->Flags() & mask) != 0;
            info->ClearFlags(mask);
        });
    }
    // Stored flags (bookmarks) are saved with the list.
    if (cleared) MarkUnsaved(unsavedFlags_);
}

// Runs on a worker under lock_. With a view, only the container whose list is that view is
// handled, and its columns go to the omDir that sink->Settings() returns. With null, every list
// copies its columns from the sink's settings. Each list handled reapplies its layout, even when
// there is no sink.
void CVexaDoc::ReapplyViewColumns(wxView* view) {
    std::lock_guard guard(lock_);
    CPacketSink* sink = GetPacketSink();
    for (CPacketViewContainer* container : containers_) {
        if (view && container->listView != view) continue;
        IF_PacketListViewLink* link = container->ListLink();
        if (!link) continue;
        if (sink) {
            if (view) {
                omDir settings = sink->Settings();
                link->CopyColumnsToSink(settings);
            } else {
                link->CopyColumnsFromSink(sink->Settings());
            }
        }
        link->ApplyColumnLayout();
    }
}

// --- collection ---------------------------------------------------------------

void CVexaDoc::OnCollectStarting() {
    // A loaded file or an origin set before keeps its times.
    if (time_.Base() != 0) return;
    // Every source gets the new reference under lock_, because capture callbacks walk containers_
    // too.
    time_.SetBase(time_.Now());
    std::lock_guard guard(lock_);
    for (CPacketViewContainer* container : containers_) {
        if (CBufferDataSrcBase* source = container->DataSource()) source->SetTimeReference(time_);
    }
}

// Returns at once while the document is closing. UpdateViewsOnTick takes lock_ itself, so it runs
// before this function takes the lock.
void CVexaDoc::OnCollectStopped() {
    if (IsClosing()) return;
    UpdateViewsOnTick();
    std::lock_guard guard(lock_);
    for (CPacketViewContainer* container : containers_) {
        if (CBufferDataSrcBase* source = container->DataSource()) source->ClearPendingLost();
        if (IF_PacketListViewLink* link = container->ListLink()) link->Repaint();
    }
}

// Takes lock_, so callers must not hold it.
void CVexaDoc::UpdateViewsOnTick() {
    std::lock_guard guard(lock_);
    for (CPacketViewContainer* container : containers_) {
        if (CBufferDataSrcBase* source = container->DataSource()) source->Refresh();
    }
}

// A change of capture settings makes every frame's list take its columns from the sink again, on a
// worker.
void CVexaDoc::OnCaptureSettingsChanged() { PostReapplyViewColumns(nullptr); }

// --- commands -------------------------------------------------------------------

void CVexaDoc::OnEmptyBuffer() {
    // Repeats the update-UI conditions, so the command does nothing in the states where its menu
    // item is greyed.
    CPacketSink* sink = GetPacketSink();
    if (!sink || IsCollecting() || HasReadOnlyContent()) return;
    if (DocMessageBox(std::string(LoadResString(kIdsConfirmEmptyBuffer)),
                      wxYES_NO | wxICON_QUESTION, GetDocumentWindow()) != wxYES) {
        return;
    }
    // The ring drops record by record, and the drop callback takes the rows.
    // The hub lock keeps a worker's walk over the records out meanwhile.
    {
        std::lock_guard hub(CNotificationHub::Lock());
        sink->ClearBuffer();
    }
    // No packet is left to lose.
    unsavedPackets_.store(false, std::memory_order_relaxed);
    ShowModifiedState();
    {
        // Each frame's data source drops its rows under lock_.
        std::lock_guard guard(lock_);
        for (CPacketViewContainer* container : containers_) {
            if (CBufferDataSrcBase* source = container->DataSource()) source->Clear();
        }
    }
    // First this document's views learn of the change; then the app tells the views of every
    // document that a buffer was emptied.
    UpdateAllViewsWithHint(this, nullptr, viewhint::kBufferChanged, nullptr);
    if (CCaptureAppContext* context = Context()) {
        context->UpdateAllDocumentViews(nullptr, viewhint::kBufferEmptied, nullptr);
    }
}

// The dialog starts from the current notes. Cancel, or OK with nothing changed, leaves the
// document unmodified. Any change marks it modified, and the notes are written into the header at
// the next save.
void CVexaDoc::OnProperties() {
    CDlgFileProperties dialog(GetDocumentWindow(), computerName, date, comment);
    if (dialog.ShowModal() != wxID_OK) return;
    if (dialog.ComputerName() == computerName && dialog.Date() == date &&
        dialog.Comment() == comment) {
        return;
    }
    computerName = dialog.ComputerName();
    date = dialog.Date();
    comment = dialog.Comment();
    Modify(true);
}

// --- saving -----------------------------------------------------------------------

std::string CVexaDoc::ProposedSaveName(bool replace) const {
    // A saved document proposes its own file. An unsaved one proposes nothing unless replace asks
    // for a name built from the title.
    std::string name = GetDocumentSaved() ? FileNameBytes(GetFilename()) : std::string();
    if (!name.empty() || !replace) return name;
    name = GetTitle().utf8_string();
    // The title is cut at its first space, '#', '%', ';', '/' or backslash: "Capture 3" becomes
    // "Capture". A title with none of these stays whole.
    name = name.substr(0, name.find_first_of(" #%;/\\"));
    if (const wxDocTemplate* docTemplate = GetDocumentTemplate()) {
        std::string extension = docTemplate->GetDefaultExtension().utf8_string();
        // The template's extension is added with exactly one dot, so "kpz" and ".kpz" both give
        // "Capture.kpz".
        if (!extension.empty()) name += extension.front() == '.' ? extension : "." + extension;
    }
    return name;
}

// Goes the Save As way (an empty target) when there is no file name, the document was never saved,
// or it is named after a damaged file. Otherwise it saves over its own file after the options
// dialog.
bool CVexaDoc::Save() {
    if (GetFilename().empty() || !GetDocumentSaved() || namedAfterDamagedFile_) {
        return DoSave({}, true);
    }
    return DoSave(FileNameBytes(GetFilename()), true);
}

// Always asks for a name. With replace true, an unsaved document proposes a name built from its
// title.
bool CVexaDoc::SaveAs() { return DoSave({}, true); }

// An empty path means Save As: the file dialog picks the target and the options, and on success
// the document takes the new name. A given path shows only the options dialog and keeps the name.
// The active frame of this document gets SetSaveOptionsAllowed before either dialog reads
// saveOptions.
bool CVexaDoc::DoSave(const std::filesystem::path& path, bool replace) {
    if (IF_PacketListSaveSource* frame = ActivePacketListFrame(this)) {
        frame->SetSaveOptionsAllowed(*this);
    }
    std::filesystem::path target = path;
    if (!target.empty()) {
        CSaveOptionDialog dialog(GetDocumentWindow(), saveOptions);
        if (dialog.ShowModal() != wxID_OK) return false;
        // The chosen options stay in saveOptions for the next save, even if this save later stops.
        saveOptions.mode = dialog.Panel()->Mode();
        saveOptions.compress = dialog.Panel()->Compress();
    } else {
        CVexaFileDialog dialog(GetDocumentWindow(), ProposedSaveName(replace), saveOptions);
        if (dialog.ShowModal() != wxID_OK) return false;
        target = FileNameBytes(dialog.GetPath());
        saveOptions.mode = dialog.Mode();
        saveOptions.compress = dialog.Compress();
    }
    // Any mode but kAll writes a part. A part written over the list's own file removes the other
    // packets from that file, so it needs confirmation first.
    const bool part = saveOptions.mode != PacketListSaveOptions::kAll;
    const bool overOwnFile = IsOwnFile(target);
    if (part && overOwnFile && !ConfirmPartOverOwnFile(target)) return false;
    // Only a save under a given name checks whether the file changed since it was read or saved. A
    // No answer reruns the whole save as Save As, dialogs included.
    if (!path.empty()) {
        switch (AskAboutChangedFile(target)) {
            case ChangedFileAnswer::kReplace:
                break;
            case ChangedFileAnswer::kSaveAs:
                return DoSave({}, replace);
            case ChangedFileAnswer::kCancel:
                return false;
        }
    }
    // A part is written without renaming the document or clearing its modified state.
    if (part) return ExportPart(target, overOwnFile);
    const wxString file = FileNameToWx(target.string());
    if (!OnSaveDocument(file)) return false;
    // Save As only: the damage mark is cleared, the new file's name becomes the title and the file
    // name, the file goes into the history, and every document's views learn that this one was
    // saved.
    if (path.empty()) {
        namedAfterDamagedFile_ = false;
        SetTitle(ShownText(target.filename().string()));
        SetFilename(file, true);
        if (GetDocumentManager()) GetDocumentManager()->AddFileToHistory(file);
        if (CCaptureAppContext* context = Context()) {
            context->UpdateAllDocumentViews(nullptr, viewhint::kDocumentSaved, this);
        }
    }
    return true;
}

// Two tests. The first compares absolute, normalised paths. The second compares device and inode,
// which also catches hard links and paths through symlinked folders. A document that was never
// saved owns no file.
bool CVexaDoc::IsOwnFile(const std::filesystem::path& path) const {
    if (!GetDocumentSaved() || GetFilename().empty()) return false;
    const std::filesystem::path own(FileNameBytes(GetFilename()));
    if (NamedPath(path) == NamedPath(own)) return true;
    const std::optional<FileIdentity> target = IdentityOf(path);
    const std::optional<FileIdentity> file = IdentityOf(own);
    return target && file && target->device == file->device && target->inode == file->inode;
}

// No is the default button, so pressing Enter does not replace the file.
bool CVexaDoc::ConfirmPartOverOwnFile(const std::filesystem::path& path) const {
    const bool selected = saveOptions.mode == PacketListSaveOptions::kSelected;
    const std::string text =
        std::string(selected ? "Only the selected packets"
                             : "Only the packets the view filter shows") +
        " are to be saved to " + path.filename().string() +
        ", the file of this list. The packets " +
        (selected ? "that are not selected" : "the view filter hides") +
        " will no longer be in that file; the list keeps them until it is closed.\n\n"
        "Replace the file with these packets?";
    return DocMessageBox(text, wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, GetDocumentWindow()) ==
           wxYES;
}

// A part written over the document's own file leaves the document modified, because the list still
// holds packets the file no longer has. The new file state is remembered, so the next save does
// not take this write for someone else's change.
bool CVexaDoc::ExportPart(const std::filesystem::path& path, bool overOwnFile) {
    if (!WritePacketList(path)) return false;
    if (overOwnFile) {
        RememberFile(path);
        Modify(true);
    }
    return true;
}

// AskAboutChangedFile compares against these two later. A file that stat cannot read leaves
// knownFile_ empty, and then no question is asked.
void CVexaDoc::RememberFile(const std::filesystem::path& path) {
    knownPath_ = NamedPath(path);
    knownFile_ = IdentityOf(path);
}

// The caller owns the iterator. kAll walks every stored packet. Filtered and selected come from
// the active frame, and are null when that frame is not showing this document.
CBufferIterator* CVexaDoc::CreateSaveIterator() {
    if (saveOptions.mode == PacketListSaveOptions::kAll) return CreatePacketIterator();
    IF_PacketListSaveSource* frame = ActivePacketListFrame(this);
    if (!frame) return nullptr;
    return saveOptions.mode == PacketListSaveOptions::kFiltered ? frame->CreateFilteredIterator()
                                                                : frame->CreateSelectedIterator();
}

// absolute reports failure through ec; the path is then normalised as given, so "a/./b/../c"
// becomes "a/c". Symlinks are not resolved here.
std::filesystem::path CVexaDoc::NamedPath(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// stat follows symlinks, so the identity is the target file's. The name kept is the path's last
// component, used in messages.
std::optional<CVexaDoc::FileIdentity> CVexaDoc::IdentityOf(const std::filesystem::path& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return std::nullopt;
    return FileIdentity{file.st_dev, file.st_ino, file.st_size, file.st_mtim,
                        path.filename().string()};
}

// Device, inode, size and the nanosecond modification time must all match. The name is not
// compared.
bool CVexaDoc::SameFileState(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// No question is asked when no file state was remembered, the path differs from the remembered
// one, the file is gone, or the file is unchanged. Otherwise the other documents' remembered
// states show whether another window wrote the file last. If several match, the last one in the
// manager's list is named.
CVexaDoc::ChangedFileAnswer CVexaDoc::AskAboutChangedFile(const std::filesystem::path& path) const {
    if (!knownFile_ || NamedPath(path) != knownPath_) return ChangedFileAnswer::kReplace;
    // A file that is gone holds nothing a save could lose.
    const std::optional<FileIdentity> now = IdentityOf(path);
    if (!now) return ChangedFileAnswer::kReplace;
    const FileIdentity& known = *knownFile_;
    if (SameFileState(*now, known)) return ChangedFileAnswer::kReplace;
    // Another window of this program that saved the file last says so.
    const CVexaDoc* savedBy = nullptr;
    if (wxDocManager* manager = GetDocumentManager()) {
        for (wxObject* object : manager->GetDocuments()) {
            const auto* other = dynamic_cast<const CVexaDoc*>(object);
            if (other && other != this && other->knownFile_ &&
                SameFileState(*now, *other->knownFile_)) {
                savedBy = other;
            }
        }
    }
    const std::string changedBy = savedBy ? " was saved from another window of this program (" +
                                                savedBy->GetUserReadableName().utf8_string() + ")"
                                          : " was replaced or changed by another program";
    const std::string lost = savedBy ? "what that window saved" : "what the other program wrote";
    const std::string text =
        "The file " + known.name + changedBy +
        " after this list was read from it or saved to it. Saving the list there loses " + lost +
        ".\n\nYes: replace the file with this list.\nNo: save the list under another name.\n"
        "Cancel: do not save.";
    // Yes replaces the file, No reruns the save as Save As, and Cancel or closing the box cancels.
    switch (DocMessageBox(text, wxYES_NO | wxCANCEL | wxICON_EXCLAMATION, GetDocumentWindow())) {
        case wxYES:
            return ChangedFileAnswer::kReplace;
        case wxNO:
            return ChangedFileAnswer::kSaveAs;
        default:
            return ChangedFileAnswer::kCancel;
    }
}

// Matches by device and inode, so any path to the damaged file is caught, a hard link included.
bool CVexaDoc::IsDamagedSourceFile(const std::filesystem::path& path) const {
    struct stat target {};
    return damagedSource_ && ::stat(path.c_str(), &target) == 0 &&
           target.st_dev == damagedSource_->device && target.st_ino == damagedSource_->inode;
}

// Writes the notes and the time reference into the header, then every record the save iterator
// yields. Any failure abandons the writer and shows one message. Returns true only after Finish
// succeeds.
bool CVexaDoc::WritePacketList(const std::filesystem::path& path) {
    if (!GetPacketSink()) return false;
    // The packets after the damage are still in that file, for tools that
    // can recover them; this list holds only those before it.
    if (IsDamagedSourceFile(path)) {
        DocMessageBox(std::string(kPacketListSaveFailedText) + "The list was opened from " +
                          damagedSource_->name +
                          ", which is damaged: the packets after the damage are kept there and "
                          "would be lost. Save the list under another name.",
                      wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
        return false;
    }
    PacketListHeader header;
    header.version = kPacketListFormatVersion;
    header.compressed = saveOptions.compress;
    header.computerNote = computerName;
    header.dateNote = date;
    header.commentNote = comment;
    header.timeReference = time_;
    // What a save cut short by a crash left beside the target goes first; a
    // loop of links is told by the save itself.
    platform::RemoveStaleTemporaryFilesOf(path);
    CPacketListFileWriter writer;
    // Another's file in a shared folder is written in place: every list read
    // from it reads on from the copy of its old bytes, so its rows stay what
    // they are.
    writer.OnOldBytesKept(
        [this](int kept, const struct stat& file) { ReadOnFromOldBytes(kept, file); });
    bool ok = writer.Create(path, header);
    bool bytesLost = false;
    if (ok) {
        // Held for the whole walk, so the capture callbacks that take lock_ wait until the records
        // are written.
        std::lock_guard guard(lock_);
        std::unique_ptr<CBufferIterator> packets(CreateSaveIterator());
        if (packets) {
            void* cookie = nullptr;
            while (ok) {
                // cookie receives the record's decode info. Records without one are skipped rather
                // than written.
                const uint8_t* record = packets->Next(&cookie);
                if (!record) break;
                const auto* info = static_cast<const CPacketDecodeInfo*>(cookie);
                if (!info) continue;
                // The record's length comes from its decode info, not from the iterator.
                ok = writer.WriteRecord(info->GetDeviceInfo(), info->Flags(),
                                        {record, info->recordLength});
            }
            // A walk that ended on an unreadable record is no whole list.
            if (const auto* file = dynamic_cast<const CFileBufferFullIterator*>(packets.get());
                ok && file && file->Failed()) {
                ok = false;
                // bytesLost picks the message: the file changed under the list, rather than a
                // write error.
                bytesLost = file->RecordBytesLost();
            }
            if (const auto* rows = dynamic_cast<const CRowListIterator*>(packets.get());
                ok && rows && rows->BytesLost()) {
                ok = false;
                bytesLost = true;
            }
        }
        // Finish runs only when every record was written.
        ok = ok && writer.Finish();
    }
    if (!ok) {
        writer.Abandon();
        // A failure that left no writer error is reported as ReadFailed; one example is a file
        // iterator that failed without losing bytes.
        const PacketListError error = writer.LastError();
        DocMessageBox(
            bytesLost ? kPacketListSaveFailedText + RecordBytesLostText()
                      : PacketListSaveErrorText(
                            error == PacketListError::None ? PacketListError::ReadFailed : error,
                            path, writer.SystemError()),
            wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
        return false;
    }
    return true;
}

// This document's own mapping switches to the copy first, then the mappings of the other
// documents.
void CVexaDoc::ReadOnFromOldBytes(int kept, const struct stat& file) {
    mappedFile_.ReadOnFromCopy(kept, file);
    wxDocManager* manager = GetDocumentManager();
    if (!manager) return;
    // The others of this program (a second open of the file, another start
    // handed over to this one); each mapping tells by device and inode
    // whether it reads that file.
    for (wxObject* object : manager->GetDocuments()) {
        auto* other = dynamic_cast<CVexaDoc*>(object);
        if (other && other != this) other->mappedFile_.ReadOnFromCopy(kept, file);
    }
}

// Only the file-name part of the document's path is shown.
std::string CVexaDoc::RecordBytesLostText() const {
    return "The file " + FileNameBytes(wxFileNameFromPath(GetFilename())) +
           " was changed by another program while it was open.\n"
           "The packets it no longer holds as they were can no longer be read; the others can.";
}

// Shown at most once for each document; later calls return at once.
void CVexaDoc::ReportRecordBytesLost() {
    if (bytesLostReported_) return;
    bytesLostReported_ = true;
    DocMessageBox(RecordBytesLostText(), wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
}

// The written path is remembered only after a full write, so a failed save keeps the earlier known
// state.
bool CVexaDoc::DoSaveDocument(const wxString& file) {
    const std::filesystem::path path(FileNameBytes(file));
    if (!WritePacketList(path)) return false;
    RememberFile(path);
    return true;
}

// --- loading ----------------------------------------------------------------------

bool CVexaDoc::ReadPacketList(const std::filesystem::path& path) {
    // Needs both the sink and the app context. The link finder is made once and reused. The reader
    // and the packet maker are replaced for each read, and the old mapping is closed before the
    // new read.
    CPacketSink* sink = GetPacketSink();
    CCaptureAppContext* context = Context();
    if (!sink || !context) return false;
    if (!linkFinder_) {
        linkFinder_ = std::make_unique<CModuleManagerLinkFinder>(context->GetDecodeModuleManager());
    }
    reader_ = std::make_unique<CPacketListFileReader>();
    sources_ = std::make_unique<LoadedPacketMaker>(*linkFinder_);
    mappedFile_.Close();
    // A save of this file cut short while it wrote into the file left the
    // old bytes beside it: they go back before the file is read while the
    // file is as the cut left it; otherwise the user learns where they are.
    const platform::InPlaceWriteLeftovers leftovers = platform::SettleInPlaceWritesOf(path);
    // Leftover temporary files of an interrupted save are removed only after the in-place
    // leftovers are settled.
    platform::RemoveStaleTemporaryFilesOf(path);
    if (leftovers.restored) {
        DocMessageBox(OldBytesPutBackText(path), wxOK | wxICON_INFORMATION, GetDocumentWindow());
    }
    if (!leftovers.kept.empty()) {
        DocMessageBox(KeptOldBytesText(path, leftovers.kept), wxOK | wxICON_EXCLAMATION,
                      GetDocumentWindow());
    }
    SinkRecordLoader loader(*sink, *sources_);
    // The mapping goes to the reader, so records of a plain file can be stored as offsets into it.
    const PacketListReadResult result = reader_->Read(path, loader, &mappedFile_);
    // A file damaged after whole records opens with them; the user is told
    // where it breaks once the list is set up.
    const bool damaged = !result.Ok() && result.records > 0 && IsPacketListDamage(result.error);
    if (!result.Ok() && !damaged) {
        // Nothing of a failed load stays: no records, no mapping.
        sink->ClearBuffer();
        mappedFile_.Close();
        DocMessageBox(PacketListReadErrorText(result.error, path, result.systemError),
                      wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
        return false;
    }
    const PacketListHeader& header = result.header;
    computerName = header.computerNote;
    date = header.dateNote;
    comment = header.commentNote;
    time_ = header.timeReference;
    // A packet-list file makes the content read-only and sets the save mode back to all. A
    // compressed file turns compression on; an uncompressed one leaves the earlier choice.
    if (result.kind == PacketListFileKind::kPacketList) {
        SetReadOnlyContent(true);
        saveOptions.mode = PacketListSaveOptions::kAll;
        if (header.compressed) saveOptions.compress = true;
    }
    // A header without a time origin takes the first stored packet's timestamp, when the sink has
    // one.
    if (time_.Base() == 0) {
        if (const uint64_t* first = sink->GetFirstTimestamp()) {
            time_.SetBase(static_cast<int64_t>(*first));
        }
    }
    // Remembered for a damaged file too, so damagedSource_ can take its identity below.
    RememberFile(path);
    if (damaged) {
        // damagedSource_ blocks writing to this file by any path. namedAfterDamagedFile_ turns
        // Save into Save As until a Save As succeeds.
        damagedSource_ = knownFile_;
        namedAfterDamagedFile_ = true;
        DocMessageBox(PacketListDamageText(result.error, path, result.records),
                      wxOK | wxICON_EXCLAMATION, GetDocumentWindow());
    }
    return true;
}

bool CVexaDoc::DoOpenDocument(const wxString& file) {
    return ReadPacketList(std::filesystem::path(FileNameBytes(file)));
}

// --- life ---------------------------------------------------------------------------

std::string CVexaDoc::ComputerNameNote() const {
    // sizeof host - 1 keeps a final zero even if gethostname truncates the name. When gethostname
    // fails the note is empty. For example, "packetbench01234.lan" loses ".lan", and its 16
    // characters are cut to "packetbench0123".
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string name(host);
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    if (name.size() > kComputerNameChars) name.resize(kComputerNameChars);
    return name;
}

// A new document takes the app's time reference when there is a context, this machine's short name
// and today's date. The comment starts empty.
bool CVexaDoc::OnNewDocument() {
    if (!vexaBaseDoc::OnNewDocument()) return false;
    if (CCaptureAppContext* context = Context()) time_ = context->GetTimeReference();
    computerName = ComputerNameNote();
    date = TodayNote();
    comment.clear();
    return true;
}

void CVexaDoc::CancelWorkerJobs() {
    CCaptureAppContext* context = Context();
    if (!context) return;
    // The list is copied under lock_, so containers_ may change while their jobs are cancelled.
    // The containers' jobs are cancelled before the document's own jobs.
    std::vector<CPacketViewContainer*> containers;
    {
        std::lock_guard guard(lock_);
        containers = containers_;
    }
    // Not under the lock: the running job may be waiting for it.
    for (CPacketViewContainer* container : containers) context->CancelWorkerJobs(container);
    context->CancelWorkerJobs(this);
}

// Closing is flagged before capture stops, so OnCollectStopped returns at once if it runs during
// the close. Then jobs are cancelled, the sink is closed, and each container releases its filter
// bit, clears its source and loses its document pointer.
bool CVexaDoc::OnCloseDocument() {
    SetClosing();
    OnStopCollect();
    // The frames' detail decodes read the sources of the packets, which go
    // with the contents; the document's jobs read the document.
    CancelWorkerJobs();
    // The base setter bypasses CVexaDoc::SetPacketSink, so the sink's owner is not reset here.
    // Afterwards GetPacketSink is null, so the destructor has no sink left to touch.
    if (CPacketSink* sink = GetPacketSink()) {
        // Close hands the sink to its list, which deletes it.
        vexaBaseDoc::SetPacketSink(nullptr);
        sink->Close();
    }
    {
        std::lock_guard guard(lock_);
        for (CPacketViewContainer* container : containers_) {
            // false: the list is not refiltered while the document closes.
            ReleaseViewFilter(*container, false);
            if (CBufferDataSrcBase* source = container->DataSource()) source->Clear();
            container->document = nullptr;
        }
        containers_.clear();
    }
    return vexaBaseDoc::OnCloseDocument();
}

// The packet maker and the reader are dropped, and the mapping is closed, before the base class
// clears the rest.
bool CVexaDoc::DeleteContents() {
    sources_.reset();
    reader_.reset();
    mappedFile_.Close();
    return vexaBaseDoc::DeleteContents();
}

// The last view made, or null when there is none.
wxView* CVexaDoc::GetView() const {
    const wxList& views = GetViews();
    return views.empty() ? nullptr : static_cast<wxView*>(views.back());
}

// Only the active MDI child of the top window counts, and only while it shows the given document.
// A top window that is not an MDI parent, or a frame of another document, gives null.
IF_PacketListSaveSource* ActivePacketListFrame(wxDocument* document) {
    auto* parent = wxTheApp ? dynamic_cast<wxMDIParentFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (!parent) return nullptr;
    auto* frame = dynamic_cast<IF_PacketListSaveSource*>(parent->GetActiveChild());
    return frame && frame->SaveSourceDocument() == document ? frame : nullptr;
}
