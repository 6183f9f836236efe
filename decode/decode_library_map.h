#pragma once

#include <string_view>
#include <vector>

#include "decode/decode_library.h"

// Library name -> loaded library, holding one use of each. Libraries are
// visited in the order they were added (built-ins in table order, then the
// shared objects in load order): that order decides whose descriptor ends
// up in front when several libraries register one protocol name.
class CDecodeLibraryMap {
  public:
    CDecodeLibraryMap() = default;
    ~CDecodeLibraryMap() { Clear(); }
    CDecodeLibraryMap(const CDecodeLibraryMap&) = delete;
    CDecodeLibraryMap& operator=(const CDecodeLibraryMap&) = delete;

    CDecodeLibraryWrapper* Find(std::string_view name) const;
    // Adds a use of the library; false (nothing added) when its name is taken.
    bool Add(CDecodeLibraryWrapper& library);
    // Releases the map's uses.
    void Clear();

    size_t Size() const { return libraries_.size(); }
    template <typename F>
    void ForEach(F&& f) const {
        for (CDecodeLibraryWrapper* library : libraries_) f(*library);
    }

  private:
    std::vector<CDecodeLibraryWrapper*> libraries_;
};
