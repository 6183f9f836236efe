/*
 * Stores the customize dialog's profiles as keys under the base path through the registry store:
 * shortcut keys, tabbed-MDI state, toolbar visibility and toolbar button lists. Each save first
 * deletes its whole profile key and writes it again, so a load sees only what the last save wrote.
 * Commands and toolbars are keyed by their ids in decimal. Loads skip entries that cannot be
 * parsed and keep the caller's values where a value is missing, and button lists travel as
 * comma-separated text.
 */
#include "shell/customize_profiles.h"

#include <charconv>

#include "platform/registry_store.h"

using platform::RegKey;
using platform::RegResult;
using platform::RegValue;
using platform::RegValueType;

namespace {

bool ParseInt(std::string_view text, int& out) {
    // from_chars must use every character, so "12x", " 12", "+12" and values that overflow int are
    // all rejected.
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::optional<uint32_t> QueryDword(platform::RegistryStore& store, const RegKey& key,
                                   std::string_view name) {
    RegValue value;
    // A value of another type counts as missing, just like a failed query.
    if (store.QueryValue(key, name, value) != RegResult::Ok || value.type != RegValueType::Dword) {
        return std::nullopt;
    }
    return value.dword;
}

}  // namespace

std::string FormatCommandList(const std::vector<int>& commands) {
    std::string text;
    for (int command : commands) {
        // A comma goes only between numbers, so {3, 17} becomes "3,17" and an empty list becomes
        // "".
        if (!text.empty()) text += ',';
        text += std::to_string(command);
    }
    return text;
}

std::vector<int> ParseCommandList(std::string_view text) {
    std::vector<int> commands;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        int command = 0;
        // Pieces that do not parse are dropped without stopping the loop: "1,,x,3" gives {1, 3}.
        if (ParseInt(text.substr(0, comma), command)) commands.push_back(command);
        if (comma == std::string_view::npos) break;
        // A trailing comma leaves empty text and ends the loop, so "1," gives {1}.
        text.remove_prefix(comma + 1);
    }
    return commands;
}

CCustomizeProfiles::CCustomizeProfiles(platform::RegistryStore& store, std::string basePath)
    : store_(store), basePath_(std::move(basePath)) {}

std::string CCustomizeProfiles::ProfilePath(std::string_view profile) const {
    return basePath_ + "\\" + std::string(profile);
}

// A fresh, empty profile key: the old profile goes as a whole.
static bool FreshKey(platform::RegistryStore& store, const std::string& path, RegKey& key) {
    // NotFound counts as success, so the first save of a profile still creates its key.
    const RegResult deleted = store.DeleteTree(store.Root(), path);
    if (deleted != RegResult::Ok && deleted != RegResult::NotFound) return false;
    return store.CreateKey(store.Root(), path, platform::kRegAllAccess, key) == RegResult::Ok;
}

std::optional<std::vector<CShortcutKey>> CCustomizeProfiles::LoadShortcutKeys() const {
    RegKey key;
    if (store_.OpenKey(store_.Root(), ProfilePath(kShortkeysProfile), platform::kRegRead, key) !=
        RegResult::Ok) {
        // A missing profile gives nullopt, so the frame keeps its own keys; a profile with no
        // subkeys gives an empty list.
        return std::nullopt;
    }
    // One subkey per command, named by the command id.
    std::vector<CShortcutKey> keys;
    std::string name;
    // The index advances on every subkey, skipped or not, because nothing is deleted while
    // enumerating.
    for (uint32_t index = 0; store_.EnumKey(key, index, name) == RegResult::Ok; ++index) {
        CShortcutKey shortcut;
        RegKey commandKey;
        RegValue value;
        if (!ParseInt(name, shortcut.command) ||
            store_.OpenKey(key, name, platform::kRegRead, commandKey) != RegResult::Ok ||
            store_.QueryValue(commandKey, "Accelerator", value) != RegResult::Ok ||
            value.type != RegValueType::String) {
            // A subkey whose name is not a number, or whose Accelerator is missing or not a
            // string, is skipped.
            continue;
        }
        shortcut.accelerator = value.text;
        keys.push_back(std::move(shortcut));
    }
    return keys;
}

