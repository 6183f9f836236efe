/*
 * Runs one scheduled report. The run clones the settings, turns each content slot and its
 * collector into a module whose data source shows the configured columns, and at the end hands the
 * modules to the writer base for text and HTML output. OpenReportFiles makes temporary files in an
 * output folder held open by descriptor, copying the HTML support files there first. WriteReport
 * renders everything in memory, makes the files again if the folder was removed, and links them
 * under the first free numbered base name. The held folder and the two temporary files are the
 * shared state, and they are released after every write and every failed making.
 */
#include "stats/reports/report_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "foundation/values/file_byte_stream.h"
#include "foundation/values/path_utils.h"
#include "foundation/values/replacing_file.h"
#include "platform/descriptor.h"
#include "platform/path_walk.h"
#include "stats/reports/report_chart.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

#ifndef VEXA_VERSION_MAJOR
// Applies only when the build defines no version; ReportVersionText then gives "0.1".
#define VEXA_VERSION_MAJOR 0
#endif
#ifndef VEXA_VERSION_MINOR
#define VEXA_VERSION_MINOR 1
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kTextExtension = ".txt";
constexpr const char* kHtmlExtension = ".htm";

}  // namespace

std::string ReportVersionText() {
    return std::to_string(VEXA_VERSION_MAJOR) + "." + std::to_string(VEXA_VERSION_MINOR);
}

