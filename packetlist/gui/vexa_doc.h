#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/gui/capture_doc_base.h"
#include "capture/large_mapped_file.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/time_reference.h"
#include "packetlist/packet_list_file.h"
#include "platform/recursive_lock.h"
#include "richtext/rtf_ctrl_stream.h"

class CBufferDataSrcBase;
class CBufferIterator;
class CDumpWriter;
class CPacket;
class CPacketDecodeInfo;
class CPacketListFileReader;
class CRingBufferDataSrc;
class CVexaDoc;
class CModuleManagerLinkFinder;
class LoadedPacketMaker;

// What a packet-list document needs of the list view of a frame. The list
// view implements it.
class IF_PacketListViewLink {
  public:
    // Column layout. These three run on the worker thread under the
    // document's lock: they change the view's column settings and its data
    // source's columns only, never a window (the reply repaints).
    virtual void CopyColumnsFromSink(const omDir& sinkSettings) = 0;
    virtual void CopyColumnsToSink(omDir& sinkSettings) = 0;
    virtual void ApplyColumnLayout() = 0;
    // Builds the rows again by the view filter, also while collecting (UI
    // thread; takes the hub lock, then the document's).
    virtual void Refilter() = 0;
    // Repaints the list (UI thread).
    virtual void Repaint() = 0;

  protected:
    ~IF_PacketListViewLink() = default;
};

// What a save needs of the main frame's active packet-list frame: the frame
// implements it.
class IF_PacketListSaveSource {
  public:
    virtual wxDocument* SaveSourceDocument() const = 0;
    // Sets the allowed flags of the document's save options (filtered,
    // selected) by the frame's list.
    virtual void SetSaveOptionsAllowed(CVexaDoc& document) = 0;
    // Iterators over the rows the view filter shows and over the grid's
    // selected rows; null when there is none. The caller deletes them.
    virtual CBufferIterator* CreateFilteredIterator() = 0;
    virtual CBufferIterator* CreateSelectedIterator() = 0;

  protected:
    ~IF_PacketListSaveSource() = default;
};

// One packet-list frame of a document: its views, its view filter and what
// its detail decode uses. The frame fills the views and the data source; the
// document's close only detaches it (document set to null).
class CPacketViewContainer {
  public:
    CPacketViewContainer();
    ~CPacketViewContainer();
    CPacketViewContainer(const CPacketViewContainer&) = delete;
    CPacketViewContainer& operator=(const CPacketViewContainer&) = delete;

    // The list view's data source; the ring data source of a live list is
    // also kept as such (rows are added to it on the capture threads).
    void SetDataSource(CBufferDataSrcBase* source);
    CBufferDataSrcBase* DataSource() const { return dataSource; }
    CRingBufferDataSrc* RingDataSource() const { return ringDataSource; }
    // The list view's link (null when the list view does not offer one).
    IF_PacketListViewLink* ListLink() const;
    // The dump writer of the detail decode, made on first use: its text pane
    // writes through textStream, its hex pane through hexStream.
    CDumpWriter& DumpWriter();
    bool HasDumpWriter() const { return dumpWriter_ != nullptr; }
    const CDumpWriter* PeekDumpWriter() const { return dumpWriter_.get(); }

    CVexaDoc* document = nullptr;
    wxView* listView = nullptr;
    wxView* hexView = nullptr;
    wxView* textView = nullptr;
    uint32_t viewFilterBit = 0;  // 0: no view filter
    // The view filter bit the rows were last made by (UI thread): a bit
    // taken for a filter dialog hides nothing before the filter is applied.
    uint32_t rowsFilterBit = 0;
    omDir viewSettings;
    // The packets the list holds, shown or hidden by the view filter: counted
    // when the rows are made again, then as packets come and go (capture
    // threads, under the document's lock).
    std::atomic<long> packetsHeld{0};
    rtfctrlstream textStream;
    rtfctrlstream hexStream;

  private:
    CBufferDataSrcBase* dataSource = nullptr;
    CRingBufferDataSrc* ringDataSource = nullptr;
    std::unique_ptr<CDumpWriter> dumpWriter_;
};

