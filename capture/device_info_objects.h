#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/device_address_book.h"
#include "capture/device_info.h"
#include "capture/device_info_archive.h"

// Adapter descriptions as archived objects, the way packet-list files carry
// them: the first reference to a description stores its class (once per
// stream) and its fields, later references name its index. Indexes start at 1
// and are shared by classes and objects.
class DeviceInfoObjectWriter {
  public:
    // Writes a reference to `info`, or the null reference when it is null.
    void Write(ArchiveWriter& archive, const CDeviceInfo* info);

  private:
    void WriteIndex(ArchiveWriter& archive, uint32_t index, bool isClass);

    std::map<const CDeviceInfo*, uint32_t> objects_;
    std::map<std::string, uint32_t> classes_;
    uint32_t nextIndex_ = 1;
};

// Reads what DeviceInfoObjectWriter wrote. The descriptions belong to the
// reader; a repeated reference gives the same description again.
class DeviceInfoObjectReader {
  public:
    enum class Result { kObject, kNull, kBad };

    explicit DeviceInfoObjectReader(IF_DeviceAddressBook* book) : book_(book) {}

    // kObject with *info set, kNull for the null reference (the end of the
    // records), kBad for damaged data or a class that is no description.
    Result Read(ArchiveReader& archive, const CDeviceInfo** info);

  private:
    struct Entry {
        std::string className;      // a class entry
        const CDeviceInfo* object;  // an object entry, else null
    };

    Result ReadNewObject(ArchiveReader& archive, const std::string& className,
                         const CDeviceInfo** info);
    const Entry* At(uint32_t index) const;

    IF_DeviceAddressBook* book_;
    std::vector<Entry> entries_;  // entries_[i] has index i + 1
    std::vector<std::unique_ptr<CDeviceInfo>> owned_;
};
