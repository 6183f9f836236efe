#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "decode/decode_data_elem.h"

class CDecodeLibraryWrapper;

// One protocol as one library decodes it: the protocol name as the library
// gave it, its info and dump functions (at least one) and a use of the library.
class CDecodeModuleWrapper {
  public:
    // Adds a use of the library for the module's life.
    CDecodeModuleWrapper(std::string name, omInfoFunc info, omDumpFunc dump,
                         CDecodeLibraryWrapper& library);
    ~CDecodeModuleWrapper();
    CDecodeModuleWrapper(const CDecodeModuleWrapper&) = delete;
    CDecodeModuleWrapper& operator=(const CDecodeModuleWrapper&) = delete;

    // Binds the "info_" and "dump_" exports of a shared object for the
    // protocol; null when it exports neither.
    static std::unique_ptr<CDecodeModuleWrapper> BindExports(std::string_view name,
                                                             CDecodeLibraryWrapper& library);
    // The protocol name as it appears in export names: each of " .,;-:/"
    // becomes "_".
    static std::string SanitizeExportName(std::string_view name);

    const std::string& Name() const { return name_; }
    omInfoFunc Info() const { return info_; }
    omDumpFunc Dump() const { return dump_; }
    const CDecodeLibraryWrapper& Library() const { return *library_; }

  private:
    std::string name_;
    omInfoFunc info_;
    omDumpFunc dump_;
    CDecodeLibraryWrapper* library_;
};
