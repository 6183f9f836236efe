#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Writes small classic pcap files (microsecond stamps) for replay tests.
struct TestPcapFrame {
    uint32_t seconds;
    uint32_t micros;
    std::vector<uint8_t> bytes;
};

inline void AppendU32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

inline std::string WriteTestPcap(const std::string& name, uint32_t linkType,
                                 const std::vector<TestPcapFrame>& frames) {
    std::string out;
    AppendU32(out, 0xA1B2C3D4);
    AppendU32(out, 0x00040002);  // version 2.4
    AppendU32(out, 0);           // time zone
    AppendU32(out, 0);           // accuracy
    AppendU32(out, 65535);       // snap length
    AppendU32(out, linkType);
    for (const TestPcapFrame& f : frames) {
        AppendU32(out, f.seconds);
        AppendU32(out, f.micros);
        AppendU32(out, static_cast<uint32_t>(f.bytes.size()));
        AppendU32(out, static_cast<uint32_t>(f.bytes.size()));
        out.append(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    }
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

inline std::vector<uint8_t> TestFrame(size_t length, uint8_t first) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}
