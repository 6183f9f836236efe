#include "addressdb/addr_name.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "foundation/values/size_class_table.h"

bool AddrName::Assign(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        std::string kept(text);
        std::erase(kept, '\0');
        return Assign(kept);
    }
    if (text.empty()) {
        AddrName().Swap(*this);
        return true;
    }
    const size_t bytes = std::max(sizeof(Buffer), offsetof(Buffer, text) + text.size() + 1);
    void* block = omAllocBlock(bytes);
    if (!block) return false;
    auto* fresh = new (block) Buffer{};
    fresh->refs.store(1, std::memory_order_relaxed);
    fresh->length = static_cast<uint32_t>(text.size());
    std::memcpy(fresh->text, text.data(), text.size());
    fresh->text[text.size()] = '\0';
    AddrName made;
    made.buffer_ = fresh;
    Swap(made);
    return true;
}

void AddrName::ReleaseBuffer() {
    if (!buffer_) return;
    // acq_rel: the last holder must see every earlier holder's use of the text.
    if (buffer_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        buffer_->~Buffer();
        omFreeBlock(buffer_);
    }
    buffer_ = nullptr;
}

AddrName MakeAddrName(std::string_view text) {
    AddrName name;
    name.Assign(text);
    return name;
}
