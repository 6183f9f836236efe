#pragma once

#include <optional>
#include <string>

class CRegistryKey;

// The talk with the user while the user data folder is chosen. `problem`
// names the folder that could not be used and the system's reason
// ("\"/home/u/data\": Not a directory"); it is empty at a first start.
class IF_UserDataFolderUi {
  public:
    virtual ~IF_UserDataFolderUi() = default;
    // Shows the folder chooser with the proposed folder, and why the stored
    // one was not taken: the edited folder after OK, the proposed one when
    // the chooser was closed otherwise; nothing when the program is asked to
    // end meanwhile.
    virtual std::optional<std::string> ChooseFolder(const std::string& proposed,
                                                    const std::string& problem) = 0;
    // The chosen folder could not be created: true to choose again (Retry),
    // false to give up (Cancel).
    virtual bool AskRetry(const std::string& problem) = 0;
};

// The proposed user data folder: "vexa" in the user's XDG data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share).
std::string DefaultUserDataFolder();

// Finds the user data folder: the stored "UsrPath" when that folder exists or
// can be made; otherwise asks the user, starting from the default, until a
// folder exists or can be made, and stores it. A relative folder is made
// absolute first, so the choice does not depend on the current folder. False
// only when the user gives up or the chooser gives no folder (the program is
// ending); nothing is stored then.
bool InitUserDataFolder(CRegistryKey& settings, IF_UserDataFolderUi& ui, std::string& folder);

// The folder a run that only reads takes its data file from: the stored
// "UsrPath", else the proposed folder. Nothing is asked, made or stored; the
// folder need not exist.
std::string UserDataFolderToRead(const CRegistryKey& settings);
