#include "foundation/values/val_base_data.h"

#include "foundation/values/dir_merge_params.h"

omValBaseData* omValBaseData::Merge(omDirMergeParams& params) const {
    omValBaseData* incoming = params.incomingValue;
    params.incomingValue = nullptr;
    return incoming;
}
