#include "platform/time_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scoped_environment.h"

namespace {

TEST(TimeLocale, LongDateFollowsTheOrderOfTheShortDate) {
    const struct {
        const char* shortForm;
        const char* longForm;
    } cases[] = {
        {"%m/%d/%y", "%A, %B %d, %Y"},  // the C locale's
        {"%D", "%A, %B %d, %Y"},
        {"%d.%m.%Y", "%A, %d. %B %Y"},
        {"%e/%m/%y", "%A, %d %B %Y"},
        {"%-d. %b %Y", "%A, %d. %B %Y"},
        {"%m.%d.%Y", "%A, %B %d, %Y"},
        {"%Y-%m-%d", "%A, %Y-%m-%d"},
        {"%y/%m/%d", "%A, %Y/%m/%d"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
         "%A, %Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5"},
        {"%F", "%A, %F"},
        {"", "%A, %B %d, %Y"},
        {"%", "%A, %B %d, %Y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::LongDateFormat(c.shortForm), c.longForm) << c.shortForm;
    }
}

// Where the locale's full date form writes a day before a month name, the
// long date writes the day the same way, whatever the short date does.
TEST(TimeLocale, LongDateWritesTheDayAsTheFullDateDoes) {
    const struct {
        const char* shortForm;
        const char* fullForm;
        const char* longForm;
    } cases[] = {
        {"%d.%m.%Y", "%a %-d. %b %H:%M:%S %Z %Y", "%A, %d. %B %Y"},  // German
        {"%d.%m.%Y", "%a %d %b %Y %T %Z", "%A, %d %B %Y"},           // Russian
        {"%d.%m.%Y", "%a, %-d %b %Y, %T %Z", "%A, %d %B %Y"},        // Polish
        {"%d-%m-%Y", "%a %e. %b %Y %T %Z", "%A, %d. %B %Y"},
        {"%d/%m/%Y", "%a %d %b %Y %T %Z", "%A, %d %B %Y"},
        {"%d.%m.%Y", "%a %b %e %H:%M:%S %Z %Y", "%A, %d. %B %Y"},  // says nothing of it
        {"%d.%m.%Y", "%a %d.%m. %Y", "%A, %d. %B %Y"},
        {"%m/%d/%Y", "%a %-d. %b %Y", "%A, %B %d, %Y"},
        {"%Y-%m-%d", "%a %-d. %b %Y", "%A, %Y-%m-%d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::LongDateFormat(c.shortForm, c.fullForm), c.longForm)
            << c.shortForm << " / " << c.fullForm;
    }
}

// Puts the process's time locale back after a test.
class SavedTimeLocale {
  public:
    SavedTimeLocale() : name_(std::setlocale(LC_TIME, nullptr)) {}
    ~SavedTimeLocale() { std::setlocale(LC_TIME, name_.c_str()); }

  private:
    std::string name_;
};

TEST(TimeLocale, ALocaleThatIsNotInstalledLeavesTheTimeFormsAlone) {
    SavedTimeLocale saved;
    std::setlocale(LC_TIME, "C");
    ScopedEnvironment all("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_FALSE(platform::UseUserTimeLocale());
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    EXPECT_EQ(platform::LongDateFormat(), "%A, %B %d, %Y");
}

// A German time locale compiled for the test (skipped where the system has no
// locale sources to compile it from): LC_TIME names it, and the program's
// texts take its forms.
TEST(TimeLocale, UserLocaleGivesTheFormsOfItsDates) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "vexa-time-locale";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "source") << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                        "LC_TIME\ncopy \"de_DE\"\nEND LC_TIME\n";
    const std::string compile = "localedef -c -i '" + (folder / "source").string() +
                                "' -f UTF-8 '" + (folder / "xx_TL.UTF-8").string() +
                                "' >/dev/null 2>&1";
    std::system(compile.c_str());
    if (!std::filesystem::exists(folder / "xx_TL.UTF-8" / "LC_TIME")) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no locale sources to compile a time locale from";
    }
    SavedTimeLocale saved;
    {
        ScopedEnvironment path("LOCPATH", folder.string());
        ScopedEnvironment all("LC_ALL");
        ScopedEnvironment time("LC_TIME", "xx_TL.UTF-8");
        ASSERT_TRUE(platform::UseUserTimeLocale());
    }
    EXPECT_EQ(platform::LongDateFormat(), "%A, %d. %B %Y");
    std::tm march5{};
    march5.tm_year = 124;
    march5.tm_mon = 2;
    march5.tm_mday = 5;
    march5.tm_wday = 2;
    char text[64];
    ASSERT_GT(std::strftime(text, sizeof text, platform::LongDateFormat().c_str(), &march5), 0u);
    EXPECT_STREQ(text, "Dienstag, 05. M\xC3\xA4rz 2024");
    std::filesystem::remove_all(folder);
}

}  // namespace
