#include "decode/decode_module.h"

#include "decode/decode_library.h"
#include "decode/if_decode_module_manager.h"

CDecodeModuleWrapper::CDecodeModuleWrapper(std::string name, omInfoFunc info, omDumpFunc dump,
                                           CDecodeLibraryWrapper& library)
    : name_(std::move(name)), info_(info), dump_(dump), library_(&library) {
    library_->AddRef();
}

CDecodeModuleWrapper::~CDecodeModuleWrapper() { library_->Release(); }

std::unique_ptr<CDecodeModuleWrapper> CDecodeModuleWrapper::BindExports(
    std::string_view name, CDecodeLibraryWrapper& library) {
    const std::string suffix = SanitizeExportName(name);
    const auto info = reinterpret_cast<omInfoFunc>(library.FindExport(kInfoExportPrefix + suffix));
    const auto dump = reinterpret_cast<omDumpFunc>(library.FindExport(kDumpExportPrefix + suffix));
    if (!info && !dump) return nullptr;
    return std::make_unique<CDecodeModuleWrapper>(std::string(name), info, dump, library);
}

std::string CDecodeModuleWrapper::SanitizeExportName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (std::string_view(" .,;-:/").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}
