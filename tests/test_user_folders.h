#pragma once

// The user's folders of a test program that runs the application: a home of
// its own under /tmp holding run, data/vexa and config, which HOME,
// XDG_RUNTIME_DIR, XDG_DATA_HOME and XDG_CONFIG_HOME name. Made in main,
// before anything reads them; the home goes when main returns, or at a later
// run when this one was killed or crashed. A program started again by a test
// reuses the home of the run that started it.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/process_folder.h"

class TestUserFolders {
  public:
    // False when the home cannot be made.
    bool Create(const std::string& prefix) {
        if (!folder_.Create("/tmp", prefix)) return false;
        home_ = folder_.Path();
        for (const char* sub : {"run", "data/vexa", "config"}) {
            std::filesystem::create_directories(home_ / sub);
        }
        // A runtime folder is its user's alone, or it is not used.
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        SetEnvironment();
        return true;
    }

    // Takes the home another run made, as it is; it stays when this object
    // goes. False when it is no folder.
    bool Reuse(const std::filesystem::path& home) {
        if (!std::filesystem::is_directory(home)) return false;
        home_ = home;
        SetEnvironment();
        return true;
    }

    const std::filesystem::path& Home() const { return home_; }
    // The program's data folder (the one it proposes at its first start).
    std::filesystem::path DataFolder() const { return home_ / "data" / "vexa"; }

  private:
    void SetEnvironment() const {
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    }

    platform::ProcessFolder folder_;
    std::filesystem::path home_;
};
