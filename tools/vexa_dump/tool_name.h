#pragma once

#include <string_view>

// The tool's name, as its messages begin.
inline constexpr std::string_view kToolName = "vexa-dump";
