#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// A small typed key/value store standing in for the per-user registry: a tree
// of keys, each with named values that are either a 32-bit number (DWORD) or a
// text (plain or "expandable", kept as written). Key and value names compare
// without regard to ASCII case and keep the case they were created with;
// subkeys enumerate in name order. Every change is written through to one file,
// atomically (a temporary file in the same folder renamed over the old one).
namespace platform {

// The type numbers stored settings use for these kinds of value.
enum class RegValueType : uint32_t { None = 0, String = 1, ExpandString = 2, Dword = 4 };

enum class RegResult {
    Ok,
    NotFound,      // no such key, value or index
    BadName,       // empty or over-long key name, a key path starting with "\", or too deep
    AccessDenied,  // a change through a key opened for reading only
    HasSubkeys,    // DeleteKey of a key that still has subkeys
    KeyDeleted,    // the key behind the handle was deleted
    WriteFailed,   // the change is made but could not be written to the file
};

inline constexpr uint32_t kRegRead = 1;
inline constexpr uint32_t kRegWrite = 2;
inline constexpr uint32_t kRegAllAccess = kRegRead | kRegWrite;

inline constexpr uint32_t kRegCreatedNewKey = 1;
inline constexpr uint32_t kRegOpenedExistingKey = 2;

inline constexpr size_t kRegMaxKeyNameLength = 255;
// Keys nest at most this many levels below the root: deeper paths are refused
// (BadName), and a file's deeper keys are skipped as damaged lines.
inline constexpr size_t kRegMaxKeyDepth = 512;

class RegistryStore;
namespace detail {
struct RegistryNode;
}

// An open key of a store (null when not open). Copies share the key.
class RegKey {
  public:
    RegKey() = default;
    explicit operator bool() const { return node_ != nullptr; }
    RegistryStore* Store() const { return store_; }
    uint32_t Access() const { return access_; }

  private:
    friend class RegistryStore;
    RegistryStore* store_ = nullptr;
    std::shared_ptr<detail::RegistryNode> node_;
    uint32_t access_ = 0;
};

struct RegValue {
    RegValueType type = RegValueType::None;
    uint32_t dword = 0;
    std::string text;
};

class RegistryStore {
  public:
    // Loads `file` when it exists (see Unreadable). Lines that cannot be read are skipped and
    // reported by LoadError; the damaged file is kept as "<file>.damaged" (or
    // ".damaged.N" beside older copies, see KeepDamagedCopy) before
    // it is first overwritten.
    explicit RegistryStore(std::filesystem::path file);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The current user's store: "registry" in $XDG_CONFIG_HOME/vexa/ (by default
    // ~/.config/vexa/).
    static RegistryStore& CurrentUser();
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return file_; }
    // Empty when the file loaded cleanly (or did not exist).
    const std::string& LoadError() const { return loadError_; }
    // The file is there (or something stands in its way) but could not be
    // read at all: LoadError is the system's reason, the store starts empty
    // and never writes over the file.
    bool Unreadable() const { return unreadable_; }
    // The file could not be read, but it is another user's leftover (a run
    // as root left it) in a folder of the current user's, who may replace it
    // with a rename: the store starts empty, LoadError is the system's
    // reason, and ReplaceUnreadable writes the store in its place.
    bool ReplacesUnreadable() const { return replacesUnreadable_; }
    // Writes the store in place of such a leftover, so that it is met (and
    // told) once. Ok when there was nothing to do.
    RegResult ReplaceUnreadable();
    // Where the damaged file was kept; empty until it was.
    const std::filesystem::path& DamagedCopyPath() const { return damagedCopy_; }
    // Why the file lacks the store's last changes: the system's reason its
    // last write failed. Empty when it holds them all, or when it was left
    // alone as a damaged file that could not be kept aside (SetDamageAside
    // tells that).
    std::string UnsavedReason();
    // After a load that found damage: keeps a copy of the file aside and
    // writes what could be read in its place, so the damage is met (and told)
    // once. Ok when there was nothing to do.
    RegResult SetDamageAside();
    // From now on changes stay in memory: the file is neither written nor kept
    // aside, so what other programs store in it meanwhile stays as they left it.
    void KeepChangesInMemory();
    bool KeepsChangesInMemory();

    RegKey Root(uint32_t access = kRegAllAccess);

    // Opens `subkey` ("\"-separated path below `parent`; empty opens `parent`
    // again), creating missing keys; `disposition` tells which happened.
    RegResult CreateKey(const RegKey& parent, std::string_view subkey, uint32_t access, RegKey& out,
                        uint32_t* disposition = nullptr);
    RegResult OpenKey(const RegKey& parent, std::string_view subkey, uint32_t access, RegKey& out);
    // Deletes a key that has no subkeys, with its values.
    RegResult DeleteKey(const RegKey& parent, std::string_view subkey);
    // Deletes a key with everything below it.
    RegResult DeleteTree(const RegKey& parent, std::string_view subkey);
    RegResult EnumKey(const RegKey& key, uint32_t index, std::string& name);

    RegResult QueryValue(const RegKey& key, std::string_view name, RegValue& out);
    RegResult SetDword(const RegKey& key, std::string_view name, uint32_t value);
    RegResult SetString(const RegKey& key, std::string_view name, std::string_view text,
                        RegValueType type = RegValueType::String);
    RegResult DeleteValue(const RegKey& key, std::string_view name);

  private:
    using NodePtr = std::shared_ptr<detail::RegistryNode>;

    RegResult Usable(const RegKey& key, uint32_t access) const;
    RegResult SetValue(const RegKey& key, std::string_view name, RegValue value);
    RegResult Walk(const RegKey& parent, std::string_view subkey, bool create, NodePtr& node,
                   bool& created);
    RegResult Save();
    // DeleteKey (a key without subkeys only) and DeleteTree.
    RegResult Delete(const RegKey& parent, std::string_view subkey, bool withSubkeys);
    void Load();

    std::filesystem::path file_;
    std::mutex mutex_;  // a leaf lock: nothing else is locked while it is held
    NodePtr root_;
    std::string loadError_;
    bool unreadable_ = false;
    bool replacesUnreadable_ = false;
    bool keepDamagedCopy_ = false;
    std::filesystem::path damagedCopy_;
    std::string unsavedReason_;
    bool inMemoryOnly_ = false;
};

}  // namespace platform
