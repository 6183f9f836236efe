#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "capture/packet_source_base.h"
#include "platform/capture/capture_device_handle.h"
#include "platform/thread_event.h"
#include "platform/threads.h"

class CDevice;
class CFilterBitRegistry;

// A live adapter: its device, the capture thread that reads the device one
// record at a time and dispatches every frame to the subscribed sinks, and
// reception that runs while at least one sink is subscribed.
//
// Threads: the capture thread reads and dispatches; Start and Stop run on the
// hub thread with the hub lock held; StartCaptureThread and Close run on the UI
// thread. Device requests other than reads are serialised by the source, so
// that a capture thread that closes its own device after a read failure never
// races a start or stop of reception.
class CPacketSource : public CPacketSourceBase {
  public:
    // Over an opened device (not owned; it outlives the source). `scale` is the
    // application time reference's microseconds per driver tick
    // (CTimeReference::Scale once calibrated); the registry's sink and active
    // bits are read at every packet.
    CPacketSource(CDevice& device, const CFilterBitRegistry& registry, double scale);
    // Closes the source when that has not been done, so no capture thread
    // outlives it.
    ~CPacketSource() override;

    // First sink joined: reception starts (promiscuous packet filter).
    void OnFirstSink() override;
    // Last sink left: reception stops.
    void OnLastSink() override;

    // Binds the link protocol and starts the capture thread, unless the
    // source has a thread already or is not open. False when no thread was
    // started. When there is no memory to read into, that is told on stderr
    // and in *why, and the source is closed.
    bool StartCaptureThread(IF_LinkProtocolFinder& finder, std::string* why = nullptr);

    // Cancels the reads, waits for the capture thread, lets the driver's
    // outstanding work drain and closes the device; returns the device's
    // close result. On a source that is not open it only waits for a capture
    // thread that closed the source itself, and returns true. A thread that
    // has not ended after 10 s is reported, and still waited for: the source
    // and its device stay until it has ended.
    bool Close();

    // Classifies one packet and hands it to the sinks whose filter bit it
    // still passes; consumes the packet (capture thread).
    void Dispatch(CPacket* packet);

    // Waits for the capture thread to end (a read failed, the device ran out
    // of frames, the adapter was removed, or Close); true when it has ended or
    // never ran.
    bool WaitForCaptureEnd(std::chrono::milliseconds timeout) const;

    // Opens the source's adapter again, as it is now; null with *error set
    // when it is not there (yet).
    using DeviceOpener =
        std::function<std::unique_ptr<platform::CaptureDeviceHandle>(std::string* error)>;
    // With an opener, a removed adapter is opened again when an adapter of
    // its name comes back. Set before the adapter watch starts.
    void SetReopener(DeviceOpener opener) { opener_ = std::move(opener); }
    bool MayComeBack() const override { return static_cast<bool>(opener_); }

    // The adapter watch's question, on its thread: an open source is asked
    // whether its link is up, and a change between capturing and down
    // becomes the source's condition; a removed source whose adapter is back
    // under its name is opened again and captures for the sinks it had. Each
    // change is posted to the view.
    void WatchAdapter();

    double Scale() const { return scale_; }

  private:
    void WatchLink();
    // Opens the removed adapter again when it is back; reception resumes
    // when sinks are subscribed.
    void TryComeBack();
    // Starts the capture thread over the read slot; false when none started.
    bool StartReading();
    void CaptureThreadProc();
    void AwaitCaptureThread();
    // Closes the device after its reads were cancelled (the open flag is
    // already 0); `waitForThread` joins the capture thread first.
    bool Shutdown(bool waitForThread);
    void WaitForDriverIdle();
    // The source's condition changed: the view hears of it.
    void PostConditionChanged();
    // Counts frames lost before a frame for the source and every active sink,
    // whether or not anybody receives the frame (hub lock held).
    void AccountLost(uint32_t lost);

    CDevice& device_;
    std::unique_ptr<uint8_t[]> readSlot_;  // the record each read fills
    std::mutex deviceMutex_;               // device requests other than reads
    bool receiving_ = false;               // sinks are subscribed (under deviceMutex_)
    DeviceOpener opener_;
    platform::Thread thread_;
    std::atomic<bool> threadStarted_{false};
    mutable platform::Event captureEnded_{true};
    const double scale_;
    const std::atomic<uint32_t>* const activeBits_;
    const std::atomic<uint32_t>* const sinkBits_;
};

// Driver ticks (signed) times the scale, truncated toward zero and kept
// inside the 64-bit range.
int64_t TicksToMicroseconds(int64_t ticks, double scale);
