#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry_store.h"

// One open key of the registry store. The wrapper forgets an owned key when it
// is closed or destroyed; a key that is not owned belongs to someone else.
// Every operation on a key that is not open fails.
class CRegistryKey {
  public:
    // The longest text ReadString accepts, in bytes.
    static constexpr size_t kMaxStringBytes = 349;

    CRegistryKey() = default;
    CRegistryKey(platform::RegKey key, bool owned) : key_(std::move(key)), owned_(owned) {}
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Closes an owned open key, then creates or opens `subkey` of `parent`;
    // false (and no key) on failure.
    bool Create(const platform::RegKey& parent, std::string_view subkey,
                uint32_t access = platform::kRegAllAccess, bool owned = true);
    bool Create(const CRegistryKey& parent, std::string_view subkey,
                uint32_t access = platform::kRegAllAccess, bool owned = true) {
        return Create(parent.Key(), subkey, access, owned);
    }
    void Close();

    bool IsOpen() const { return static_cast<bool>(key_); }
    const platform::RegKey& Key() const { return key_; }
    // platform::kRegCreatedNewKey or kRegOpenedExistingKey after Create.
    uint32_t Disposition() const { return disposition_; }

    bool DeleteSubKey(std::string_view name);
    bool DeleteValue(std::string_view name);

    // True only for a DWORD value; a value of another type gives 0 and false, a
    // missing value leaves `out` alone.
    bool ReadDword(std::string_view name, uint32_t& out) const;
    bool ReadInt(std::string_view name, int& out) const;
    bool ReadBool(std::string_view name, bool& out) const;  // non-zero is true
    bool WriteDword(std::string_view name, uint32_t value);
    bool WriteInt(std::string_view name, int value);
    bool WriteBool(std::string_view name, bool value);  // stored as 0 or 1

    // A plain or expandable text (not expanded) of at most kMaxStringBytes
    // bytes, up to its first zero byte; false for other types or longer texts.
    bool ReadString(std::string_view name, std::string& out) const;
    bool WriteString(std::string_view name, std::string_view text);

    // The name of the subkey at `index` (in name order).
    bool EnumSubKey(uint32_t index, std::string& out) const;

  private:
    platform::RegistryStore* Store() const { return key_.Store(); }

    platform::RegKey key_;
    uint32_t disposition_ = 0;
    bool owned_ = false;
};
