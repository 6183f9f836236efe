#include "foundation/values/data_connection_file_modules.h"

#include <algorithm>

namespace {

// What the close and delete flags of a file module ask for.
int CloseFile(FileByteStream*& file, int flags) {
    if (!file) return kDataOk;
    int result = kDataOk;
    if ((flags & kModuleCloseFile) && !file->Close()) result = kDataBadData;
    if (flags & kModuleDeleteFile) {
        delete file;
        file = nullptr;
    }
    return result;
}

}  // namespace

omFileDataSourceModule::omFileDataSourceModule(FileByteStream* file, int flags)
    : omDataSourceModule(flags), file_(file) {
    if (file_ && file_->IsOpen()) {
        size_ = file_->Size();
        emptyAtStart_ = size_ == 0 || !file_->Seek(0);
    }
    ended_ = emptyAtStart_;
}

int omFileDataSourceModule::Begin(omBlockStream& stream) {
    return stream.BeginPull(*this) ? kDataOk : kDataNoFile;
}

int omFileDataSourceModule::Produce(omBlockStream&) {
    return emptyAtStart_ ? kDataNothing : kDataMore;
}

bool omFileDataSourceModule::Pull(omBlockStream& stream) {
    const size_t count = PullFrom(file_, stream, &ended_);
    pulled_ += count;
    return count > 0;
}

int64_t omFileDataSourceModule::BytesLeft() const {
    if (ended_) return 0;
    return static_cast<int64_t>(size_ - std::min(size_, pulled_));
}

int omFileDataSourceModule::Close() {
    ended_ = true;
    return CloseFile(file_, Flags());
}

int omFileDataSinkModule::Consume(omBlockStream& stream) {
    const bool written = file_ && file_->IsOpen() && WriteChunks(*file_, stream) && file_->Flush();
    return ReportConsumed(stream, written);
}

int omFileDataSinkModule::Close() { return CloseFile(file_, Flags()); }
