#include "stats/reports/report_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "foundation/values/file_byte_stream.h"
#include "foundation/values/path_utils.h"
#include "foundation/values/replacing_file.h"
#include "platform/atomic_file.h"
#include "stats/reports/report_chart.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

#ifndef VEXA_VERSION_MAJOR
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
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::vector<omDir> ReportContentSlots(const omDir& content) {
    std::vector<omDir> slots;
    if (content.IsNull()) return slots;
    slots.push_back(content);
    for (int i = 1; i < kMaxReportModules; ++i) {
        omDir slot;
        if (content.FindSubDir("sl" + std::to_string(i), slot) &&
            slot.GetBool(kReportSlotEnable, false)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

omReportObject::omReportObject(const omReportInfo& settings, omScheduleOwner* owner)
    : omScheduleObject(static_cast<omReportInfo*>(settings.Clone()), owner),
      reportSettings_(const_cast<omReportInfo*>(static_cast<const omReportInfo*>(&Settings()))) {
    SetChartFactory(&NewReportChart);
}

omReportObject::~omReportObject() {
    // The run leaves its tick source before its modules go.
    SetOwner(nullptr);
    Cancel();
    ClearModules();
}

CStatDataSrc* omReportObject::AddModuleFrom(const omDir& slot, CStatCollectorBase* collector) {
    if (!collector) return nullptr;
    CStatDataSrc* source = CreateStatDataSource(*collector);
    if (!source) {
        delete collector;
        return nullptr;
    }
    ReportModule module{collector, collector->GetCollectFunction(), source, -1, 0};
    omDir cols;
    int count = 0;
    if (slot.FindSubDir(kStatColumnsKey, cols)) {
        for (int32_t i = 0; count < kMaxReportColumns; ++i) {
            omValBaseData* value = cols.LookupIndexedValue(i);
            if (!value) break;
            const auto* entry = dynamic_cast<const omDirReportColumnEntry*>(value);
            if (!entry) continue;
            const omDirReportColumnEntry::Fields& f = entry->Get();
            if (f.flags & (kReportSortAscending | kReportSortDescending)) {
                module.sortColumn = count;
                module.sortDirection = (f.flags & kReportSortAscending)
                                           ? CStatDataSrc::kSortAscending
                                           : CStatDataSrc::kSortDescending;
            }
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

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

}  // namespace

void omReportObject::CopySupportFiles() const {
    const std::string programFolder =
        supportFolder_.empty() ? GetModuleDirectory() : supportFolder_;
    for (const char* name : kSupportFiles) {
        std::error_code ec;
        fs::path source = fs::current_path(ec) / name;
        if (ec || !fs::is_regular_file(source, ec)) source = fs::path(programFolder) / name;
        const std::optional<std::string> ours = ReadWhole(source);
        if (!ours) continue;
        const fs::path target = fs::path(OutputDirectory()) / name;
        if (!fs::exists(fs::symlink_status(target, ec))) {
            // A file that appears meanwhile is never replaced.
            platform::WriteNewFileAtomically(target, *ours);
            continue;
        }
        // Only a regular file that holds the start of ours (a copy a full
        // disk cut) is ours to complete.
        if (!fs::is_regular_file(fs::symlink_status(target, ec))) continue;
        const std::optional<std::string> theirs = ReadWhole(target);
        if (theirs && theirs->size() < ours->size() && ours->starts_with(*theirs)) {
            platform::WriteFileAtomically(target, *ours);
        }
    }
}

bool omReportObject::OpenReportFiles() {
    omScheduleSettings& schedule = reportSettings_->Schedule();
    if (!(schedule.flags & kReportOutputBits)) schedule.flags |= kReportText;
    textFile_.reset();
    htmlFile_.reset();
    const auto fail = [this](int error) {
        textFile_.reset();
        htmlFile_.reset();
        SetOutputErrno(error);
        SetErrorText(kOpenFailedText);
        return false;
    };
    if (!BuildOutputPath(basePath_)) return fail(OutputErrno());
    if (schedule.flags & kReportText) {
        textFile_ = std::make_unique<ReplacingFile>();
        if (!textFile_->Open(basePath_ + kTextExtension)) return fail(textFile_->LastErrno());
    }
    if (schedule.flags & (kReportHtml | kReportXhtml)) {
        CopySupportFiles();
        htmlFile_ = std::make_unique<ReplacingFile>();
        if (!htmlFile_->Open(basePath_ + kHtmlExtension)) return fail(htmlFile_->LastErrno());
    }
    return true;
}

bool omReportObject::ReopenReportFiles() {
    const bool text = textFile_ != nullptr;
    const bool html = htmlFile_ != nullptr;
    textFile_.reset();
    htmlFile_.reset();
    if (!BuildOutputPath(basePath_)) {
        writeErrno_ = OutputErrno();
        return false;
    }
    if (text) {
        textFile_ = std::make_unique<ReplacingFile>();
        if (!textFile_->Open(basePath_ + kTextExtension)) {
            writeErrno_ = textFile_->LastErrno();
            return false;
        }
    }
    if (html) {
        CopySupportFiles();
        htmlFile_ = std::make_unique<ReplacingFile>();
        if (!htmlFile_->Open(basePath_ + kHtmlExtension)) {
            writeErrno_ = htmlFile_->LastErrno();
            return false;
        }
    }
    return true;
}

int omReportObject::FirstFreeNumber() const {
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::string path = NumberedName(basePath_, n);
        const auto taken = [&path](const char* extension) {
            struct stat info {};
            return ::lstat((path + extension).c_str(), &info) == 0 || errno != ENOENT;
        };
        if (!(textFile_ && taken(kTextExtension)) && !(htmlFile_ && taken(kHtmlExtension))) {
            return n;
        }
    }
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
        if (!o.file->Stream().Write({bytes, o.content->size()})) {
            writeErrno_ = o.file->Stream().LastErrno();
            return false;
        }
    }
    // Another program may take a name between the look and the link: the
    // link fails then, and the report tries the next name.
    for (int n = first; n <= kMaxNameNumber; ++n) {
        const std::string path = NumberedName(basePath_, n);
        std::vector<std::string> placed;
        int error = 0;
        for (const Output& o : outputs) {
            if (!o.file->LinkAsNew(path + o.extension)) {
                error = o.file->LastErrno();
                break;
            }
            placed.push_back(path + o.extension);
        }
        if (error == 0) return true;
        // The text report without its HTML page goes, to come back with it.
        for (const std::string& name : placed) ::unlink(name.c_str());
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
    facts.flags = schedule.flags;
    facts.title = reportSettings_->Title();
    facts.rowLimit = schedule.rowLimit;
    facts.start = StartTime();
    facts.end = EndTime();
    facts.outputDirectory = OutputDirectory();
    if (facts.versionText.empty()) facts.versionText = ReportVersionText();
    if (facts.computerName.empty()) facts.computerName = ReportComputerName();

    writeErrno_ = 0;
    bool ok = textFile_ || htmlFile_;
    std::error_code ec;
    // The folder went during the period, and the temporary files with it.
    if (ok && !fs::is_directory(OutputDirectory(), ec)) ok = ReopenReportFiles();
    if (ok) {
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
    textFile_.reset();
    htmlFile_.reset();
    return ok;
}
