/*
 * Writes and removes the user's desktop entries under one data folder: a desktop entry whose Exec
 * line quotes the program path, a shared MIME info file, and the icon from the program's image
 * resources. Register builds all three contents first, then creates each parent folder and writes
 * each file, stopping at the first failure. Unregister removes the same three paths in the same
 * order. Both can then run the desktop's cache tools, whose outcome is ignored.
 */
#include "shell/gui/desktop_registration.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "resources/image_resources.h"
#include "resources/resource_ids.h"

extern char** environ;

namespace {

// A desktop entry's Exec value: every argument in double quotes with ", `,
// $ and \ escaped, and % doubled (field codes).
std::string QuoteExecArgument(const std::string& text) {
    // Worked example: "/opt/a$b" becomes "/opt/a\$b" inside quotes here, and the pass below
    // doubles the backslash, giving "/opt/a\\$b" in the file; "50%" becomes "50%%" so it is not
    // read as a field code.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    // The desktop entry format escapes a backslash once more in string values.
    std::string escaped;
    for (char c : out) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Runs a tool found on the PATH and waits for it; its failure is no error.
void RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches the PATH; when the tool cannot be started, the call returns without
    // waiting.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    // Waiting is retried on EINTR so the child is reaped before the next tool runs; its exit
    // status is never looked at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::filesystem::path DesktopRegistration::DefaultDataHome() {
    // A relative XDG_DATA_HOME is ignored, as is an unset or empty one.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    // With HOME unset or empty this gives "/.local/share".
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
}

DesktopRegistration::DesktopRegistration(std::filesystem::path dataHome)
    : dataHome_(std::move(dataHome)) {}

std::filesystem::path DesktopRegistration::DesktopFilePath() const {
    return dataHome_ / "applications" / kDesktopFile;
}

std::filesystem::path DesktopRegistration::MimeFilePath() const {
    return dataHome_ / "mime" / "packages" / kMimeFile;
}

std::filesystem::path DesktopRegistration::IconFilePath() const {
    return dataHome_ / "icons" / "hicolor" / "32x32" / "apps" / kIconFile;
}

std::string DesktopRegistration::DesktopEntry(const std::string& programPath) {
    // The trailing %F lets the launcher pass the opened files as arguments.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vexa\n"
           "Comment=Analyser of local-area network traffic\n"
           "Exec=" +
           QuoteExecArgument(programPath) +
           " %F\n"
           "Icon=vexa\n"
           "Terminal=false\n"
           "Categories=Network;Monitor;\n"
           "MimeType=" +
           std::string(kMimeType) + ";\n";
}

std::string DesktopRegistration::MimeInfo() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kMimeType) +
           "\">\n"
           "    <comment>VEXA Document</comment>\n"
           "    <glob pattern=\"*.kpz\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

bool DesktopRegistration::Register(const std::string& programPath, bool refresh,
                                   std::string* error) const {
    // When the icon resource is empty, its folder is still created but no icon file is written.
    const std::span<const uint8_t> icon = FindImageResource(res::kIconMainFrame);
    const struct {
        std::filesystem::path path;
        std::string content;
    } files[] = {
        {DesktopFilePath(), DesktopEntry(programPath)},
        {MimeFilePath(), MimeInfo()},
        {IconFilePath(), std::string(icon.begin(), icon.end())},
    };
    for (const auto& file : files) {
        std::error_code ec;
        // A folder that cannot be made is not reported here; it shows up as the write below
        // failing.
        std::filesystem::create_directories(file.path.parent_path(), ec);
        if (file.content.empty()) continue;
        if (!platform::WriteFileAtomically(file.path, file.content)) {
            *error = "Cannot write " + file.path.string() + ".";
            return false;
        }
    }
    if (refresh) RefreshCaches();
    return true;
}

bool DesktopRegistration::Unregister(bool refresh, std::string* error) const {
    for (const std::filesystem::path& path : {DesktopFilePath(), MimeFilePath(), IconFilePath()}) {
        std::error_code ec;
        // Removing a missing file sets no error, so it is skipped; the first real failure stops
        // the loop and leaves the later files.
        std::filesystem::remove(path, ec);
        if (ec) {
            *error = "Cannot remove " + path.string() + ": " + ec.message();
            return false;
        }
    }
    if (refresh) RefreshCaches();
    return true;
}

void DesktopRegistration::RefreshCaches() const {
    // The MIME database is rebuilt before the applications database.
    RunTool({"update-mime-database", (dataHome_ / "mime").string()});
    RunTool({"update-desktop-database", (dataHome_ / "applications").string()});
}
