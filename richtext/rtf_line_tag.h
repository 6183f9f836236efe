#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// A note a writer attaches to one line of the text it streams: what the line
// shows, as a kind of the writer's own and up to 16 bytes, for the control
// that shows the text to act on (a menu for the address a line shows).
struct RtfLineTag {
    static constexpr size_t kMaxData = 16;

    int line = 0;  // the line ends before the tagged line
    uint32_t kind = 0;
    uint8_t size = 0;
    std::array<uint8_t, kMaxData> data{};

    std::span<const uint8_t> Data() const { return {data.data(), size}; }
};
