#include "foundation/values/data_connection_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "foundation/values/data_connection_dir_modules.h"
#include "foundation/values/data_connection_file_modules.h"

namespace fs = std::filesystem;

namespace {

// The file a write replaces: the target of a symbolic link rather than the
// link itself.
fs::path ReplacedFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
}

// A new file beside the one it is to replace. Removed again unless it was
// put in place.
class ReplacementFile {
  public:
    explicit ReplacementFile(fs::path target) : target_(std::move(target)) {}
    ~ReplacementFile() {
        file_.Close();
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the file under a name nobody else uses.
    bool Create() {
        static std::atomic<uint32_t> counter{0};
        std::random_device entropy;
        const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string suffix = std::to_string(::getpid()) + "-" +
                                       std::to_string(counter.fetch_add(1)) + "-" +
                                       std::to_string(entropy());
            fs::path candidate = folder / ("." + target_.filename().string() + "." + suffix);
            if (file_.Open(candidate, FileByteStream::Mode::CreateNew)) {
                path_ = std::move(candidate);
                return true;
            }
            if (file_.LastErrno() != EEXIST) return false;
        }
        return false;
    }

    FileByteStream& File() { return file_; }

    // Gives the new file the old one's permissions, puts it on disk and
    // renames it over the old one.
    bool Commit() {
        std::error_code ec;
        const fs::file_status old = fs::status(target_, ec);
        if (!ec && fs::exists(old)) fs::permissions(path_, old.permissions(), ec);
        if (!file_.Sync() || !file_.Close()) return false;
        fs::rename(path_, target_, ec);
        if (ec) return false;
        path_.clear();
        SyncFolder();
        return true;
    }

  private:
    // The rename itself reaches the disk with the folder.
    void SyncFolder() const {
        const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    }

    fs::path target_;
    fs::path path_;
    FileByteStream file_;
};

// Runs one connection and closes it; a failed close spoils a good run.
int RunConnection(omDataSourceModule& source, omDataSinkModule& sink) {
    omSimpleDataConnection connection;
    connection.Connect(source, sink);
    const int result = connection.Run();
    const int closed = connection.Close();
    return result == kDataOk && closed == kDataBadData ? kDataBadData : result;
}

}  // namespace

int omReadDirFromFile(FileByteStream* file, omDir& handle, const omObjectIdentifier* format,
                      int flags) {
    if (!file || !file->IsOpen()) return kDataNoFile;
    omFileDataSourceModule source(file, flags);
    omDirDataSinkModule sink(handle, format);
    return RunConnection(source, sink);
}

int omWriteDirToFile(const omDir& handle, FileByteStream* file, const omObjectIdentifier* format,
                     int flags) {
    if (!file || !file->IsOpen()) return kDataNoFile;
    omDirDataSourceModule source(handle, format);
    omFileDataSinkModule sink(file, flags);
    return RunConnection(source, sink);
}

int omWriteDirToPath(const omDir& handle, const fs::path& path, const omObjectIdentifier* format) {
    ReplacementFile replacement(ReplacedFile(path));
    if (!replacement.Create()) return kDataNoFile;
    const int result = omWriteDirToFile(handle, &replacement.File(), format, 0);
    if (result != kDataOk) return result;
    return replacement.Commit() ? kDataOk : kDataBadData;
}

int omReadDirFromPath(const fs::path& path, omDir& handle, const omObjectIdentifier* format) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return kDataNoFile;
    FileByteStream file;
    if (!file.Open(path, FileByteStream::Mode::Read)) return kDataNoFile;
    return omReadDirFromFile(&file, handle, format, 0);
}
