#pragma once

#include <filesystem>
#include <string>

// The program's entry in the user's desktop: a desktop entry that opens
// packet-list files, and a MIME type for ".kpz" files, in the user's XDG data
// folder ($XDG_DATA_HOME when absolute, else ~/.local/share).
class DesktopRegistration {
  public:
    static constexpr const char* kMimeType = "application/x-vexa-document";
    static constexpr const char* kDesktopFile = "vexa.desktop";
    static constexpr const char* kMimeFile = "vexa.xml";
    static constexpr const char* kIconFile = "vexa.png";

    static std::filesystem::path DefaultDataHome();

    explicit DesktopRegistration(std::filesystem::path dataHome = DefaultDataHome());

    std::filesystem::path DesktopFilePath() const;
    std::filesystem::path MimeFilePath() const;
    std::filesystem::path IconFilePath() const;

    // Writes the three files (each atomically) for the program file; then
    // refreshes the desktop's MIME and application caches when refresh is
    // set and their tools exist. False with *error when a file could not be
    // written.
    bool Register(const std::string& programPath, bool refresh, std::string* error) const;
    // Removes them (missing ones are no error).
    bool Unregister(bool refresh, std::string* error) const;

    // The files' contents.
    static std::string DesktopEntry(const std::string& programPath);
    static std::string MimeInfo();

  private:
    void RefreshCaches() const;

    std::filesystem::path dataHome_;
};
