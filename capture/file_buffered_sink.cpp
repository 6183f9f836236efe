/*
 * Prepares a file-buffered sink's buffer and hands out iterators and an allocator over it; each is
 * made with nothrow new, so a null return means memory was short.
 */
#include "capture/file_buffered_sink.h"

#include <new>

#include "capture/file_buffer_allocator.h"
#include "capture/file_buffer_iterators.h"

bool CFileBufferedSink::CreateBuffer(uint32_t) {
    if (!buffer_.Blocks().empty()) return false;
    buffer_.alignment = CFileBuffer::kDefaultAlignment;
    return true;
}

CCookieIterator* CFileBufferedSink::CreateCookieIterator() {
    return new (std::nothrow) CFileBufferCookieIterator(buffer_);
}

CBufferInternalIterator* CFileBufferedSink::CreateInternalIterator() {
    return new (std::nothrow) CFileBufferInternalIterator(buffer_);
}

CBufferAllocator* CFileBufferedSink::CreateAllocator(uint32_t flags) {
    return new (std::nothrow) CFileBufferAllocator(buffer_, flags);
}
