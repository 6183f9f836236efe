#include "foundation/values/data_connection_stream_modules.h"

#include <algorithm>

#include "foundation/values/memory_byte_stream.h"

omIStreamDataSourceModule::omIStreamDataSourceModule(ByteStream* stream, int flags)
    : omDataSourceModule(flags), stream_(stream) {
    if (flags & kModuleCloseFile) owned_.reset(stream);
    if (stream_ && stream_->Seek(0)) {
        unusable_ = false;
        left_ = stream_->Size();
    }
    ended_ = unusable_;
}

int omIStreamDataSourceModule::Begin(omBlockStream& stream) {
    return stream.BeginPull(*this) ? kDataOk : kDataNoFile;
}

int omIStreamDataSourceModule::Produce(omBlockStream&) {
    return unusable_ ? kDataNothing : kDataMore;
}

bool omIStreamDataSourceModule::Pull(omBlockStream& stream) {
    const size_t count = PullFrom(stream_, stream, &ended_);
    left_ -= std::min<uint64_t>(left_, count);
    return count > 0;
}

int64_t omIStreamDataSourceModule::BytesLeft() const {
    return ended_ ? 0 : static_cast<int64_t>(left_);
}

int omIStreamDataSourceModule::Close() {
    ended_ = true;
    if (Flags() & kModuleCloseFile) {
        owned_.reset();
        stream_ = nullptr;
    }
    return kDataOk;
}

omIStreamDataSinkModule::omIStreamDataSinkModule(ByteStream* stream, int flags)
    : omDataSinkModule(flags), stream_(stream) {
    if (flags & kModuleCloseFile) owned_.reset(stream);
}

void omIStreamDataSinkModule::CreateHGlobalStream() {
    owned_ = std::make_unique<MemoryByteStream>();
    stream_ = owned_.get();
}

int omIStreamDataSinkModule::Consume(omBlockStream& stream) {
    return ReportConsumed(stream, stream_ && WriteChunks(*stream_, stream));
}

int omIStreamDataSinkModule::Close() {
    if (Flags() & kModuleCloseFile) {
        owned_.reset();
        stream_ = nullptr;
    }
    return kDataOk;
}
