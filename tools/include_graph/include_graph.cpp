#include "tools/include_graph/include_graph.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
    std::string folder;
    std::vector<std::string> deps;  // every DEPS word, libraries or not
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vexa_library calls of the top-level CMakeLists.txt, by library name.
std::map<std::string, Library> ReadLibraries(const std::string& cmake) {
    std::map<std::string, Library> libraries;
    const std::regex call(R"(vexa_library\(([^)]*)\))");
    for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), call);
         it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[1].str());
        std::string name;
        std::string word;
        std::string mode;
        Library library;
        words >> name;
        while (words >> word) {
            if (word == "DIR" || word == "DEPS") {
                mode = word;
            } else if (mode == "DIR") {
                library.folder = word;
            } else if (mode == "DEPS") {
                library.deps.push_back(word);
            }
        }
        if (!name.empty() && !library.folder.empty()) libraries[name] = library;
    }
    return libraries;
}

// Every name a library reaches through its DEPS, itself included.
std::set<std::string> Reach(const std::map<std::string, Library>& libraries,
                            const std::string& start) {
    std::set<std::string> seen{start};
    std::vector<std::string> open{start};
    while (!open.empty()) {
        const std::string name = open.back();
        open.pop_back();
        const auto found = libraries.find(name);
        if (found == libraries.end()) continue;
        for (const std::string& dep : found->second.deps) {
            if (seen.insert(dep).second) open.push_back(dep);
        }
    }
    return seen;
}

std::string TopFolder(const std::string& folder) { return folder.substr(0, folder.find('/')); }

// The folders that can be reached from a folder along the arrows.
std::set<std::string> Reachable(const std::map<std::string, std::set<std::string>>& arrows,
                                const std::string& start) {
    std::set<std::string> seen;
    std::vector<std::string> open{start};
    while (!open.empty()) {
        const auto next = arrows.find(open.back());
        open.pop_back();
        if (next == arrows.end()) continue;
        for (const std::string& to : next->second) {
            if (seen.insert(to).second) open.push_back(to);
        }
    }
    return seen;
}

}  // namespace

int DrawIncludeGraph(const fs::path& root, std::ostream& out) {
    if (!fs::is_regular_file(root / "CMakeLists.txt")) {
        out << "include_graph: no CMakeLists.txt in " << root.string() << "\n";
        return 2;
    }
    const std::map<std::string, Library> libraries =
        ReadLibraries(ReadFile(root / "CMakeLists.txt"));
    std::map<std::string, std::string> libraryOfFolder;
    for (const auto& [name, library] : libraries) libraryOfFolder[library.folder] = name;

    const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::regex wx(R"(^\s*#\s*include\s*<wx/)");
    std::vector<std::string> faults;
    std::map<std::pair<std::string, std::string>, int> topArrows;
    for (const auto& [name, library] : libraries) {
        const fs::path folder = root / library.folder;
        if (!fs::is_directory(folder)) continue;
        const std::set<std::string> reach = Reach(libraries, name);
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file);
            std::string line;
            int lineNumber = 0;
            const std::string where = library.folder + "/" + file.filename().string();
            while (std::getline(in, line)) {
                ++lineNumber;
                if (line.find("include") == std::string::npos) continue;
                std::smatch match;
                const std::string at = where + ":" + std::to_string(lineNumber) + ": ";
                if (std::regex_search(line, wx) && !reach.contains("vexa_wx")) {
                    faults.push_back(at + "wx header in headless " + name);
                    continue;
                }
                if (!std::regex_search(line, match, quoted)) continue;
                const std::string included = match[1].str();
                const auto slash = included.rfind('/');
                if (slash == std::string::npos) continue;
                const auto target = libraryOfFolder.find(included.substr(0, slash));
                if (target == libraryOfFolder.end() || target->second == name) continue;
                const std::string top = TopFolder(library.folder);
                const std::string targetTop = TopFolder(target->first);
                if (top != targetTop) ++topArrows[{top, targetTop}];
                if (!reach.contains(target->second)) {
                    faults.push_back(at + name + " includes " + included + " of " + target->second +
                                     ", which it does not depend on");
                }
            }
        }
    }

    std::map<std::string, std::set<std::string>> arrows;
    for (const auto& [arrow, count] : topArrows) {
        out << arrow.first << " -> " << arrow.second << " (" << count << ")\n";
        arrows[arrow.first].insert(arrow.second);
    }
    for (const auto& [arrow, count] : topArrows) {
        if (Reachable(arrows, arrow.second).contains(arrow.first)) {
            faults.push_back(arrow.first + " -> " + arrow.second +
                             " lies on a cycle of top-level folders");
        }
    }
    for (const std::string& fault : faults) out << "FAULT " << fault << "\n";
    return faults.empty() ? 0 : 1;
}
