#pragma once

#include <string>
#include <string_view>

#include "decode/decode_library_records.h"

// One decode library: a built-in one (its static records) or a decoder
// shared object (its handle and exports). Counted: the library map holds one
// use and every module bound to the library holds one.
//
// Unloading: a shared object is closed only when its last use goes before
// the manager accepted it (a missing export, a repeated name). Once accepted,
// its descriptors, functions and texts may be referred to by decode records,
// statistics keys and copies anywhere in the program, so its code stays
// mapped until the process ends; releasing the wrapper then closes nothing.
class CDecodeLibraryWrapper {
  public:
    // Date of a library that tells none.
    static constexpr std::string_view kUndatedDate = "1900-01-01";

    // One use for the caller.
    static CDecodeLibraryWrapper* NewBuiltin(const omDecodeLibEntry& entry);
    // Loads the shared object (RTLD_NOW, RTLD_LOCAL) and looks its exports up;
    // null, with the object closed again, when it cannot be loaded or lacks
    // "init_lib", "get_protocols" or "get_lib_info". One use for the caller.
    // The caller has checked that the path may be trusted.
    static CDecodeLibraryWrapper* LoadFile(const std::string& path);

    CDecodeLibraryWrapper(const CDecodeLibraryWrapper&) = delete;
    CDecodeLibraryWrapper& operator=(const CDecodeLibraryWrapper&) = delete;

    void AddRef() { ++uses_; }
    // The last use deletes the wrapper.
    void Release();
    // From now on the shared object is never closed.
    void KeepLoaded() { keepLoaded_ = true; }

    // The file name without its folder, or the built-in library's id.
    const std::string& Name() const { return name_; }
    // The date of get_lib_info, or kUndatedDate when it gives none.
    const std::string& Date() const { return date_; }
    const omDecodeLibEntry* BuiltinEntry() const { return builtin_; }

    omInitLibFunc InitLib() const { return initLib_; }
    omGetProtocolsFunc GetProtocols() const { return getProtocols_; }
    omEventCallFunc EventCall() const { return eventCall_; }

    // An exported symbol of a shared object; null when absent or built-in.
    void* FindExport(const std::string& symbol) const;

  private:
    CDecodeLibraryWrapper() = default;
    ~CDecodeLibraryWrapper();
    void TakeDate(omGetLibInfoFunc getLibInfo);

    std::string name_;
    std::string date_;
    void* handle_ = nullptr;
    const omDecodeLibEntry* builtin_ = nullptr;
    int uses_ = 1;
    bool keepLoaded_ = false;
    omInitLibFunc initLib_ = nullptr;
    omGetProtocolsFunc getProtocols_ = nullptr;
    omEventCallFunc eventCall_ = nullptr;
};

// Whether decoder libraries may be loaded from the folder, or the file (with
// its real folder) may be loaded: it exists, is owned by root or by this
// process's user and is not writable by group or others.
bool IsTrustedDecoderFolder(const std::string& folder);
bool IsTrustedDecoderFile(const std::string& path);
