#include "stats/reports/report_object.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "foundation/values/file_byte_stream.h"
#include "foundation/values/path_utils.h"
#include "foundation/values/replacing_file.h"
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
    textFile_.reset();
    htmlFile_.reset();
    RemoveUnfilledFiles();
}

void omReportObject::RemoveUnfilledFiles() {
    for (const std::string& path : unfilled_) {
        // Only while it is still the empty file the run made.
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(path, ec)) && fs::file_size(path, ec) == 0 &&
            !ec) {
            fs::remove(path, ec);
        }
    }
    unfilled_.clear();
}

bool omReportObject::Commit(ReplacingFile& file, const std::string& content) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    if (!file.Stream().Write({bytes, content.size()})) {
        writeErrno_ = file.Stream().LastErrno();
        file.Abandon();
        return false;
    }
    if (!file.Commit()) {
        writeErrno_ = file.LastErrno();
        return false;
    }
    std::erase(unfilled_, file.Target().string());
    return true;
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

void omReportObject::CopySupportFiles() const {
    const std::string programFolder =
        supportFolder_.empty() ? GetModuleDirectory() : supportFolder_;
    for (const char* name : kSupportFiles) {
        std::error_code ec;
        const fs::path target = fs::path(OutputDirectory()) / name;
        if (fs::exists(target, ec)) continue;
        fs::path source = fs::current_path(ec) / name;
        if (ec || !fs::is_regular_file(source, ec)) source = fs::path(programFolder) / name;
        if (!fs::is_regular_file(source, ec)) continue;
        // skip_existing: a file that appeared meanwhile is never replaced.
        fs::copy_file(source, target, fs::copy_options::skip_existing, ec);
    }
}

bool omReportObject::OpenReportFiles() {
    omScheduleSettings& schedule = reportSettings_->Schedule();
    if (!(schedule.flags & kReportOutputBits)) schedule.flags |= kReportText;
    textFile_.reset();
    htmlFile_.reset();
    RemoveUnfilledFiles();
    std::vector<std::string_view> extensions;
    if (schedule.flags & kReportText) extensions.push_back(kTextExtension);
    if (schedule.flags & (kReportHtml | kReportXhtml)) extensions.push_back(kHtmlExtension);
    std::vector<std::unique_ptr<FileByteStream>> created;
    std::string path;
    if (!CreateOutputFiles(kStartFormat, extensions, created, path)) {
        SetErrorText(kOpenFailedText);
        return false;
    }
    created.clear();
    for (const std::string_view extension : extensions) {
        unfilled_.push_back(path + std::string(extension));
    }
    if (schedule.flags & kReportText) {
        textFile_ = std::make_unique<ReplacingFile>();
        if (!textFile_->Open(path + kTextExtension)) textFile_.reset();
    }
    if (schedule.flags & (kReportHtml | kReportXhtml)) {
        CopySupportFiles();
        htmlFile_ = std::make_unique<ReplacingFile>();
        if (!htmlFile_->Open(path + kHtmlExtension)) htmlFile_.reset();
    }
    if (!textFile_ && !htmlFile_) {
        RemoveUnfilledFiles();
        SetErrorText(kOpenFailedText);
        return false;
    }
    return true;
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
    facts.baseName = BaseName();
    if (facts.versionText.empty()) facts.versionText = ReportVersionText();
    if (facts.computerName.empty()) facts.computerName = ReportComputerName();

    const bool text = (schedule.flags & kReportText) && textFile_;
    const bool html = (schedule.flags & (kReportHtml | kReportXhtml)) && htmlFile_;
    const bool xhtml = (schedule.flags & kReportXhtml) != 0;
    std::ostringstream textOut;
    std::ostringstream htmlOut;
    if (html) WriteHtmlHead(htmlOut, xhtml);
    WriteModules(text ? &textOut : nullptr, html ? &htmlOut : nullptr, xhtml);
    bool ok = true;
    writeErrno_ = 0;
    if (text) ok = Commit(*textFile_, textOut.str()) && ok;
    if (html) {
        WriteHtmlFooter(htmlOut);
        ok = Commit(*htmlFile_, htmlOut.str()) && ok;
    }
    textFile_.reset();
    htmlFile_.reset();
    RemoveUnfilledFiles();
    return ok;
}
