#include "foundation/values/text_buffer.h"

#include <cstring>
#include <limits>
#include <utility>

#include "foundation/values/size_class_table.h"
#include "foundation/values/string_buffer.h"

namespace {

// The static buffer every empty omStringBuffer shares: its hash word (0) reads
// as the length here and its length word (0) as the empty text. A default
// string buffer shows its text 8 bytes (hash and length) past the block.
void* SharedEmptyBlock() {
    static void* const block = [] {
        const omStringBuffer empty;
        return const_cast<char*>(empty.Text() - 2 * sizeof(uint32_t));
    }();
    return block;
}

}  // namespace

omTextBuffer::omTextBuffer() : block_(static_cast<Block*>(SharedEmptyBlock())) {}

omTextBuffer::omTextBuffer(omTextBuffer&& other) noexcept
    : block_(std::exchange(other.block_, static_cast<Block*>(SharedEmptyBlock()))) {}

omTextBuffer& omTextBuffer::operator=(omTextBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        block_ = std::exchange(other.block_, static_cast<Block*>(SharedEmptyBlock()));
    }
    return *this;
}

bool omTextBuffer::IsSharedEmpty() const { return block_ == SharedEmptyBlock(); }

void omTextBuffer::Release() {
    if (!IsSharedEmpty()) omFreeBlock(block_);
    block_ = static_cast<Block*>(SharedEmptyBlock());
}

char* omTextBuffer::Allocate(size_t n) {
    Release();
    if (n > std::numeric_limits<uint32_t>::max() - sizeof(Block)) return nullptr;
    // At least room for the terminating zero.
    void* block = omAllocBlock(sizeof(Block) + (n == 0 ? 1 : n));
    if (!block) return nullptr;
    block_ = static_cast<Block*>(block);
    block_->length = 0;
    char* text = reinterpret_cast<char*>(block_ + 1);
    text[0] = '\0';
    return text;
}

void omTextBuffer::SetLength(int64_t n) {
    if (IsSharedEmpty()) return;
    block_->length = static_cast<uint32_t>(n < 0 ? std::strlen(Text()) : static_cast<size_t>(n));
}
