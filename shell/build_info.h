#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the about box tells of this build and of the system it runs on.
struct CBuildInfo {
    unsigned major = 0;
    unsigned minor = 0;
    std::string buildDate;  // as the compiler writes it: "Nov  5 2010"
};

const CBuildInfo& GetBuildInfo();

// Where the about box points; chosen for this deployment.
inline constexpr std::string_view kProductName = "Vexa";
inline constexpr std::string_view kProductAbbreviation = "VEXA";
inline constexpr std::string_view kLegalNotice = "Copyright (C) Ombrel. All rights reserved.";
inline constexpr std::string_view kMakerWebPage = "https://www.ombrel.example/";
inline constexpr std::string_view kProductWebPage = "https://www.ombrel.example/vexa/";
inline constexpr std::string_view kSupportMailAddress = "support@ombrel.example";

// "Version 1.2  (Nov 2010)": the version and the first and last four
// characters of the build date.
std::string FormatAboutVersion(unsigned major, unsigned minor, std::string_view buildDate);
// "mailto:" the support address with the subject "VEXA V1.2 support".
std::string SupportMailLink(unsigned major, unsigned minor);
// The running kernel: "Linux 6.1.0-18-amd64 (x86_64)"; empty when unknown.
std::string RunningSystemText();
// The capture and image libraries the program runs with, one text each.
std::vector<std::string> HeadlessLibraryVersions();
