#include "tools/vexa_dump/dump_output.h"

#include <cstring>

#include "richtext/rtf_reader.h"
#include "tools/vexa_dump/escaped_text.h"

namespace {

// A batch is handed over once it holds this much; whole items only.
constexpr size_t kBatchBytes = size_t{1} << 20;

// An item of a batch: its kind, its length, its bytes.
constexpr size_t kItemHeader = 1 + sizeof(uint32_t);

}  // namespace

DumpOutput::DumpOutput(std::FILE* out) : out_(out), thread_([this] { Run(); }) {}

DumpOutput::~DumpOutput() {
    Finish();
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DumpOutput::Add(Kind kind, std::string_view bytes) {
    const auto length = static_cast<uint32_t>(bytes.size());
    char header[kItemHeader];
    header[0] = static_cast<char>(kind);
    std::memcpy(header + 1, &length, sizeof length);
    filling_.append(header, kItemHeader);
    filling_.append(bytes.data(), length);
    if (filling_.size() >= kBatchBytes) HandOver();
}

void DumpOutput::HandOver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !full_; });
    filling_.swap(writing_);
    full_ = true;
    lock.unlock();
    changed_.notify_all();
}

void DumpOutput::Finish() {
    if (!filling_.empty()) HandOver();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !full_; });
}

void DumpOutput::Run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return full_ || done_; });
            if (!full_) return;
        }
        // The batch is this thread's until full_ is cleared.
        for (size_t at = 0; at + kItemHeader <= writing_.size();) {
            const auto kind = static_cast<Kind>(writing_[at]);
            uint32_t length;
            std::memcpy(&length, writing_.data() + at + 1, sizeof length);
            const std::string_view bytes(writing_.data() + at + kItemHeader, length);
            at += kItemHeader + length;
            if (kind == Kind::kText) {
                Write(bytes);
            } else {
                text_.clear();
                AppendRtfText(text_, bytes);
                ShowC1Controls(text_);
                Write(text_);
            }
        }
        writing_.clear();
        {
            std::lock_guard lock(mutex_);
            full_ = false;
        }
        changed_.notify_all();
    }
}

void DumpOutput::Write(std::string_view bytes) {
    bytes_ += bytes.size();
    if (out_) std::fwrite(bytes.data(), 1, bytes.size(), out_);
}
