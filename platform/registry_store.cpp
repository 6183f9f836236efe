/*
 * Keeps a tree of registry keys and typed values in memory, loaded once from a text file and
 * written back whole after each change. Keys and values are found by names compared without ASCII
 * case. RegKey handles carry the store, a shared node and access bits, and Usable checks them
 * before each operation. Load records faults instead of failing, and sets flags that steer Save:
 * an unreadable file blocks writing, and a damaged one is copied aside first. Public methods take
 * mutex_ and call the private Walk and Save with it held.
 */
#include "platform/registry_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/damaged_copy.h"
#include "platform/own_entry.h"
#include "platform/read_open_error.h"
#include "platform/user_folders.h"

namespace platform {

namespace detail {

// Orders names by their ASCII-lowercased bytes.
struct CaseLess {
    using is_transparent = void;
    // Compares byte by byte after lowering only A to Z, so "Abc" and "aBC" are one name while
    // non-ASCII bytes compare as they are; with a shared prefix the shorter name sorts first ("ab"
    // before "abc"). The is_transparent tag lets find take a string_view, as Walk and QueryValue
    // do, without building a string.
    bool operator()(std::string_view a, std::string_view b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const unsigned char ca = Lower(a[i]);
            const unsigned char cb = Lower(b[i]);
            if (ca != cb) return ca < cb;
        }
        return a.size() < b.size();
    }
    // Adds 32 only to 'A'..'Z' ('Q' 81 gives 'q' 113); every other byte, those above 127 included,
    // is returned unchanged.
    static unsigned char Lower(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
    }
};

// One key: its children and values in CaseLess maps, so a map holds at most one of several names
// that differ only in ASCII case. Handles hold nodes by shared pointer, so a removed node can
// outlive its place in the tree; `deleted` then makes Usable answer KeyDeleted. depth is set when
// a node is made, as its parent's plus one, and Walk and Load bound paths by it.
struct RegistryNode {
    std::map<std::string, std::shared_ptr<RegistryNode>, CaseLess> subkeys;
    std::map<std::string, RegValue, CaseLess> values;
    size_t depth = 0;  // levels below the root
    bool deleted = false;
};

}  // namespace detail

