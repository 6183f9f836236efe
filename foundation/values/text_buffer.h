#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A text in one variable-size block from the size classes: u32 length, then
// the characters, which the writer ends with a zero. The empty text is the
// shared empty buffer of omStringBuffer (read in this layout it has length 0
// and an empty text); it is never written to or freed.
class omTextBuffer {
  public:
    omTextBuffer();
    ~omTextBuffer() { Release(); }
    omTextBuffer(omTextBuffer&& other) noexcept;
    omTextBuffer& operator=(omTextBuffer&& other) noexcept;
    omTextBuffer(const omTextBuffer&) = delete;
    omTextBuffer& operator=(const omTextBuffer&) = delete;

    // Gives back the current block and takes one for `n` characters, the
    // terminating zero included; returns that character area (holding an empty
    // text until written). Null when memory fails; the text is then empty.
    char* Allocate(size_t n);
    // Records `n` as the length, or the length of the zero-terminated text when
    // `n` is negative; does nothing on the shared empty buffer.
    void SetLength(int64_t n);
    // Back to the shared empty text.
    void Release();

    uint32_t Length() const { return block_->length; }
    const char* Text() const { return reinterpret_cast<const char*>(block_ + 1); }
    std::string_view View() const { return {Text(), block_->length}; }
    bool IsSharedEmpty() const;

  private:
    struct Block {
        uint32_t length;
    };
    static_assert(sizeof(Block) == 4);

    Block* block_;
};
