#include "decode/decode_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/own_entry.h"

namespace {

template <typename F>
F ExportAs(void* handle, const char* symbol) {
    return reinterpret_cast<F>(dlsym(handle, symbol));
}

bool IsTrustedOwnerAndMode(const struct stat& st) {
    const bool owner = st.st_uid == 0 || platform::IsThisUsers(st);
    return owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

CDecodeLibraryWrapper* CDecodeLibraryWrapper::NewBuiltin(const omDecodeLibEntry& entry) {
    auto* library = new CDecodeLibraryWrapper();
    library->name_ = entry.info && entry.info->id ? entry.info->id : "";
    library->builtin_ = &entry;
    if (entry.funcs) {
        library->initLib_ = entry.funcs->initLib;
        library->eventCall_ = entry.funcs->eventCall;
        library->TakeDate(entry.funcs->getLibInfo);
    } else {
        library->TakeDate(nullptr);
    }
    return library;
}

CDecodeLibraryWrapper* CDecodeLibraryWrapper::LoadFile(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    const auto initLib = ExportAs<omInitLibFunc>(handle, kInitLibExport);
    const auto getProtocols = ExportAs<omGetProtocolsFunc>(handle, kGetProtocolsExport);
    const auto getLibInfo = ExportAs<omGetLibInfoFunc>(handle, kGetLibInfoExport);
    if (!initLib || !getProtocols || !getLibInfo) {
        dlclose(handle);
        return nullptr;
    }
    auto* library = new CDecodeLibraryWrapper();
    library->name_ = std::filesystem::path(path).filename().string();
    library->handle_ = handle;
    library->initLib_ = initLib;
    library->getProtocols_ = getProtocols;
    library->eventCall_ = ExportAs<omEventCallFunc>(handle, kEventCallExport);
    library->TakeDate(getLibInfo);
    return library;
}

CDecodeLibraryWrapper::~CDecodeLibraryWrapper() {
    if (handle_ && !keepLoaded_) dlclose(handle_);
}

void CDecodeLibraryWrapper::Release() {
    if (--uses_ == 0) delete this;
}

void CDecodeLibraryWrapper::TakeDate(omGetLibInfoFunc getLibInfo) {
    const omDecodeLibInfo* info = getLibInfo ? getLibInfo() : nullptr;
    if (info && info->date && *info->date) {
        date_ = info->date;
    } else {
        date_ = kUndatedDate;
    }
}

void* CDecodeLibraryWrapper::FindExport(const std::string& symbol) const {
    return handle_ ? dlsym(handle_, symbol.c_str()) : nullptr;
}

bool IsTrustedDecoderFolder(const std::string& folder) {
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && IsTrustedOwnerAndMode(st);
}

bool IsTrustedDecoderFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) return false;
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !IsTrustedOwnerAndMode(st)) {
        return false;
    }
    return IsTrustedDecoderFolder(real.parent_path().string());
}