std::string ReportComputerName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
    // gethostname cuts it short without a terminator.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::vector<omDir> ReportContentSlots(const omDir& content) {
    std::vector<omDir> slots;
    if (content.IsNull()) return slots;
    slots.push_back(content);
    // Counting starts at 1 because the content section itself fills the first module place; each
    // enabled subsection adds one more, up to kMaxReportModules in all.
    for (int i = 1; i < kMaxReportModules; ++i) {
        omDir slot;
        if (content.FindSubDir("sl" + std::to_string(i), slot) &&
            slot.GetBool(kReportSlotEnable, false)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

// The base owns the clone, and reportSettings_ points at that copy, so changes made through it
// (OpenReportFiles adding the text flag) affect only this run, never the caller's settings.
omReportObject::omReportObject(const omReportInfo& settings, omScheduleOwner* owner)
    : omScheduleObject(static_cast<omReportInfo*>(settings.Clone()), owner),
      reportSettings_(const_cast<omReportInfo*>(static_cast<const omReportInfo*>(&Settings()))) {
    SetChartFactory(&NewReportChart);
}

omReportObject::~omReportObject() {
    // The run leaves its tick source before its modules go.
    SetOwner(nullptr);
    Cancel();
    // The writer base destructor calls ClearModules again, but by then moduleCount_ is zero, so
    // nothing is freed twice.
    ClearModules();
}

CStatDataSrc* omReportObject::AddModuleFrom(const omDir& slot, CStatCollectorBase* collector) {
    // From this point on the collector belongs to the run, and every failure path below deletes
    // it.
    if (!collector) return nullptr;
    CStatDataSrc* source = CreateStatDataSource(*collector);
    if (!source) {
        delete collector;
        return nullptr;
    }
    // A sortColumn of -1 with direction 0 means unsorted; PrepareModule then shows no sort marker.
    ReportModule module{collector, collector->GetCollectFunction(), source, -1, 0};
    omDir cols;
    int count = 0;
    if (slot.FindSubDir(kStatColumnsKey, cols)) {
        // Reading stops at the first missing index. Entries that are not report columns are
        // skipped without using up a column number, so [column, other, column] becomes columns 0
        // and 1.
        for (int32_t i = 0; count < kMaxReportColumns; ++i) {
            omValBaseData* value = cols.LookupIndexedValue(i);
            if (!value) break;
            const auto* entry = dynamic_cast<const omDirReportColumnEntry*>(value);
            if (!entry) continue;
            const omDirReportColumnEntry::Fields& f = entry->Get();
            // A later marked column overrides an earlier one, and ascending wins when both bits
            // are set.
            if (f.flags & (kReportSortAscending | kReportSortDescending)) {
                module.sortColumn = count;
                module.sortDirection = (f.flags & kReportSortAscending)
                                           ? CStatDataSrc::kSortAscending
                                           : CStatDataSrc::kSortDescending;
            }
            // The chart word becomes the column parameter; the HTML writer reads its low byte as
            // the chart type and bits 8 to 11 as the entry count.
            source->SetPlainColumn(count, f.columnId, static_cast<int>(f.chartWord));
            ++count;
        }
    }
    source->SetColumnCount(count);
    if (!AddModule(module)) {
        source->Detach();
        delete source;
        delete collector;
        return nullptr;
    }
    return source;
}

namespace {

// The whole file `name` in `folder` (AT_FDCWD: a path), opened with `flags`
// added; nothing (errno telling why) when it cannot be read.
std::optional<std::string> ReadWhole(int folder, const std::string& name, int flags = 0) {
    const platform::Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (!file.Valid()) return std::nullopt;
    std::string bytes;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t n = ::read(file.Get(), chunk, sizeof chunk);
        // A read interrupted by a signal is retried. Any other error throws away what was read and
        // leaves errno for the caller's message.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

// Writes `bytes` as the file `name` in `folder`, whole or not at all: over
// the file there when `replace`, else only while no file has the name.
void PlaceWhole(int folder, const std::string& name, const std::string& bytes, bool replace) {
    ReplacingFile file;
    if (!file.OpenIn(folder, name) ||
        !file.Stream().Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) {
        return;
    }
    if (replace) {
        file.Commit();
    } else {
        // The name is given only while nothing holds it, so a file created in the meantime is left
        // alone. Failures are not reported, and the caller moves on to the next file.
        file.LinkAsNew(name);
    }
}

}  // namespace

std::string omReportObject::CopySupportFiles() const {
    // Only the program's own files: a file of the current folder may be
    // anyone's link to anything the run may read.
    const std::string programFolder =
        supportFolder_.empty() ? GetModuleDirectory() : supportFolder_;
    // A non-empty message here fails the HTML report: MakeReportFiles turns it into ENOENT.
    if (programFolder.empty()) return "the program's folder cannot be found";
    for (const char* name : kSupportFiles) {
        const std::string source = (fs::path(programFolder) / name).string();
        const std::optional<std::string> ours = ReadWhole(AT_FDCWD, source);
        if (!ours) {
            return "the program's file \"" + source +
                   "\" cannot be read: " + std::generic_category().message(errno);
        }
        struct stat there {};
        // AT_SYMLINK_NOFOLLOW makes a link at this name count as present, so it is neither
        // followed nor replaced. Any error other than ENOENT skips the file.
        if (::fstatat(folder_.Get(), name, &there, AT_SYMLINK_NOFOLLOW) != 0) {
            // A file that appears meanwhile is never replaced.
            if (errno == ENOENT) PlaceWhole(folder_.Get(), name, *ours, false);
            continue;
        }
        // Only a regular file that holds the start of ours (a copy a full
        // disk cut) is ours to complete.
        if (!S_ISREG(there.st_mode)) continue;
        const std::optional<std::string> theirs = ReadWhole(folder_.Get(), name, O_NOFOLLOW);
        // Example: a 1200-byte file that matches the first 1200 bytes of a 3000-byte original is
        // rewritten whole. A file of equal or greater length, or one that differs anywhere, is
        // kept.
        if (theirs && theirs->size() < ours->size() && ours->starts_with(*theirs)) {
            PlaceWhole(folder_.Get(), name, *ours, true);
        }
    }
    return {};
}

bool omReportObject::OpenReportFiles() {
    omScheduleSettings& schedule = reportSettings_->Schedule();
    // When no output format is set, text is forced and stored in the run's own settings, so later
    // writes see it too.
    if (!(schedule.flags & kReportOutputBits)) schedule.flags |= kReportText;
    const int error = MakeReportFiles((schedule.flags & kReportText) != 0,
                                      (schedule.flags & (kReportHtml | kReportXhtml)) != 0);
    if (error == 0) return true;
    SetOutputErrno(error);
    SetErrorText(kOpenFailedText);
    return false;
}

int omReportObject::MakeReportFiles(bool text, bool html) {
    const auto fail = [this](int error) {
        textFile_.reset();
        htmlFile_.reset();
        folder_.Reset();
        return error;
    };
    // Called with 0 only to release everything held; its return value is ignored.
    fail(0);  // nothing of an earlier making stays
    supportProblem_.clear();
    std::string base;
    if (!BuildOutputPath(base)) return fail(OutputErrno());
    // Holding the folder open means the temporary files and their final links stay in this folder
    // even if its path is renamed or replaced later.
    folder_.Reset(::open(OutputDirectory().c_str(), platform::kFolderFlags));
    if (!folder_.Valid()) return fail(errno);
    if (text) {
        textFile_ = std::make_unique<ReplacingFile>();
        if (!textFile_->OpenIn(folder_.Get(), BaseName() + kTextExtension)) {
            return fail(textFile_->LastErrno());
        }
    }
    if (html) {
        // The copy runs before the HTML file is made, and a failed copy also releases the text
        // file made above.
        supportProblem_ = CopySupportFiles();
        if (!supportProblem_.empty()) return fail(ENOENT);
        htmlFile_ = std::make_unique<ReplacingFile>();
        if (!htmlFile_->OpenIn(folder_.Get(), BaseName() + kHtmlExtension)) {
            return fail(htmlFile_->LastErrno());
        }
    }
    return 0;
}

bool omReportObject::FolderRemoved() const {
    struct stat folder {};
    // A held directory whose link count has dropped to zero has been removed; when no folder is
    // held, this reports not removed.
    return folder_.Valid() && ::fstat(folder_.Get(), &folder) == 0 && folder.st_nlink == 0;
}

int omReportObject::FirstFreeNumber() const {
    // Any fstatat error other than ENOENT, such as a permission error, counts as taken, so a name
    // is never claimed without being checked.
    const auto taken = [this](const std::string& name) {
        struct stat info {};
        return ::fstatat(folder_.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
               errno != ENOENT;
    };
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::string name = NumberedName(BaseName(), n);
        // A number is free when none of the kinds of file this run writes exists under it. With
        // only text held, an HTML file of number n does not block n.
        if (!(textFile_ && taken(name + kTextExtension)) &&
            !(htmlFile_ && taken(name + kHtmlExtension))) {
            return n;
        }
    }
    // Returning kMaxNameNumber + 1 means every number is taken; PlaceReport then skips its loop
    // and fails with EEXIST.
    return kMaxNameNumber + 1;
}

bool omReportObject::PlaceReport(int first, const std::string& text, const std::string& html) {
    struct Output {
        ReplacingFile* file;
        const std::string* content;
        const char* extension;
    };
    std::vector<Output> outputs;
    if (textFile_) outputs.push_back({textFile_.get(), &text, kTextExtension});
    if (htmlFile_) outputs.push_back({htmlFile_.get(), &html, kHtmlExtension});
    for (const Output& o : outputs) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(o.content->data());
        // Every content is written before any link is made, so no file takes a report name while
        // only partly written.
        if (!o.file->Stream().Write({bytes, o.content->size()})) {
            writeErrno_ = o.file->Stream().LastErrno();
            return false;
        }
    }
    // Another program may take a name between the look and the link: the
    // link fails then, and the report tries the next name.
    // Names are given in the folder the temporary files were made in,
    // whatever its path has come to name since.
    for (int n = first; n <= kMaxNameNumber; ++n) {
        const std::string name = NumberedName(BaseName(), n);
        std::vector<std::string> placed;
        int error = 0;
        for (const Output& o : outputs) {
            if (!o.file->LinkAsNew(name + o.extension)) {
                error = o.file->LastErrno();
                break;
            }
            placed.push_back(name + o.extension);
        }
        if (error == 0) return true;
        // The text report without its HTML page goes, to come back with it.
        for (const std::string& made : placed) ::unlinkat(folder_.Get(), made.c_str(), 0);
        // Only a name clash moves on to the next number. Any other link error ends the placing
        // with that error.
        if (error != EEXIST) {
            writeErrno_ = error;
            return false;
        }
    }
    writeErrno_ = EEXIST;
    return false;
}

bool omReportObject::WriteReport() {
    const omScheduleSettings& schedule = reportSettings_->Schedule();
    ReportFacts& facts = Facts();
    // Facts are refreshed from the settings on every write. The version and computer name are
    // filled only once and reused by later writes.
    facts.flags = schedule.flags;
    facts.title = reportSettings_->Title();
    facts.rowLimit = schedule.rowLimit;
    facts.start = StartTime();
    facts.end = EndTime();
    facts.outputDirectory = OutputDirectory();
    if (facts.versionText.empty()) facts.versionText = ReportVersionText();
    if (facts.computerName.empty()) facts.computerName = ReportComputerName();

    writeErrno_ = 0;
    // With no temporary file held (OpenReportFiles was never called or failed), the write fails
    // and writeErrno_ stays 0.
    bool ok = textFile_ || htmlFile_;
    // The folder went during the period, and the temporary files with it.
    if (ok && FolderRemoved()) {
        writeErrno_ = MakeReportFiles(textFile_ != nullptr, htmlFile_ != nullptr);
        ok = writeErrno_ == 0;
    }
    if (ok) {
        facts.outputFolder = folder_.Get();
        // The number is chosen before rendering so that chart images, named after facts.baseName,
        // match the report. PlaceReport may still move to a higher number if the name is taken in
        // the meantime.
        const int first = FirstFreeNumber();
        facts.baseName = NumberedName(BaseName(), first);
        const bool xhtml = (schedule.flags & kReportXhtml) != 0;
        std::ostringstream textOut;
        std::ostringstream htmlOut;
        if (htmlFile_) WriteHtmlHead(htmlOut, xhtml);
        WriteModules(textFile_ ? &textOut : nullptr, htmlFile_ ? &htmlOut : nullptr, xhtml);
        if (htmlFile_) WriteHtmlFooter(htmlOut);
        ok = PlaceReport(first, textOut.str(), htmlOut.str());
    }
    // Released on success and on failure alike. Setting outputFolder to -1 makes later chart saves
    // reach the folder by its path.
    textFile_.reset();
    htmlFile_.reset();
    folder_.Reset();
    facts.outputFolder = -1;
    return ok;
}
