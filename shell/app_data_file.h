#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"

class CDecodeModuleManager;

// The application data file: the settings tree of every feature and
// document, with the persistent part of the address database, stored as
// "default.vexa" in the user data folder. A new user's tree can be seeded
// from "init.vexa" in the program's data folder.
inline constexpr std::string_view kAppDataFileName = "default.vexa";
inline constexpr std::string_view kInitDataFileName = "init.vexa";
// The main window's placement in the tree's root.
inline constexpr std::string_view kWindowPlacementEntry = "WIN_PLCM";

// The format identifier of the application data file, 1.3.6.1.4.1.32473.2.2.1.
const omObjectIdentifier& AppDataFileIdentifier();

// What loading found.
struct CAppDataLoadResult {
    enum class Source { DefaultFile, InitFile, None };
    Source source = Source::None;
    // "default.vexa" existed but could not be read: it was moved aside to
    // `damagedCopy`, "default.vexa.damaged" or, beside older damaged copies,
    // "default.vexa.damaged.N" (empty when even that failed; saving is then
    // refused so the file is not overwritten).
    bool damaged = false;
    std::filesystem::path damagedCopy;
    int readResult = 0;  // of "default.vexa"
    // Why "default.vexa" could not be opened at all (a loop of links, no
    // permission); 0 when it could, or when there is none.
    int openError = 0;
    // Read only: a damaged "default.vexa" was left where it is.
    bool leftInPlace = false;
};

class CAppDataFile {
  public:
    // The user data folder, and the folder of the program's data files
    // (where "init.vexa" is looked for).
    CAppDataFile(std::filesystem::path userFolder, std::filesystem::path programDataFolder);

    std::filesystem::path FilePath() const;
    std::filesystem::path InitFilePath() const;

    // Reads "default.vexa" into the tree, else "init.vexa" (whose window
    // placement is dropped); the address database of the manager (when
    // given) is loaded from what was read. The tree is unchanged when neither
    // could be read. Temporary files that ended runs left in the user data
    // folder are removed first.
    CAppDataLoadResult Load(omDir& root, CDecodeModuleManager* manager);
    // As Load, for a run that stores nothing: the user data folder is left
    // as it is (no temporary file removed, a damaged file not moved aside).
    CAppDataLoadResult Read(omDir& root, CDecodeModuleManager* manager);

    // Makes the root when missing, stores the manager's address database in
    // it and writes "default.vexa" atomically: 0 done, otherwise the stored
    // form's failure code. A damaged "default.vexa" is never written over:
    // it is moved aside first, and when that fails the save is refused (5).
    // An object that did not load the file reads it first to know. On
    // failure `failure` (when given) receives a line naming the file and why.
    int Save(omDir& root, const CDecodeModuleManager* manager, std::string* failure = nullptr);

    // The user is told this after a load that found a damaged file.
    static std::string DamagedFileMessage(const CAppDataLoadResult& result,
                                          const std::filesystem::path& file);

  private:
    bool KeepDamagedFile(CAppDataLoadResult& result) const;
    // Load and Read; `keepDamaged` moves a damaged "default.vexa" aside.
    CAppDataLoadResult ReadFiles(omDir& root, CDecodeModuleManager* manager, bool keepDamaged);

    std::filesystem::path userFolder_;
    std::filesystem::path programDataFolder_;
    bool loaded_ = false;
    bool saveRefused_ = false;
};
