#include "foundation/values/registry_key.h"

using platform::RegResult;
using platform::RegValue;
using platform::RegValueType;

bool CRegistryKey::Create(const platform::RegKey& parent, std::string_view subkey, uint32_t access,
                          bool owned) {
    if (owned_) Close();
    key_ = platform::RegKey();
    disposition_ = 0;
    owned_ = owned;
    if (!parent) return false;
    platform::RegKey opened;
    if (parent.Store()->CreateKey(parent, subkey, access, opened, &disposition_) != RegResult::Ok) {
        // A key created in memory whose file write failed is still not reported
        // as open: the caller learns that the change did not stick.
        disposition_ = 0;
        return false;
    }
    key_ = std::move(opened);
    return true;
}

void CRegistryKey::Close() {
    // Keys are shared handles: dropping ours closes it, and a key that is not
    // owned stays open for its owner.
    key_ = platform::RegKey();
}

bool CRegistryKey::DeleteSubKey(std::string_view name) {
    return IsOpen() && Store()->DeleteKey(key_, name) == RegResult::Ok;
}

bool CRegistryKey::DeleteValue(std::string_view name) {
    return IsOpen() && Store()->DeleteValue(key_, name) == RegResult::Ok;
}

bool CRegistryKey::ReadDword(std::string_view name, uint32_t& out) const {
    if (!IsOpen()) return false;
    RegValue value;
    if (Store()->QueryValue(key_, name, value) != RegResult::Ok) return false;
    if (value.type != RegValueType::Dword) {
        out = 0;
        return false;
    }
    out = value.dword;
    return true;
}

bool CRegistryKey::ReadInt(std::string_view name, int& out) const {
    uint32_t value = static_cast<uint32_t>(out);
    const bool ok = ReadDword(name, value);
    out = static_cast<int>(value);
    return ok;
}

bool CRegistryKey::ReadBool(std::string_view name, bool& out) const {
    uint32_t value = out ? 1 : 0;
    const bool ok = ReadDword(name, value);
    out = value != 0;
    return ok;
}

bool CRegistryKey::WriteDword(std::string_view name, uint32_t value) {
    return IsOpen() && Store()->SetDword(key_, name, value) == RegResult::Ok;
}

bool CRegistryKey::WriteInt(std::string_view name, int value) {
    return WriteDword(name, static_cast<uint32_t>(value));
}

bool CRegistryKey::WriteBool(std::string_view name, bool value) {
    return WriteDword(name, value ? 1 : 0);
}

bool CRegistryKey::ReadString(std::string_view name, std::string& out) const {
    if (!IsOpen()) return false;
    RegValue value;
    if (Store()->QueryValue(key_, name, value) != RegResult::Ok) return false;
    if (value.type != RegValueType::String && value.type != RegValueType::ExpandString) {
        return false;
    }
    const std::string_view text(value.text.c_str());  // up to the first zero byte
    if (text.size() > kMaxStringBytes) return false;
    out.assign(text);
    return true;
}

bool CRegistryKey::WriteString(std::string_view name, std::string_view text) {
    return IsOpen() && Store()->SetString(key_, name, text) == RegResult::Ok;
}

bool CRegistryKey::EnumSubKey(uint32_t index, std::string& out) const {
    return IsOpen() && Store()->EnumKey(key_, index, out) == RegResult::Ok;
}