namespace {

using detail::RegistryNode;

// Load requires this exact first line, and Save writes it as the first line.
constexpr std::string_view kHeader = "vexa-registry 1";

// --- the file's text form -------------------------------------------------
// One line per key ("key" and its path as quoted names, the root having none)
// followed by one line per value: dword "name" 123 / sz "name" "text" /
// expand_sz "name" "text". Quoted texts escape \ " and control bytes.

std::string Quote(std::string_view text) {
    // Control bytes without a short escape, and 0x7F, become \x and two upper-case hex digits, so
    // byte 0x01 gives \x01. Bytes from 0x80 up are copied as they are, so UTF-8 text passes
    // unchanged; Tokenize undoes each escape.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // u is unsigned, so bytes above 0x7F, which may be negative as char, are not taken
                // for control bytes.
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Writes the key's line, then its values, then each child depth-first, with `path` extended by one
// name and restored afterwards, so every key line carries its full path and a key's values follow
// its own line. The maps iterate in CaseLess order, so the output order is stable. Recursion takes
// one frame per level, bounded by kRegMaxKeyDepth.
void EmitKey(const RegistryNode& node, std::vector<std::string_view>& path, std::string& out) {
    out += "key";
    for (std::string_view name : path) out += ' ' + Quote(name);
    out += '\n';
    for (const auto& [name, value] : node.values) {
        if (value.type == RegValueType::Dword) {
            // A dword is written bare, as ParseDword expects: dword "Count" 42.
            out += "dword " + Quote(name) + ' ' + std::to_string(value.dword) + '\n';
        } else {
            out += value.type == RegValueType::ExpandString ? "expand_sz " : "sz ";
            out += Quote(name) + ' ' + Quote(value.text) + '\n';
        }
    }
    for (const auto& [name, child] : node.subkeys) {
        path.push_back(name);
        EmitKey(*child, path, out);
        path.pop_back();
    }
}

// quoted tells Load a bare word from a quoted text: the kind word must be bare, while names must
// be quoted.
struct Token {
    bool quoted = false;
    std::string text;
};

// -1 for a character that is not hex; Tokenize then rejects the line.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits a line into bare words and quoted texts; nullopt when it is malformed.
std::optional<std::vector<Token>> Tokenize(std::string_view line) {
    // Bare words run to the next space or tab and take no escapes. A quoted text must close before
    // the line ends and be followed by a space, a tab or the end. Only the escapes Quote writes
    // are accepted; \x with two hex digits gives the byte hi*16+lo (\x1F gives 31), while "\q" or
    // a short "\x4" fails.
    std::vector<Token> tokens;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // An all-blank line gives no tokens, which Load rejects as malformed.
        if (i == line.size()) return tokens;
        Token token;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') token.text += line[i++];
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        for (++i;; ++i) {
            if (i >= line.size()) return std::nullopt;
            const char c = line[i];
            if (c == '"') break;
            if (c != '\\') {
                token.text += c;
                continue;
            }
            if (++i >= line.size()) return std::nullopt;
            switch (line[i]) {
                case '\\':
                    token.text += '\\';
                    break;
                case '"':
                    token.text += '"';
                    break;
                case 'n':
                    token.text += '\n';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'x': {
                    // i is at the 'x'; both digits, at i+1 and i+2, must lie inside the line.
                    if (i + 2 >= line.size()) return std::nullopt;
                    const int hi = HexDigit(line[i + 1]);
                    const int lo = HexDigit(line[i + 2]);
                    if (hi < 0 || lo < 0) return std::nullopt;
                    token.text += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // Steps past the closing quote; text glued on after it, as in "a"b, is malformed.
        ++i;
        if (i < line.size() && line[i] != ' ' && line[i] != '\t') return std::nullopt;
        tokens.push_back(std::move(token));
    }
}

// At most ten digits, summed in 64 bits so that 9999999999 cannot overflow before the range check.
// Leading zeros are accepted ("007" gives 7); quoted numbers and signs are not.
std::optional<uint32_t> ParseDword(const Token& token) {
    if (token.quoted || token.text.empty() || token.text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : token.text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A length rule only, shared by key paths in calls and key names in the file; a backslash passes
// here.
bool ValidKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kRegMaxKeyNameLength;
}

// Splits a "\"-separated key path; empty parts (a doubled or trailing "\") are
// skipped. Nullopt for a path that starts with "\" or has an invalid name.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path) {
    // "a\\b\" gives a and b; an empty path gives no parts, which Walk takes as the parent itself
    // and Delete rejects. The views point into the caller's text.
    std::vector<std::string_view> parts;
    if (!path.empty() && path.front() == '\\') return std::nullopt;
    while (!path.empty()) {
        const size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) {
            if (!ValidKeyName(part)) return std::nullopt;
            parts.push_back(part);
        }
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// Flags the whole subtree, so handles to any key below the removed one also become KeyDeleted.
void MarkDeleted(RegistryNode& node) {
    node.deleted = true;
    for (auto& [name, child] : node.subkeys) MarkDeleted(*child);
}

// Whether `file` is a regular file of another user (not a link) in a folder
// of the current user's: a rename by the user replaces it.
bool IsOthersFileInOwnFolder(const std::filesystem::path& file) {
    struct stat info {};
    struct stat folder {};
    // A bare file name has no parent path, so the current folder is checked. lstat keeps a link
    // from counting as the file; stat follows links for the folder.
    const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !IsThisUsers(info) &&
           ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && IsThisUsers(folder);
}

}  // namespace

// Faults found while loading are only recorded, so the store always starts usable: empty, or with
// what parsed.
RegistryStore::RegistryStore(std::filesystem::path file)
    : file_(std::move(file)), root_(std::make_shared<RegistryNode>()) {
    Load();
}

RegistryStore::~RegistryStore() = default;

// One store per process for the default file, made on first use; a function-local static is
// initialized once even when threads race to it.
RegistryStore& RegistryStore::CurrentUser() {
    static RegistryStore store(DefaultFile());
    return store;
}

std::filesystem::path RegistryStore::DefaultFile() { return ConfigHome() / "vexa" / "registry"; }

void RegistryStore::Load() {
    // No file, or a link to none, is a first start; anything else that keeps
    // the file from being read (a loop of links, a file where a folder of its
    // path should be, no permission) is told with the system's reason.
    const int error = ReadOpenError(file_);
    // No file: start empty, and the first Save makes it.
    if (error == ENOENT) return;
    // Another user's file in the user's own folder is set apart from other unreadable files:
    // unreadable_ stays false, so the next change, or ReplaceUnreadable, writes over it by rename.
    if (error == EACCES && IsOthersFileInOwnFolder(file_)) {
        loadError_ = std::strerror(error);
        replacesUnreadable_ = true;
        return;
    }
    // Any other reason sets unreadable_, which makes every Save refuse, so that file is never
    // overwritten.
    if (error != 0) {
        loadError_ = std::strerror(error);
        unreadable_ = true;
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    // Opening can still fail between the check and here; the file is then treated as damaged, so
    // Save keeps a copy first.
    if (!in) {
        loadError_ = "cannot be read";
        keepDamagedCopy_ = true;
        return;
    }
    // Only the first fault's line is recorded, but each fault marks the file damaged; parsing goes
    // on and keeps what the other lines give.
    const auto fail = [this](size_t lineNumber, const char* what) {
        if (loadError_.empty()) loadError_ = "line " + std::to_string(lineNumber) + ": " + what;
        keepDamagedCopy_ = true;
    };
    // Values go to the last good key line, or to the root before any key line. After a bad key
    // line current is null, and its values are dropped without further faults.
    NodePtr current = root_;
    std::string line;
    size_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Accepts CRLF files by dropping one trailing CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A wrong first line is reported but the later lines are still read. An empty file has no
        // first line, so it loads as empty without a fault.
        if (lineNumber == 1) {
            if (line != kHeader) fail(lineNumber, "not a registry file");
            continue;
        }
        // Only a '#' in the first column marks a comment; "  #x" is parsed as a line and fails.
        if (line.empty() || line[0] == '#') continue;
        const auto tokens = Tokenize(line);
        if (!tokens || tokens->empty() || (*tokens)[0].quoted) {
            fail(lineNumber, "malformed line");
            continue;
        }
        const std::string& kind = (*tokens)[0].text;
        if (kind == "key") {
            // Writing, deleting and freeing keys recurse once per level.
            if (tokens->size() - 1 > kRegMaxKeyDepth) {
                fail(lineNumber, "key too deep");
                current = nullptr;
                continue;
            }
            NodePtr node = root_;
            bool valid = true;
            // Each name must be quoted, valid and free of backslashes, since a backslash would
            // split the name in a call's path. Keys along the path are made as met, so a line for
            // a\b makes a even without a line of its own, and a repeated key line reopens the same
            // node. A bad name after good ones leaves the keys already made in place.
            for (size_t i = 1; i < tokens->size() && valid; ++i) {
                const Token& name = (*tokens)[i];
                valid = name.quoted && ValidKeyName(name.text) &&
                        name.text.find('\\') == std::string::npos;
                if (!valid) break;
                NodePtr& child = node->subkeys[name.text];
                if (!child) {
                    child = std::make_shared<RegistryNode>();
                    child->depth = node->depth + 1;
                }
                node = child;
            }
            if (!valid) {
                fail(lineNumber, "bad key name");
                current = nullptr;  // its values have nowhere to go
                continue;
            }
            current = node;
            continue;
        }
        // The shape (kind, quoted name, one value) is checked even for values that are then
        // dropped.
        if (tokens->size() != 3 || !(*tokens)[1].quoted) {
            fail(lineNumber, "malformed value");
            continue;
        }
        if (!current) continue;
        RegValue value;
        if (kind == "dword") {
            const auto number = ParseDword((*tokens)[2]);
            if (!number) {
                fail(lineNumber, "bad number");
                continue;
            }
            value.type = RegValueType::Dword;
            value.dword = *number;
        } else if ((kind == "sz" || kind == "expand_sz") && (*tokens)[2].quoted) {
            value.type = kind == "sz" ? RegValueType::String : RegValueType::ExpandString;
            value.text = (*tokens)[2].text;
        } else {
            fail(lineNumber, "unknown value type");
            continue;
        }
        // A repeated name, in any ASCII case, replaces the earlier value; operator[] keeps the
        // first spelling of the name.
        current->values[(*tokens)[1].text] = std::move(value);
    }
}

// Takes no lock itself; every caller shown holds mutex_. Each Save writes the whole tree, and
// in-memory mode reports Ok without touching the disk.
RegResult RegistryStore::Save() {
    if (inMemoryOnly_) return RegResult::Ok;
    // What could not be read is not overwritten with what this run knows.
    if (unreadable_) {
        unsavedReason_ = "it could not be read (" + loadError_ + "), so it was left as it is";
        return RegResult::WriteFailed;
    }
    // The text is built in full before any disk step.
    std::string text(kHeader);
    text += '\n';
    std::vector<std::string_view> path;
    EmitKey(*root_, path, text);
    // keepDamagedCopy_ stays set when the copy fails, so each later Save tries the copy again
    // before it writes.
    if (keepDamagedCopy_) {
        // What could not be read is kept for the user rather than overwritten;
        // a file that cannot be kept is not overwritten either.
        damagedCopy_ = KeepDamagedCopy(file_, DamagedCopyMode::kCopy);
        // SetDamageAside tells the user of that.
        if (damagedCopy_.empty()) return RegResult::WriteFailed;
        keepDamagedCopy_ = false;
    }
    // The errno of a failed write becomes what UnsavedReason reports; a success clears any earlier
    // reason.
    if (!WriteFileAtomically(file_, text, true)) {
        unsavedReason_ = std::strerror(errno);
        return RegResult::WriteFailed;
    }
    unsavedReason_.clear();
    return RegResult::Ok;
}

// Locked because Save sets unsavedReason_ while other threads' calls hold mutex_.
std::string RegistryStore::UnsavedReason() {
    std::lock_guard guard(mutex_);
    return unsavedReason_;
}

// Saves only while a damaged file still waits to be copied aside; otherwise Ok without touching
// the disk.
RegResult RegistryStore::SetDamageAside() {
    std::lock_guard guard(mutex_);
    return keepDamagedCopy_ ? Save() : RegResult::Ok;
}

// Saves so that another user's unreadable file in the user's folder is replaced by this run's
// tree. replacesUnreadable_ is never cleared, so each later call saves again.
RegResult RegistryStore::ReplaceUnreadable() {
    std::lock_guard guard(mutex_);
    return replacesUnreadable_ ? Save() : RegResult::Ok;
}

// From here on Save returns Ok without writing; nothing shown turns this back.
void RegistryStore::KeepChangesInMemory() {
    std::lock_guard guard(mutex_);
    inMemoryOnly_ = true;
}

bool RegistryStore::KeepsChangesInMemory() {
    std::lock_guard guard(mutex_);
    return inMemoryOnly_;
}

// Takes no lock: root_ is set once, in the constructor. The access bits are whatever the caller
// asks for, and Usable checks them later.
RegKey RegistryStore::Root(uint32_t access) {
    RegKey key;
    key.store_ = this;
    key.node_ = root_;
    key.access_ = access;
    return key;
}

// Checks in order: an empty handle or one of another store is NotFound, a handle whose key was
// removed is KeyDeleted, and missing access bits give AccessDenied; access 0 checks only the first
// two. A handle opened for reading and asked for kRegWrite fails the mask test.
RegResult RegistryStore::Usable(const RegKey& key, uint32_t access) const {
    if (!key || key.store_ != this) return RegResult::NotFound;
    if (key.node_->deleted) return RegResult::KeyDeleted;
    if ((key.access_ & access) != access) return RegResult::AccessDenied;
    return RegResult::Ok;
}

// The depth is checked up front for the whole path, so a parent at depth 3 plus two parts must fit
// within kRegMaxKeyDepth even when both keys exist. With create, missing keys are made on the way
// and created tells whether any was; an empty subkey gives the parent's own node.
RegResult RegistryStore::Walk(const RegKey& parent, std::string_view subkey, bool create,
                              NodePtr& node, bool& created) {
    created = false;
    if (RegResult r = Usable(parent, 0); r != RegResult::Ok) return r;
    const auto parts = SplitKeyPath(subkey);
    if (!parts || parent.node_->depth + parts->size() > kRegMaxKeyDepth) return RegResult::BadName;
    node = parent.node_;
    for (std::string_view part : *parts) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) {
            if (!create) return RegResult::NotFound;
            auto child = std::make_shared<RegistryNode>();
            child->depth = node->depth + 1;
            it = node->subkeys.emplace(std::string(part), std::move(child)).first;
            created = true;
        }
        node = it->second;
    }
    return RegResult::Ok;
}

RegResult RegistryStore::CreateKey(const RegKey& parent, std::string_view subkey, uint32_t access,
                                   RegKey& out, uint32_t* disposition) {
    std::lock_guard guard(mutex_);
    out = RegKey();
    NodePtr node;
    bool created = false;
    // Write access is judged once, before the walk, since only making a key needs it.
    const bool writable = Usable(parent, kRegWrite) == RegResult::Ok;
    // Opening keys that exist needs no write access; creating one does.
    RegResult r = Walk(parent, subkey, false, node, created);
    // Only NotFound under a usable parent of this store retries with create; BadName, KeyDeleted
    // and the rest are returned as they are.
    if (r == RegResult::NotFound && parent && parent.store_ == this) {
        if (!writable) return RegResult::AccessDenied;
        r = Walk(parent, subkey, true, node, created);
    }
    if (r != RegResult::Ok) return r;
    out.store_ = this;
    out.node_ = node;
    out.access_ = access;
    // created is true when any level was made, as for a\b when a exists but b does not.
    if (disposition) *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
    // Only a new key is saved; Save's result is returned even though out is already filled.
    return created ? Save() : RegResult::Ok;
}

// The parent needs no access bits; the new handle carries the access asked for.
RegResult RegistryStore::OpenKey(const RegKey& parent, std::string_view subkey, uint32_t access,
                                 RegKey& out) {
    std::lock_guard guard(mutex_);
    out = RegKey();
    NodePtr node;
    bool created = false;
    if (RegResult r = Walk(parent, subkey, false, node, created); r != RegResult::Ok) return r;
    out.store_ = this;
    out.node_ = node;
    out.access_ = access;
    return RegResult::Ok;
}

RegResult RegistryStore::DeleteKey(const RegKey& parent, std::string_view subkey) {
    return Delete(parent, subkey, false);
}

RegResult RegistryStore::DeleteTree(const RegKey& parent, std::string_view subkey) {
    return Delete(parent, subkey, true);
}

// Walks to the holder of the last part with no depth or create checks, then removes that key; one
// with subkeys needs withSubkeys. An empty path is BadName, so a handle cannot remove its own key
// this way.
RegResult RegistryStore::Delete(const RegKey& parent, std::string_view subkey, bool withSubkeys) {
    std::lock_guard guard(mutex_);
    if (RegResult r = Usable(parent, kRegWrite); r != RegResult::Ok) return r;
    const auto parts = SplitKeyPath(subkey);
    if (!parts || parts->empty()) return RegResult::BadName;
    NodePtr holder = parent.node_;
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
        auto it = holder->subkeys.find((*parts)[i]);
        if (it == holder->subkeys.end()) return RegResult::NotFound;
        holder = it->second;
    }
    auto it = holder->subkeys.find(parts->back());
    if (it == holder->subkeys.end()) return RegResult::NotFound;
    if (!withSubkeys && !it->second->subkeys.empty()) return RegResult::HasSubkeys;
    // Marked before the erase, because handles may still hold the removed nodes after the map lets
    // go of them.
    MarkDeleted(*it->second);
    holder->subkeys.erase(it);
    return Save();
}

// index counts in CaseLess order; std::next on a map is linear, so listing n keys one by one takes
// O(n²) steps. An index past the end gives NotFound.
RegResult RegistryStore::EnumKey(const RegKey& key, uint32_t index, std::string& name) {
    std::lock_guard guard(mutex_);
    if (RegResult r = Usable(key, kRegRead); r != RegResult::Ok) return r;
    const auto& subkeys = key.node_->subkeys;
    if (index >= subkeys.size()) return RegResult::NotFound;
    name = std::next(subkeys.begin(), index)->first;
    return RegResult::Ok;
}

// Looks the name up without ASCII case, straight from the string_view, and copies the value out.
RegResult RegistryStore::QueryValue(const RegKey& key, std::string_view name, RegValue& out) {
    std::lock_guard guard(mutex_);
    if (RegResult r = Usable(key, kRegRead); r != RegResult::Ok) return r;
    auto it = key.node_->values.find(name);
    if (it == key.node_->values.end()) return RegResult::NotFound;
    out = it->second;
    return RegResult::Ok;
}

// A new name keeps the caller's spelling; an existing one, in any case, keeps its stored spelling
// and takes the new value and type. Each change is saved at once.
RegResult RegistryStore::SetValue(const RegKey& key, std::string_view name, RegValue value) {
    std::lock_guard guard(mutex_);
    if (RegResult r = Usable(key, kRegWrite); r != RegResult::Ok) return r;
    auto it = key.node_->values.find(name);
    if (it == key.node_->values.end()) {
        key.node_->values.emplace(std::string(name), std::move(value));
    } else {
        it->second = std::move(value);  // a new type replaces the old one
    }
    return Save();
}

// Takes no lock itself; SetValue does.
RegResult RegistryStore::SetDword(const RegKey& key, std::string_view name, uint32_t value) {
    RegValue v;
    v.type = RegValueType::Dword;
    v.dword = value;
    return SetValue(key, name, std::move(v));
}

RegResult RegistryStore::SetString(const RegKey& key, std::string_view name, std::string_view text,
                                   RegValueType type) {
    RegValue v;
    // Any type but ExpandString, Dword included, is stored as String.
    v.type = type == RegValueType::ExpandString ? type : RegValueType::String;
    v.text = std::string(text);
    return SetValue(key, name, std::move(v));
}

// A missing name is NotFound and saves nothing; a removal is saved at once.
RegResult RegistryStore::DeleteValue(const RegKey& key, std::string_view name) {
    std::lock_guard guard(mutex_);
    if (RegResult r = Usable(key, kRegWrite); r != RegResult::Ok) return r;
    auto it = key.node_->values.find(name);
    if (it == key.node_->values.end()) return RegResult::NotFound;
    key.node_->values.erase(it);
    return Save();
}

}  // namespace platform
