/*
 * Checks the plain-text pieces behind the About box: the version line, the support mail link, the
 * build date's length and the running-system text. The version line keeps the build date's first
 * four characters and its last four, so "Nov  5 2010" gives "Nov 2010", while a date as short as
 * "abc" is kept whole.
 */
#include <gtest/gtest.h>

#include "shell/build_info.h"

namespace {

TEST(AboutInfo, VersionTextTakesFirstAndLastFourCharactersOfTheBuildDate) {
    EXPECT_EQ(FormatAboutVersion(1, 2, "Nov  5 2010"), "Version 1.2  (Nov 2010)");
    EXPECT_EQ(FormatAboutVersion(0, 1, "Dec 15 2026"), "Version 0.1  (Dec 2026)");
    EXPECT_EQ(FormatAboutVersion(3, 0, "abc"), "Version 3.0  (abc)");
    EXPECT_EQ(SupportMailLink(1, 2), "mailto:support@ombrel.example?subject=VEXA%20V1.2%20support");
    // The four-and-four cut expects an 11-character date such as "Nov  5 2010", whose one-digit
    // day is padded with a space.
    EXPECT_EQ(GetBuildInfo().buildDate.size(), 11u);
    EXPECT_EQ(RunningSystemText().rfind("Linux ", 0), 0u);
}

}  // namespace
