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
    if (ended_ || !stream_) {
        stream.SetPulled(0);
        return false;
    }
    const std::span<uint8_t> area = stream.PullArea();
    size_t count = 0;
    if (!stream_->Read(area, count)) count = 0;
    if (count < area.size()) ended_ = true;
    left_ -= std::min<uint64_t>(left_, count);
    stream.SetPulled(count);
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
    const bool written = stream_ && stream.ForEachChunk([this](std::span<const uint8_t> chunk) {
        return stream_->Write(chunk);
    });
    omDataConnection* connection = Connection();
    if (!written) {
        if (connection) {
            connection->SetError(kDataBadData);
            connection->OnSinkFailed(stream);
        }
        return kDataBadData;
    }
    if (connection) connection->OnSinkDone(stream);
    return kDataOk;
}

int omIStreamDataSinkModule::Close() {
    if (Flags() & kModuleCloseFile) {
        owned_.reset();
        stream_ = nullptr;
    }
    return kDataOk;
}
