#include "foundation/values/data_connection_dir_modules.h"

#include "foundation/values/ber_archive.h"

omObjectIdentifier* omShareFormat(const omObjectIdentifier* format) {
    if (!format) return nullptr;
    format->AddRef();
    return const_cast<omObjectIdentifier*>(format);
}

void omStartReadingStream(omBlockStream& stream) {
    if (stream.Mode() != omBlockStream::kPull) stream.StartReading();
}

omDirDataSourceModule::omDirDataSourceModule(const omDir& handle, const omObjectIdentifier* format)
    : handle_(handle), format_(omShareFormat(format)) {}

int omDirDataSourceModule::Begin(omBlockStream& stream) {
    return stream.BeginWrite() ? kDataOk : kDataNoFile;
}

int omDirDataSourceModule::Produce(omBlockStream& stream) {
    if (handle_.IsNull()) return kDataNothing;
    omBerArchive archive(stream, format_.Get());
    // Back to front: the root first, the header in front of it.
    if (!archive.WriteRoot(handle_.Get()) || !archive.WriteHeader()) return kDataNoFile;
    return kDataMore;
}

int omDirDataSourceModule::Close() {
    handle_.Release();
    return kDataOk;
}

omDirDataSinkModule::omDirDataSinkModule(omDir& target, const omObjectIdentifier* format)
    : target_(target), format_(omShareFormat(format)) {}

int omDirDataSinkModule::Consume(omBlockStream& stream) {
    omStartReadingStream(stream);
    omBerArchive archive(stream, format_.Get());
    if (!archive.ReadHeader()) {
        return archive.ErrorCode() == kBerUnknownFormat ? kDataWrongFormat : kDataBadData;
    }
    omDir root;
    if (!archive.ReadRoot(root)) return kDataBadData;
    // No writer stores a null tree (a null handle is nothing to write), so a
    // stream whose root is null is unusable rather than read.
    if (root.IsNull()) return kDataNothing;
    target_ = std::move(root);
    return kDataOk;
}
