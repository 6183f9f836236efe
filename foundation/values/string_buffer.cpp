#include "foundation/values/string_buffer.h"

#include <cstring>
#include <limits>

#include "foundation/values/size_class_table.h"

namespace {

// The shared empty buffer: hash 0, length 0, and a zero word as its text.
struct alignas(4) EmptyBuffer {
    uint32_t hash = 0;
    uint32_t length = 0;
    uint32_t text = 0;
};
const EmptyBuffer kEmpty;

}  // namespace

omStringBuffer::omStringBuffer()
    : header_(reinterpret_cast<Header*>(const_cast<EmptyBuffer*>(&kEmpty))) {}

omStringBuffer::~omStringBuffer() { ReleaseBlock(); }

bool omStringBuffer::IsSharedEmpty() const {
    return reinterpret_cast<const void*>(header_) == &kEmpty;
}

void omStringBuffer::ReleaseBlock() {
    if (!IsSharedEmpty()) omFreeBlock(header_);
    header_ = reinterpret_cast<Header*>(const_cast<EmptyBuffer*>(&kEmpty));
}

uint32_t omStringBuffer::ComputeHash(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    uint32_t total = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4 && i + b < bytes.size(); ++b) {
            word |= uint32_t{bytes[i + b]} << (8 * b);
        }
        sum += word;
        total += sum;
    }
    return total;
}

uint8_t* omStringBuffer::Allocate(size_t length) {
    ReleaseBlock();
    if (length > std::numeric_limits<uint32_t>::max() - 16) return nullptr;
    void* block = omAllocZeroedBlock(sizeof(Header) + AreaSize(length));
    if (!block) return nullptr;
    header_ = static_cast<Header*>(block);
    header_->length = static_cast<uint32_t>(length);
    return Area();
}

void omStringBuffer::SetLength(int64_t length) {
    if (IsSharedEmpty()) return;
    if (length < 0) length = static_cast<int64_t>(std::strlen(Text()));
    header_->length = static_cast<uint32_t>(length);
    header_->hash = ComputeHash(Bytes());
}

bool omStringBuffer::Assign(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        ReleaseBlock();
        return true;
    }
    uint8_t* area = Allocate(bytes.size());
    if (!area) return false;
    std::memcpy(area, bytes.data(), bytes.size());
    header_->hash = ComputeHash(bytes);
    return true;
}

bool omStringBuffer::Assign(const char* text) {
    if (!text) text = "";
    return Assign(std::span(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

bool omStringBuffer::Copy(const omStringBuffer& other) {
    if (&other == this) return true;
    if (other.IsSharedEmpty()) {
        ReleaseBlock();
        return true;
    }
    const Header saved = *other.header_;
    uint8_t* area = Allocate(saved.length);
    if (!area) return false;
    std::memcpy(area, other.Text(), saved.length);
    header_->hash = saved.hash;
    return true;
}

bool omStringBuffer::Equals(const omStringBuffer& other) const {
    if (header_->hash != other.header_->hash || header_->length != other.header_->length) {
        return false;
    }
    // Whole words: the padding of the last word is zero in every buffer.
    const size_t words = (header_->length + 3) / 4;
    return std::memcmp(header_ + 1, other.header_ + 1, words * 4) == 0;
}
