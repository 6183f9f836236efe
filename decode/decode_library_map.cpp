#include "decode/decode_library_map.h"

CDecodeLibraryWrapper* CDecodeLibraryMap::Find(std::string_view name) const {
    for (CDecodeLibraryWrapper* library : libraries_) {
        if (library->Name() == name) return library;
    }
    return nullptr;
}

bool CDecodeLibraryMap::Add(CDecodeLibraryWrapper& library) {
    if (Find(library.Name())) return false;
    library.AddRef();
    libraries_.push_back(&library);
    return true;
}

void CDecodeLibraryMap::Clear() {
    for (CDecodeLibraryWrapper* library : libraries_) library->Release();
    libraries_.clear();
}