bool CCustomizeProfiles::SaveShortcutKeys(const std::vector<CShortcutKey>& keys) {
    RegKey key;
    if (!FreshKey(store_, ProfilePath(kShortkeysProfile), key)) return false;
    bool ok = true;
    for (const CShortcutKey& shortcut : keys) {
        RegKey commandKey;
        // A failed key does not stop the loop, so later commands are still written. When CreateKey
        // fails, SetString is not called.
        ok &= store_.CreateKey(key, std::to_string(shortcut.command), platform::kRegAllAccess,
                               commandKey) == RegResult::Ok &&
              store_.SetString(commandKey, "Accelerator", shortcut.accelerator) == RegResult::Ok;
    }
    return ok;
}

std::optional<CTabbedMdiState> CCustomizeProfiles::LoadTabbedMdi() const {
    RegKey key;
    if (store_.OpenKey(store_.Root(), ProfilePath(kTabbedMdiProfile), platform::kRegRead, key) !=
        RegResult::Ok) {
        return std::nullopt;
    }
    CTabbedMdiState state;
    // A value that is missing or not a DWORD keeps the CTabbedMdiState default.
    if (auto v = QueryDword(store_, key, "Enabled")) state.enabled = *v != 0;
    if (auto v = QueryDword(store_, key, "Style")) state.style = *v;
    // Offset is stored as a DWORD, so a negative offset goes through uint32_t and back: -5 is
    // stored as 4294967291 and reads back as -5.
    if (auto v = QueryDword(store_, key, "Offset")) state.offset = static_cast<int>(*v);
    return state;
}

bool CCustomizeProfiles::SaveTabbedMdi(const CTabbedMdiState& state) {
    RegKey key;
    if (!FreshKey(store_, ProfilePath(kTabbedMdiProfile), key)) return false;
    // The chain stops at the first failed write, so a failed Enabled leaves Style and Offset
    // unwritten.
    return store_.SetDword(key, "Enabled", state.enabled ? 1 : 0) == RegResult::Ok &&
           store_.SetDword(key, "Style", state.style) == RegResult::Ok &&
           store_.SetDword(key, "Offset", static_cast<uint32_t>(state.offset)) == RegResult::Ok;
}

bool CCustomizeProfiles::LoadToolbars(std::vector<CToolbarLayout>& bars) const {
    RegKey toolbars;
    RegKey commands;
    const bool haveToolbars = store_.OpenKey(store_.Root(), ProfilePath(kToolbarsProfile),
                                             platform::kRegRead, toolbars) == RegResult::Ok;
    const bool haveCommands = store_.OpenKey(store_.Root(), ProfilePath(kCommandsProfile),
                                             platform::kRegRead, commands) == RegResult::Ok;
    // The function fails only when both profiles are missing; either one alone still updates the
    // bars.
    if (!haveToolbars && !haveCommands) return false;
    for (CToolbarLayout& bar : bars) {
        const std::string id = std::to_string(bar.id);
        RegKey barKey;
        // A bar with no key of its own keeps its visible and showText values.
        if (haveToolbars &&
            store_.OpenKey(toolbars, id, platform::kRegRead, barKey) == RegResult::Ok) {
            if (auto v = QueryDword(store_, barKey, "Visible")) bar.visible = *v != 0;
            if (auto v = QueryDword(store_, barKey, "ShowText")) bar.showText = *v != 0;
        }
        RegValue list;
        if (haveCommands && store_.QueryValue(commands, id, list) == RegResult::Ok &&
            list.type == RegValueType::String) {
            // A stored list replaces the bar's buttons entirely, so an empty string clears them.
            bar.buttons = ParseCommandList(list.text);
        }
    }
    return true;
}

bool CCustomizeProfiles::SaveToolbars(const std::vector<CToolbarLayout>& bars) {
    RegKey toolbars;
    RegKey commands;
    // Both keys are emptied before any bar is written; if the toolbars key fails, the commands
    // profile is left untouched.
    if (!FreshKey(store_, ProfilePath(kToolbarsProfile), toolbars) ||
        !FreshKey(store_, ProfilePath(kCommandsProfile), commands)) {
        return false;
    }
    bool ok = true;
    for (const CToolbarLayout& bar : bars) {
        const std::string id = std::to_string(bar.id);
        RegKey barKey;
        ok &= store_.CreateKey(toolbars, id, platform::kRegAllAccess, barKey) == RegResult::Ok &&
              store_.SetDword(barKey, "Visible", bar.visible ? 1 : 0) == RegResult::Ok &&
              store_.SetDword(barKey, "ShowText", bar.showText ? 1 : 0) == RegResult::Ok;
        // The button list is written even when the bar's own key failed, and each failure clears
        // ok.
        ok &= store_.SetString(commands, id, FormatCommandList(bar.buttons)) == RegResult::Ok;
    }
    return ok;
}
