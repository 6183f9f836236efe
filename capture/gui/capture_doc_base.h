#pragma once

#include <wx/docview.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "capture/single_tick_notification_sink.h"
#include "resources/command_ids.h"

class CCaptureAppContext;
class CCaptureManager;
class CPacketSink;
class CPacketSourceBase;
class CTickNotificationSource;

// What every capture document offers whatever its framework base: templates
// hand the sink over through it, the view-update tick calls it.
class IF_CaptureDocument {
  public:
    // Stores the sink and copies its filter bit; null only clears the member.
    virtual void SetPacketSink(CPacketSink* sink) = 0;
    virtual CPacketSink* GetPacketSink() const = 0;
    // Called on the tick thread (hub lock held) while collecting.
    virtual void UpdateViewsOnTick() = 0;
    // Collecting, and the sink's settings choose the source (UI thread).
    virtual bool CollectsFrom(const CPacketSourceBase& source) const = 0;
    // A packet source stopped for good: removed, failed, or its capture
    // starter ended (UI thread).
    virtual void OnSourceLost() {}

  protected:
    ~IF_CaptureDocument() = default;
};

// The view-update tick sink embedded in a capture document: while the
// document collects, every tick refreshes its views; the busy flag keeps a
// slow refresh from being entered twice.
class CBaseDocViewUpdateNotificationSink : public CSingleTickNotificationSink {
  public:
    void OnSourceDestroyed(CNotificationSourceBase*) override { SetDocument(nullptr); }
    void OnTickAction() override;
    void SetDocument(IF_CaptureDocument* document) {
        document_.store(document, std::memory_order_release);
    }
    IF_CaptureDocument* Document() const { return document_.load(std::memory_order_acquire); }

  private:
    std::atomic<IF_CaptureDocument*> document_{nullptr};
    std::atomic<bool> busy_{false};
};

// Turns a framework document into a capture document: it owns the packet
// sink, starts and stops collection, refreshes its views on a tick while
// collecting, opens the capture settings of its sink and decides whether a
// modified document asks to be saved. Instantiated for wxDocument, the base
// of every capture document (packet lists, statistics, load over time, web
// logs and schedules).
//
// Threads: everything but the tick runs on the UI thread. Collection starts
// and stops only there (scheduled runs hand their start and end to it), so
// the collecting state has that one owner; the tick thread reaches the
// document only through its tick sink, which is cleared before a stop
// unsubscribes it.
template <typename TBase>
class vexaBaseDoc : public TBase, public IF_CaptureDocument {
  public:
    vexaBaseDoc();
    ~vexaBaseDoc() override;

    void SetPacketSink(CPacketSink* sink) override;
    CPacketSink* GetPacketSink() const override { return sink_; }
    virtual void OnCollectStarting() {}
    virtual void OnCollectStopped() {}
    void UpdateViewsOnTick() override {}
    bool CollectsFrom(const CPacketSourceBase& source) const override;
    virtual bool AllowsAutoStart() { return true; }
    // 1: the fixed 500 ms tick source, 2: the clock-driven one, else none.
    virtual int GetTickSource() { return 1; }
    virtual bool SupportsSettingsApply() { return false; }
    virtual void OnCaptureSettingsChanged() {}
    // Apply pressed on a page (its key), or OK after an Apply (null).
    virtual void OnSettingsApplied(const char* pageKey) {}

    // The framework's new document, titled with its template's next default
    // title.
    bool OnNewDocument() override;
    // Sets the title and shows it in the document's windows.
    void SetDocumentTitle(const wxString& title);
    // SetDocumentTitle with `name`, numbered " (2)", " (3)", ... while
    // another open document bears it, so that two documents of one kind
    // read apart in tabs, menus and the sinks pane.
    void SetDistinctTitle(const wxString& name);

    // A modified document asks whether to save it first: Yes saves (a failed
    // or cancelled save keeps it open), No drops the changes, Cancel keeps
    // it open. In automatic mode it closes without asking; when the program
    // ends on a signal, as the answer No closes it.
    bool OnSaveModified() override;

    void OnStartCollect();
    // The Start command: OnStartCollect, and a word to the user when there
    // is nothing to collect from.
    void OnStartCommand();
    void OnStopCollect();
    void OnCaptureSettings();
    void OnAutoStart();

    bool IsCollecting() const { return collecting_; }
    bool HasReadOnlyContent() const { return readOnlyContent_; }
    void SetReadOnlyContent(bool readOnly) { readOnlyContent_ = readOnly; }
    bool IsClosing() const { return closing_; }
    uint32_t SinkBit() const { return sinkBit_; }
    void AddToSinkBit(uint32_t bits) { sinkBit_ |= bits; }
    void RemoveFromSinkBit(uint32_t bits) { sinkBit_ &= ~bits; }
    CBaseDocViewUpdateNotificationSink& TickSink() { return tickSink_; }

  protected:
    void SetClosing() { closing_ = true; }
    CCaptureAppContext* Context() const { return context_; }
    // The packet sources of the capture manager.
    std::vector<CPacketSourceBase*> Sources() const;
    CTickNotificationSource* TickSource();

  private:
    static void SettingsApplied(void* document, const char* pageKey);

    CCaptureAppContext* context_;
    CCaptureManager* captureManager_;
    CPacketSink* sink_ = nullptr;
    bool collecting_ = false;
    bool readOnlyContent_ = false;
    bool closing_ = false;
    uint32_t sinkBit_ = 0;
    CBaseDocViewUpdateNotificationSink tickSink_;
};

extern template class vexaBaseDoc<wxDocument>;
