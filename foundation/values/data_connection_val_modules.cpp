#include "foundation/values/data_connection_val_modules.h"

#include "foundation/values/ber_archive.h"
#include "foundation/values/data_connection_dir_modules.h"

namespace {

omValBaseData* Share(const omValBaseData* value) {
    if (value) value->AddRef();
    return const_cast<omValBaseData*>(value);
}

}  // namespace

omValDataSourceModule::omValDataSourceModule(const omValBaseData* value) : value_(Share(value)) {}

int omValDataSourceModule::Begin(omBlockStream& stream) {
    return stream.BeginWrite() ? kDataOk : kDataNoFile;
}

int omValDataSourceModule::Produce(omBlockStream& stream) {
    if (!value_) return kDataNothing;
    omBerArchive archive(stream);
    if (value_->Encode(archive) == 0 || archive.Failed()) return kDataNoFile;
    return kDataMore;
}

int omValDataSourceModule::Close() {
    value_.Reset();
    return kDataOk;
}

omValDataSinkModule::omValDataSinkModule(omValBaseData* value) : value_(Share(value)) {}

int omValDataSinkModule::Consume(omBlockStream& stream) {
    if (!value_) return kDataBadData;
    omStartReadingStream(stream);
    omBerArchive archive(stream);
    const int rc = value_->Decode(archive);
    if (rc == kBerOk) return kDataOk;
    return rc == kBerUnexpectedTag ? kDataWrongFormat : kDataBadData;
}

int omValDataSinkModule::Close() {
    value_.Reset();
    return kDataOk;
}
