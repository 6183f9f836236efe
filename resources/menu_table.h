#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Menu resources as rows: each row names one command item of a menu and its
// text ("&" marks the mnemonic). Context popups look command texts up here.
struct omMenuRow {
    uint32_t menuId;
    uint32_t commandId;
    std::string_view text;
};

// The text of a command in a menu, or nothing when the menu lacks the command.
std::optional<std::string_view> FindMenuCommandText(uint32_t menuId, uint32_t commandId);
bool MenuExists(uint32_t menuId);

std::span<const omMenuRow> AllMenuRows();
