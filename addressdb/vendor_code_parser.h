#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Reads the lines of a vendor code file as they arrive in pieces and hands
// every vendor line on as (prefix, name): the prefix as the 24-bit number of
// its six hex digits (first byte on top), the name cleaned as the vendor
// table keeps it. Lines that define no vendor are skipped.
class VendorCodeParser {
  public:
    using Sink = std::function<void(uint32_t prefix, std::string_view name)>;

    VendorCodeParser(size_t maxNameBytes, Sink sink)
        : maxNameBytes_(maxNameBytes), sink_(std::move(sink)) {}

    void Feed(std::string_view text);
    // Ends the last line when the file does not end with a line end.
    void Finish() { EndLine(); }

  private:
    enum class State { kLead, kCode, kSeparator, kNameLead, kName, kNameCut, kSkip };

    void Take(char c);
    void EndLine();
    std::string CleanName() const;

    const size_t maxNameBytes_;
    Sink sink_;
    State state_ = State::kLead;
    uint32_t prefix_ = 0;
    int digits_ = 0;
    std::string name_;
    // The first byte beyond the kept name, when the name was cut.
    uint8_t firstCutByte_ = 0;
};
