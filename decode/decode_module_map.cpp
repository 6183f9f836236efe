#include "decode/decode_module_map.h"

#include "decode/decode_library.h"

bool CDecodeModuleMap::AddModule(std::unique_ptr<CDecodeModuleWrapper> module) {
    auto [it, inserted] = modules_.try_emplace(module->Name());
    if (!inserted && !(it->second->Library().Date() < module->Library().Date())) return false;
    it->second = std::move(module);
    return true;
}

const CDecodeModuleWrapper* CDecodeModuleMap::Find(std::string_view name) const {
    const auto it = modules_.find(name);
    return it == modules_.end() ? nullptr : it->second.get();
}
