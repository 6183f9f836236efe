#pragma once

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"

namespace decode_test {

// The decode module manager with the built-in libraries and its address
// database, loaded as the program loads them, and its Ethernet descriptor.
struct BuiltinDecodeManager {
    BuiltinDecodeManager() {
        manager.LoadDecoders(BuiltinDecodeLibraries());
        manager.CompleteLoading();
        ethernet = manager.FindProtocol("Ethernet", true);
    }

    CFilterBitRegistry filters;
    CDecodeModuleManager manager{filters};
    const omDecodeDataElem* ethernet = nullptr;
};

}  // namespace decode_test
