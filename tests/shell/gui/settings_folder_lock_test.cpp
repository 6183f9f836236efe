#include "shell/gui/settings_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The first program on a settings folder holds it and names itself in it; a
// second finds it held and learns who holds it; once the first has gone the
// folder is free again. A folder that cannot be made is a failure, not a
// holder.
TEST(SettingsFolderLock, OneHolderAtATimeNamedToTheOthers) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vexa-settings-lock-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const std::filesystem::path folder = base / "config" / "vexa";
    std::string error;

    auto first = std::make_unique<SettingsFolderLock>(folder);
    ASSERT_EQ(first->Take("/run/user/1/vexa/instance.sock", &error),
              SettingsFolderLock::Result::kTaken)
        << error;
    SettingsFolderLock second(folder);
    EXPECT_EQ(second.Take({}, &error), SettingsFolderLock::Result::kHeld);
    EXPECT_EQ(second.HolderOf().pid, static_cast<long>(getpid()));
    EXPECT_EQ(second.HolderOf().socket, "/run/user/1/vexa/instance.sock");

    first.reset();
    SettingsFolderLock third(folder);
    EXPECT_EQ(third.Take({}, &error), SettingsFolderLock::Result::kTaken) << error;

    std::ofstream(base / "file") << "a file where the settings folder should be";
    SettingsFolderLock blocked(base / "file" / "vexa");
    EXPECT_EQ(blocked.Take({}, &error), SettingsFolderLock::Result::kFailed);
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    std::filesystem::remove_all(base);
}

}  // namespace
