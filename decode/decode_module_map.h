#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "decode/decode_module.h"

// Protocol name -> the one module that decodes it.
class CDecodeModuleMap {
  public:
    // The clash rule: a module for a name not yet in the map is inserted; for
    // a name already bound, the dates of the two libraries are compared as
    // texts and the new module replaces the old one only when its library's
    // date is later. Equal dates keep the first. The module that loses is
    // destroyed, releasing its library use. True when the new module went in.
    bool AddModule(std::unique_ptr<CDecodeModuleWrapper> module);

    const CDecodeModuleWrapper* Find(std::string_view name) const;
    size_t Size() const { return modules_.size(); }
    void Clear() { modules_.clear(); }

  private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, std::unique_ptr<CDecodeModuleWrapper>, NameHash,
                       std::equal_to<>>
        modules_;
};
