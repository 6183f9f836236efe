/*
 * Loads and saves the settings tree in the user data folder, falling back to a seed file in the
 * program data folder. ReadFiles serves both Load and Read, and it records whether an existing
 * file failed to read. loaded_ and saveRefused_ carry what a read found on to Save, which will not
 * write over a damaged file it could not move aside.
 */
#include "shell/app_data_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "decode/decode_module_manager.h"
#include "foundation/values/data_connection_files.h"
#include "platform/damaged_copy.h"
#include "platform/file_error_text.h"
#include "platform/read_open_error.h"
#include "platform/temporary_file.h"

namespace fs = std::filesystem;

const omObjectIdentifier& AppDataFileIdentifier() {
    // The identifier is built once and shared by every read and write of both files.
    static constexpr uint32_t kArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1};
    static const omObjectIdentifier identifier(kArcs);
    return identifier;
}

CAppDataFile::CAppDataFile(fs::path userFolder, fs::path programDataFolder)
    : userFolder_(std::move(userFolder)), programDataFolder_(std::move(programDataFolder)) {}

fs::path CAppDataFile::FilePath() const { return userFolder_ / kAppDataFileName; }

fs::path CAppDataFile::InitFilePath() const { return programDataFolder_ / kInitDataFileName; }

bool CAppDataFile::KeepDamagedFile(CAppDataLoadResult& result) const {
    // Success is reported by a non-empty copy path.
    result.damagedCopy = platform::KeepDamagedCopy(FilePath(), platform::DamagedCopyMode::kMove);
    return !result.damagedCopy.empty();
}

CAppDataLoadResult CAppDataFile::Load(omDir& root, CDecodeModuleManager* manager) {
    // What a save cut short by a crash left beside the file.
    platform::RemoveStaleTemporaryFilesOf(FilePath());
    return ReadFiles(root, manager, true);
}

CAppDataLoadResult CAppDataFile::Read(omDir& root, CDecodeModuleManager* manager) {
    return ReadFiles(root, manager, false);
}

CAppDataLoadResult CAppDataFile::ReadFiles(omDir& root, CDecodeModuleManager* manager,
                                           bool keepDamaged) {
    CAppDataLoadResult result;
    loaded_ = true;
    const fs::path file = FilePath();
    // ENOENT means there is no file, which is not damage: only another open error is recorded, and
    // only an existing file that fails to read counts as damaged.
    const int openError = platform::ReadOpenError(file);
    const bool exists = openError != ENOENT;
    if (exists) result.openError = openError;
    result.readResult = omReadDirFromPath(file, root, &AppDataFileIdentifier());
    if (result.readResult == 0) {
        result.source = CAppDataLoadResult::Source::DefaultFile;
        if (manager) manager->LoadSettings(root);
        return result;
    }
    if (exists) {
        // The next save would overwrite what the user had with the fall-back
        // settings: keep the file aside instead.
        result.damaged = true;
        // Read leaves the file where it is and always refuses the next save; Load refuses it only
        // when moving the file aside failed.
        result.leftInPlace = !keepDamaged;
        saveRefused_ = !keepDamaged || !KeepDamagedFile(result);
    }
    omDir seed;
    // When the seed cannot be read either, the tree is left untouched and source stays None.
    if (omReadDirFromPath(InitFilePath(), seed, &AppDataFileIdentifier()) == 0) {
        seed.RemoveValue(kWindowPlacementEntry);
        root = seed;
        result.source = CAppDataLoadResult::Source::InitFile;
        if (manager) manager->LoadSettings(root);
    }
    return result;
}

int CAppDataFile::Save(omDir& root, const CDecodeModuleManager* manager, std::string* failure) {
    // An object that never read the file checks it once. If the file exists but fails to read, it
    // is moved aside, and the save is refused when that fails. An error from exists counts as no
    // file.
    if (!loaded_) {
        loaded_ = true;
        std::error_code ec;
        omDir check;
        if (fs::exists(FilePath(), ec) &&
            omReadDirFromPath(FilePath(), check, &AppDataFileIdentifier()) != 0) {
            CAppDataLoadResult unused;
            saveRefused_ = !KeepDamagedFile(unused);
        }
    }
    if (saveRefused_) {
        if (failure) {
            *failure = platform::FileErrorText(
                FilePath(), "it is damaged and could not be moved aside, so it was kept as it is");
        }
        return 5;
    }
    // A null root is made empty first, so the manager has a tree to store into.
    if (root.IsNull()) root.Reset();
    if (manager) manager->SaveSettings(root);
    int error = 0;
    const int result = omWriteDirToPath(root, FilePath(), &AppDataFileIdentifier(), &error);
    if (result != 0 && failure) *failure = platform::FileErrorText(FilePath(), error);
    return result;
}

std::string CAppDataFile::DamagedFileMessage(const CAppDataLoadResult& result,
                                             const fs::path& file) {
    std::string text = "The settings file \"" + file.string() + "\" ";
    // An open error gives the system's reason; otherwise the file opened but its contents did not
    // read.
    if (result.openError != 0) {
        text += "cannot be read: " + std::string(std::strerror(result.openError)) + ".";
    } else {
        text += "is damaged and cannot be read.";
    }
    // leftInPlace is tested first because Read sets it without moving the file; after Load, an
    // empty copy path means moving the file aside failed.
    if (result.leftInPlace) {
        text += "\nIt was left as it is; this run goes on with default settings.";
    } else if (!result.damagedCopy.empty()) {
        text += "\nIt was kept as \"" + result.damagedCopy.string() +
                "\"; the program starts with default settings.";
    } else {
        text += "\nIt could not be moved aside, so the settings will not be saved this time.";
    }
    return text;
}