// The save options: the mode and compression chosen in the save dialog, and
// the modes the active frame allows. Any list may be saved compressed: the
// records of a list read through a mapping are written as they are read.
struct PacketListSaveOptions {
    enum Mode : uint32_t { kAll = 0, kFiltered = 1, kSelected = 2 };
    uint32_t mode = kAll;
    bool compress = false;
    bool filteredAllowed = false;
    bool selectedAllowed = false;
};

// The packet-list document: the packets one sink keeps, shown in one or
// more packet-list frames; it reads and writes packet-list files and runs
// three jobs on the application's worker thread. Its lock guards the container
// list, the per-packet callbacks and the buffer walks; it is taken after the
// hub lock and before a data source's lock.
class CVexaDoc : public vexaBaseDoc<wxDocument> {
  public:
    CVexaDoc();
    ~CVexaDoc() override;

    // Frames.
    void AddViewContainer(CPacketViewContainer* container);
    void RemoveViewContainer(CPacketViewContainer* container);
    size_t ContainerCount();
    // Gives a container's view filter bit back; with refilter the view's
    // rows are made again (UI thread, without the document's lock).
    void ReleaseViewFilter(CPacketViewContainer& container, bool refilter);

    void SetTimeOrigin(int64_t timestamp);
    const CTimeReference& TimeReference() const { return time_; }

    // Worker jobs: posted from the UI thread, run on the worker thread.
    void PostResetPacketTypes();
    void PostClearPacketFlags(uint32_t mask);
    void PostReapplyViewColumns(wxView* view);
    void ResetPacketTypes();
    void ClearPacketFlags(uint32_t mask);
    void ReapplyViewColumns(wxView* view);

    // Commands.
    void OnEmptyBuffer();
    void OnProperties();
    // Save (a path: the options dialog) and Save As (no path: the file
    // dialog); false when cancelled or failed. Save over the file the list
    // was read from or last saved to asks first when another program has
    // replaced or changed that file since. A save of the filtered or
    // selected packets exports them: the list keeps its name, its file and
    // its unsaved mark; over the list's own file it asks first, and the list
    // is then marked unsaved.
    bool DoSave(const std::filesystem::path& path, bool replace);
    bool Save() override;
    bool SaveAs() override;
    // The name Save As proposes: the path, or the title cut at the first of
    // " #%;/\" with the template's extension.
    std::string ProposedSaveName(bool replace) const;

    // Writes the packets of the chosen mode to a new file that replaces
    // `path` only when everything was written. The damaged file the list was
    // opened from is never replaced.
    bool WritePacketList(const std::filesystem::path& path);
    // Reads a packet-list file (or an older packet file) into the sink.
    bool ReadPacketList(const std::filesystem::path& path);
    // An iterator over all packets, or null.
    virtual CBufferIterator* CreatePacketIterator() = 0;
    // The last view of the document, or null.
    wxView* GetView() const;

    // Notes.
    std::string computerName;
    std::string date;
    std::string comment;
    PacketListSaveOptions saveOptions;

    platform::RecursiveLock& Lock() { return lock_; }
    const CLargeMappedFile& MappedFile() const { return mappedFile_; }
    // Tells the user, once per document, that the file the list reads its
    // packets from was cut short or rewritten while it was open.
    void ReportRecordBytesLost();
    // The container list (lock held).
    const std::vector<CPacketViewContainer*>& Containers() const { return containers_; }

    // vexaBaseDoc.
    void SetPacketSink(CPacketSink* sink) override;
    void OnCollectStarting() override;
    void OnCollectStopped() override;
    void UpdateViewsOnTick() override;
    void OnCaptureSettingsChanged() override;

    // wxDocument.
    bool OnNewDocument() override;
    bool OnCloseDocument() override;
    bool DeleteContents() override;
    bool DoSaveDocument(const wxString& file) override;
    bool DoOpenDocument(const wxString& file) override;
    // Packets collected and bookmarks changed since the last save make the
    // document modified, as edited notes do; saving or answering No to the
    // save check clears them all.
    bool IsModified() const override;
    void Modify(bool modified) override;

