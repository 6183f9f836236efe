#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// An immutable, reference-counted name text. Address infos hold their names in
// it so that a reader keeps its own reference to the text it read while another
// thread renames the address: a rename replaces the text as a whole and never
// frees text under a reader. The empty name needs no buffer.
//
// A name never holds a zero byte: names reach the screen, reports, charts and
// files through both c_str() and view(), which must show the same text, so the
// zero bytes of a learned or loaded name are left out, as the import leaves
// out control characters.
class AddrName {
  public:
    AddrName() = default;
    AddrName(const AddrName& other) : buffer_(other.buffer_) { AddRef(); }
    AddrName(AddrName&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = nullptr; }
    AddrName& operator=(AddrName other) noexcept {
        Swap(other);
        return *this;
    }
    ~AddrName() { ReleaseBuffer(); }

    // A new name holding a copy of the text without its zero bytes; false
    // when no memory was left (the name is then unchanged).
    bool Assign(std::string_view text);

    const char* c_str() const { return buffer_ ? buffer_->text : ""; }
    std::string_view view() const {
        return buffer_ ? std::string_view(buffer_->text, buffer_->length) : std::string_view();
    }
    operator std::string_view() const { return view(); }
    size_t size() const { return buffer_ ? buffer_->length : 0; }
    bool empty() const { return size() == 0; }

    void Swap(AddrName& other) noexcept {
        Buffer* b = buffer_;
        buffer_ = other.buffer_;
        other.buffer_ = b;
    }

    friend bool operator==(const AddrName& a, const AddrName& b) { return a.view() == b.view(); }
    friend bool operator==(const AddrName& a, std::string_view b) { return a.view() == b; }

  private:
    // Lives in one block from the size classes: count, length, the bytes and a zero.
    struct Buffer {
        std::atomic<int32_t> refs;
        uint32_t length;
        char text[1];
    };

    void AddRef() {
        if (buffer_) buffer_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void ReleaseBuffer();

    Buffer* buffer_ = nullptr;
};

// Builds a name; the empty name when no memory was left.
AddrName MakeAddrName(std::string_view text);
