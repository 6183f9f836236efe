#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The output of the dump mode, written on a thread of its own so that the
// capture thread only decodes: texts and pane bodies collect in a batch,
// which the writer thread takes over whole, turns the bodies into plain text
// and writes, while the capture thread fills the other batch. Both batches
// and the text buffer are reused, so the output stops allocating once a batch
// has held its largest frames.
//
// Threads: one producer at a time (the capture thread, or the main thread
// once the capture thread has ended) calls Text, PaneBody and Finish.
class DumpOutput {
  public:
    // With a null `out`, everything is converted and counted, not written.
    explicit DumpOutput(std::FILE* out);
    ~DumpOutput();
    DumpOutput(const DumpOutput&) = delete;
    DumpOutput& operator=(const DumpOutput&) = delete;

    // Written as it is.
    void Text(std::string_view text) { Add(Kind::kText, text); }
    // The body of a pane's rich-text document (or bodies, one after the
    // other), written as its plain text.
    void PaneBody(std::string_view rtf) { Add(Kind::kPaneBody, rtf); }
    // Hands over what has collected and returns when all of it is written.
    void Finish();
    // Bytes written (or counted) by the last Finish.
    uint64_t Bytes() const { return bytes_; }

  private:
    enum class Kind : char { kText, kPaneBody };

    void Add(Kind kind, std::string_view bytes);
    void HandOver();
    void Run();
    void Write(std::string_view bytes);

    std::FILE* const out_;
    std::string filling_;  // the producer's batch
    std::string writing_;  // the writer thread's batch while full_
    std::string text_;     // a body's plain text (writer thread)
    uint64_t bytes_ = 0;   // writer thread; read after Finish
    std::mutex mutex_;
    std::condition_variable changed_;
    bool full_ = false;  // writing_ waits to be written or is being written
    bool done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};
