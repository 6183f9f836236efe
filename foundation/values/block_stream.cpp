#include "foundation/values/block_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/values/shared_pools.h"

// A block: the next block, the data range, then the data area. The header
// holds offsets rather than pointers; only the bytes of the range count.
struct omBlockStream::Block {
    Block* next;
    uint32_t start;
    uint32_t end;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    static constexpr uint32_t kCapacity = kStreamBlockBytes - 16;
};
static_assert(sizeof(void*) + 8 == 16, "block header is 16 bytes on 64-bit");

omBlockStream::Block* omBlockStream::NewBlock() {
    void* memory = omStreamBlockPool().Alloc();
    if (!memory) {
        flags_ |= kNoBlock;
        return nullptr;
    }
    auto* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->start = 0;
    block->end = 0;
    ++blockCount_;
    return block;
}

void omBlockStream::Clear() {
    while (head_) {
        Block* next = head_->next;
        omStreamBlockPool().Free(head_);
        head_ = next;
    }
    current_ = nullptr;
    cursor_ = readEnd_ = 0;
    blockCount_ = 0;
    flags_ = kErrorMask;
    position_ = total_ = 0;
    source_ = nullptr;
}

bool omBlockStream::Begin(uint32_t mode) {
    Clear();
    flags_ = mode;
    head_ = current_ = NewBlock();
    return head_ != nullptr;
}

bool omBlockStream::BeginWrite() {
    if (!Begin(kWrite)) return false;
    head_->start = head_->end = Block::kCapacity;
    return true;
}

bool omBlockStream::BeginAppend() { return Begin(kAppend); }

bool omBlockStream::BeginPull(omBlockStreamSource& source) {
    if (!Begin(kPull)) return false;
    source_ = &source;
    cursor_ = readEnd_ = 0;
    return true;
}

bool omBlockStream::BeginReadingBytes(std::span<const uint8_t> bytes) {
    if (!BeginAppend() || !AppendBytes(bytes)) return false;
    StartReading();
    return true;
}

bool omBlockStream::WriteBytes(std::span<const uint8_t> bytes) {
    if (Mode() != kWrite || (flags_ & kNoBlock)) return false;
    size_t remaining = bytes.size();
    while (remaining > 0) {
        if (head_->start == 0) {
            Block* block = NewBlock();
            if (!block) return false;
            block->start = block->end = Block::kCapacity;
            block->next = head_;
            head_ = block;
        }
        const size_t n = std::min<size_t>(head_->start, remaining);
        head_->start -= static_cast<uint32_t>(n);
        std::memcpy(head_->Data() + head_->start, bytes.data() + remaining - n, n);
        remaining -= n;
    }
    return true;
}

bool omBlockStream::WriteByte(uint8_t byte) { return WriteBytes({&byte, 1}); }

bool omBlockStream::WriteUInt32BE(uint32_t value) {
    const uint8_t bytes[] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return WriteBytes(bytes);
}

bool omBlockStream::AppendBytes(std::span<const uint8_t> bytes) {
    if (Mode() != kAppend || (flags_ & kNoBlock)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        if (current_->end == Block::kCapacity) {
            Block* block = NewBlock();
            if (!block) return false;
            current_->next = block;
            current_ = block;
        }
        const size_t n = std::min<size_t>(Block::kCapacity - current_->end, bytes.size() - done);
        std::memcpy(current_->Data() + current_->end, bytes.data() + done, n);
        current_->end += static_cast<uint32_t>(n);
        done += n;
    }
    return true;
}

size_t omBlockStream::Size() const {
    size_t size = 0;
    for (const Block* b = head_; b; b = b->next) size += b->end - b->start;
    return size;
}

bool omBlockStream::ForEachChunk(const std::function<bool(std::span<const uint8_t>)>& visit) const {
    for (Block* b = head_; b; b = b->next) {
        if (b->end > b->start && !visit({b->Data() + b->start, b->end - b->start})) return false;
    }
    return true;
}

std::vector<uint8_t> omBlockStream::ToBytes() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(Size());
    ForEachChunk([&bytes](std::span<const uint8_t> chunk) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return true;
    });
    return bytes;
}

void omBlockStream::StartReading() {
    if (Mode() == kPull) return;
    total_ = Size();
    position_ = 0;
    current_ = head_;
    cursor_ = head_ ? head_->start : 0;
    readEnd_ = head_ ? head_->end : 0;
}

bool omBlockStream::Refill() {
    if (HasError()) return false;
    if (Mode() == kPull) {
        cursor_ = readEnd_ = 0;
        if (source_ && source_->Pull(*this) && current_->end > 0) {
            readEnd_ = current_->end;
            return true;
        }
    } else {
        while (current_ && current_->next) {
            current_ = current_->next;
            cursor_ = current_->start;
            readEnd_ = current_->end;
            if (cursor_ < readEnd_) return true;
        }
    }
    flags_ |= kEndOfData;
    return false;
}

std::span<uint8_t> omBlockStream::PullArea() {
    if (Mode() != kPull || !current_) return {};
    return {current_->Data(), Block::kCapacity};
}

void omBlockStream::SetPulled(size_t count) {
    if (Mode() != kPull || !current_) return;
    current_->start = 0;
    current_->end = static_cast<uint32_t>(std::min<size_t>(count, Block::kCapacity));
}

size_t omBlockStream::ReadBytes(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (cursor_ == readEnd_ && !Refill()) break;
        const size_t n = std::min<size_t>(readEnd_ - cursor_, count - done);
        std::memcpy(out + done, current_->Data() + cursor_, n);
        cursor_ += static_cast<uint32_t>(n);
        done += n;
    }
    position_ += done;
    return done;
}

uint8_t omBlockStream::ReadByte() {
    uint8_t byte = 0;
    ReadBytes(&byte, 1);
    return byte;
}

namespace {

uint32_t BigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

uint32_t omBlockStream::ReadUInt32BE() {
    uint8_t b[4] = {};
    ReadBytes(b, 4);
    return BigEndian(b, 4);
}

int32_t omBlockStream::ReadSignedBE(int octets) {
    octets = std::clamp(octets, 1, 4);
    uint8_t b[4] = {};
    ReadBytes(b, static_cast<size_t>(octets));
    uint32_t value = BigEndian(b, octets);
    const int unused = 32 - 8 * octets;
    // Sign-extend through the top bit of the first octet.
    return static_cast<int32_t>(value << unused) >> unused;
}

int64_t omBlockStream::BytesLeft() const {
    if (Mode() == kPull) {
        const int64_t fromSource = source_ ? source_->BytesLeft() : -1;
        return fromSource < 0 ? -1 : fromSource + (readEnd_ - cursor_);
    }
    return static_cast<int64_t>(total_ - std::min(total_, position_));
}