  protected:
    // The sink callbacks the concrete kinds register.
    virtual void OnSinkPacket(CPacket* packet);
    virtual void OnSinkDrop(void* item) {}
    // Adds the packet's losses to every view's counter of its source.
    void AddLostToViews(CPacket* packet);
    // The iterator of the save mode, or null.
    CBufferIterator* CreateSaveIterator();

  private:
    static void PacketCallback(void* owner, CPacket* packet);
    static void DropCallback(void* owner, void* item, CPacketDecodeInfo* info);
    // Posts a worker job of the document; its views get `doneHint` after it.
    bool PostJob(std::function<void()> work, int doneHint);
    // Cancels the worker jobs of the document and of its frames and waits
    // for the running one: none reads what the close frees.
    void CancelWorkerJobs();
    // Sets a change flag from any thread; the first change since the last
    // save puts the "*" on the frames' titles.
    void MarkUnsaved(std::atomic<bool>& change);
    // The frames' titles by IsModified (UI thread).
    void ShowModifiedState();
    std::string ComputerNameNote() const;

    std::vector<CPacketViewContainer*> containers_;
    platform::RecursiveLock lock_;
    std::unique_ptr<CModuleManagerLinkFinder> linkFinder_;
    // The descriptions of a loaded file live with its reader; the virtual
    // sources refer to them, so they go first.
    std::unique_ptr<CPacketListFileReader> reader_;
    std::unique_ptr<LoadedPacketMaker> sources_;
    // The text of that report.
    std::string RecordBytesLostText() const;
    // Before a save writes the file `file` in place: this list and every
    // other open list read from that file read on from `kept`, a copy of its
    // old bytes.
    void ReadOnFromOldBytes(int kept, const struct stat& file);

    // Whether `path` names the list's own file (by name, or by device and
    // inode), the file it was read from or saved to under its name.
    bool IsOwnFile(const std::filesystem::path& path) const;
    // Asks before a part of the list replaces its own file `path`.
    bool ConfirmPartOverOwnFile(const std::filesystem::path& path) const;
    // Writes the part the save options choose to `path`; over the list's own
    // file the list then holds packets the file lacks.
    bool ExportPart(const std::filesystem::path& path, bool overOwnFile);
    // `path` as the file the list was last read from or saved to.
    void RememberFile(const std::filesystem::path& path);

    // Whether `path` names the damaged file the list was opened from (by
    // device and inode: another name or a link to it is the same file).
    bool IsDamagedSourceFile(const std::filesystem::path& path) const;

    struct FileIdentity {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        std::string name;  // for the user
    };
    static std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);
    // Whether both tell the same file with the same bytes (size and time of
    // change).
    static bool SameFileState(const FileIdentity& a, const FileIdentity& b);
    // The path as the name of a file: absolute and without "." or "..", so
    // that two spellings of one name compare equal.
    static std::filesystem::path NamedPath(const std::filesystem::path& path);
    // What a save over the document's own file does when another program
    // replaced or changed that file since the list was read from it or last
    // saved to it.
    enum class ChangedFileAnswer { kReplace, kSaveAs, kCancel };
    ChangedFileAnswer AskAboutChangedFile(const std::filesystem::path& path) const;
    std::optional<FileIdentity> damagedSource_;
    // The file the list was last read from or saved to, as it was then.
    std::filesystem::path knownPath_;
    std::optional<FileIdentity> knownFile_;
    // The document's file is that damaged file: Save asks for another name.
    bool namedAfterDamagedFile_ = false;

    CLargeMappedFile mappedFile_;
    CTimeReference time_;
    bool bytesLostReported_ = false;
    // Set on the capture thread for every packet the sink keeps.
    std::atomic<bool> unsavedPackets_{false};
    // Set on the worker thread when clearing stored flags changed any.
    std::atomic<bool> unsavedFlags_{false};
};

// The iterator over the rows of the main frame's active packet-list frame
// for a save mode; null when that frame is not this document's or offers
// none. Also the frame's allowed flags.
IF_PacketListSaveSource* ActivePacketListFrame(wxDocument* document);
