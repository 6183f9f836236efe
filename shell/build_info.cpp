/*
 * Supplies the about box's build facts: the version and compile date kept once per process, the
 * version line and support link formatted from them, the running kernel from uname, and the
 * capture and image library versions.
 */
#include "shell/build_info.h"

#include <pcap/pcap.h>
#include <png.h>
#include <sys/utsname.h>

#include <cstdio>

// The build passes the project's version; these are that version for builds
// that do not.
#ifndef VEXA_VERSION_MAJOR
#define VEXA_VERSION_MAJOR 0
#endif
#ifndef VEXA_VERSION_MINOR
#define VEXA_VERSION_MINOR 1
#endif

const CBuildInfo& GetBuildInfo() {
    // The function-local static is built once, on first call; __DATE__ is the date this file was
    // compiled, in the form "Mmm dd yyyy".
    static const CBuildInfo info{VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, __DATE__};
    return info;
}

std::string FormatAboutVersion(unsigned major, unsigned minor, std::string_view buildDate) {
    const std::string_view first = buildDate.substr(0, 4);
    // A date of four characters or fewer gives an empty tail, so only its first part is printed.
    const std::string_view last =
        buildDate.size() > 4 ? buildDate.substr(buildDate.size() - 4) : std::string_view();
    char text[64];
    // With __DATE__'s form, the first four characters are the month and a blank and the last four
    // are the year, so the day is dropped.
    std::snprintf(text, sizeof text, "Version %u.%u  (%.*s%.*s)", major, minor,
                  static_cast<int>(first.size()), first.data(), static_cast<int>(last.size()),
                  last.data());
    return text;
}

std::string SupportMailLink(unsigned major, unsigned minor) {
    char subject[48];
    // Two 32-bit unsigned numbers take at most 10 digits each, so the subject needs at most 29
    // characters and fits in 48.
    std::snprintf(subject, sizeof subject, "%u.%u support", major, minor);
    std::string link = "mailto:" + std::string(kSupportMailAddress) +
                       "?subject=" + std::string(kProductAbbreviation) + "%20V" + subject;
    // A blank may not stand in a link.
    for (size_t at = link.find(' '); at != std::string::npos; at = link.find(' ', at)) {
        // Searching again from at is enough because "%20" holds no blank. A subject of "1.2
        // support" becomes "V1.2%20support".
        link.replace(at, 1, "%20");
    }
    return link;
}

std::string RunningSystemText() {
    utsname name{};
    // A failed uname gives an empty text, which the header calls unknown.
    if (uname(&name) != 0) return {};
    return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}

std::vector<std::string> HeadlessLibraryVersions() {
    return {pcap_lib_version(), std::string("libpng ") + png_get_libpng_ver(nullptr)};
}
