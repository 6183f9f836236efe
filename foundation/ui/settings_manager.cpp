#include "foundation/ui/settings_manager.h"

#include <algorithm>
#include <cstring>

#include "foundation/ui/help_context.h"
#include "foundation/ui/settings_file.h"
#include "foundation/ui/settings_page.h"
#include "foundation/values/data_connection.h"
#include "foundation/values/file_byte_stream.h"
#include "platform/file_error_text.h"

namespace {

// Flags the dialog passes to pages for Save Page and Load Page, and when a
// settings file is applied without the dialog.
constexpr int kPageFileFlags = omSettingsPage::kFlagAsk;
constexpr int kApplyFileFlags = 0;
// The titles of the choosers of the Save Page and Load Page buttons.
constexpr std::string_view kSavePageTitle = "Save Page";
constexpr std::string_view kLoadPageTitle = "Load Page";

bool IsEmptyDir(const omDir& dir) { return dir.IsNull() || dir->IsEmpty(); }

}  // namespace

omSettingsManager::omSettingsManager() = default;

omSettingsManager::~omSettingsManager() {
    if (initialised_) ClosePages(false, true);
}

bool omSettingsManager::RegisterPage(omSettingsPage& page, std::string_view key) {
    std::string name = key.empty() ? page.GetKey() : std::string(key);
    if (name.empty()) return false;
    registry_[std::move(name)] = &page;
    return true;
}

omSettingsPage* omSettingsManager::FindPageByKey(std::string_view key) const {
    const auto it = registry_.find(key);
    return it == registry_.end() ? nullptr : it->second;
}

void omSettingsManager::SetCallback(omSettingsAppliedFn callback, void* userValue) {
    callback_ = callback;
    userValue_ = userValue;
}

bool omSettingsManager::AddVisiblePage(std::string_view key, bool start) {
    omSettingsPage* page = FindPageByKey(key);
    if (!page) return false;
    if (std::find(visible_.begin(), visible_.end(), page) == visible_.end()) {
        visible_.push_back(page);
    }
    if (start) startPageKey_ = key;
    return true;
}

void omSettingsManager::ReleaseSettings() {
    workingTree_.Release();
    inputTree_.Release();
}

std::string omSettingsManager::KeyOf(const omSettingsPage& page) const {
    for (const auto& [key, registered] : registry_) {
        if (registered == &page) return key;
    }
    return {};
}

bool omSettingsManager::InitRun() {
    for (omSettingsPage* page : visible_) InsertPageInBar(*page);
    applied_ = false;
    if (expandedGroup_ >= 0 && expandedGroup_ < static_cast<int>(bar_.size())) {
        openGroup_ = expandedGroup_;
    }
    workingTree_ = std::move(inputTree_);
    inputTree_.Release();
    AttachPagesToTree();

    const omSettingsPage* first = nullptr;
    if (omSettingsPage* last = FindPageByKey(lastPageKey_); last && barPositions_.count(last)) {
        first = last;
    } else if (omSettingsPage* start = FindPageByKey(startPageKey_);
               start && barPositions_.count(start)) {
        first = start;
    } else if (!bar_.empty() && !bar_.front().pages.empty()) {
        first = bar_.front().pages.front();
    }
    initialised_ = true;
    if (!first) return true;
    const int32_t position = barPositions_.at(first);
    return ActivatePage(SettingsBarGroup(position), SettingsBarItem(position));
}

void omSettingsManager::AttachPagesToTree() {
    const bool fresh = workingTree_.IsNull();
    if (fresh) workingTree_.Reset();
    for (omSettingsPage* page : ShownPages()) {
        const std::string key = KeyOf(*page);
        omDir sub;
        if (!fresh && workingTree_.FindSubDir(key, sub)) {
            page->SetSettingsDir(sub);
            continue;
        }
        page->ResetSettings();
        workingTree_.InsertSubDir(key, page->SettingsDir());
    }
}

bool omSettingsManager::InsertPageInBar(omSettingsPage& page, int position) {
    const std::string groupName = page.GetGroupName();
    auto group = std::find_if(bar_.begin(), bar_.end(),
                              [&](const omSettingsBarGroup& g) { return g.name == groupName; });
    if (group == bar_.end()) group = bar_.insert(bar_.end(), omSettingsBarGroup{groupName, {}});
    auto& pages = group->pages;
    if (std::find(pages.begin(), pages.end(), &page) != pages.end()) return true;
    const auto at = position < 0 || position > static_cast<int>(pages.size())
                        ? pages.end()
                        : pages.begin() + position;
    pages.insert(at, &page);
    const int groupIndex = static_cast<int>(group - bar_.begin());
    for (size_t item = 0; item < pages.size(); ++item) {
        barPositions_[pages[item]] = SettingsBarPosition(groupIndex, static_cast<int>(item));
    }
    descriptions_[&page] = page.GetDescription();
    if (view_) view_->OnBarChanged();
    return true;
}

std::vector<omSettingsPage*> omSettingsManager::ShownPages() const {
    std::vector<omSettingsPage*> pages;
    for (const auto& group : bar_)
        pages.insert(pages.end(), group.pages.begin(), group.pages.end());
    return pages;
}

std::optional<int32_t> omSettingsManager::GetBarPosition(const omSettingsPage& page) const {
    const auto it = barPositions_.find(&page);
    if (it == barPositions_.end()) return std::nullopt;
    return it->second;
}

std::string omSettingsManager::GetDescription(const omSettingsPage& page) const {
    const auto it = descriptions_.find(&page);
    return it == descriptions_.end() ? std::string() : it->second;
}

bool omSettingsManager::ActivatePage(int group, int item) {
    if (group < 0 || group >= static_cast<int>(bar_.size())) return false;
    const auto& pages = bar_[group].pages;
    if (item < 0 || item >= static_cast<int>(pages.size())) return false;
    omSettingsPage* page = pages[item];
    if (page == currentPage_) return true;
    if (currentPage_) currentPage_->Deactivate();
    // What the page does to its controls while it is filled and activated
    // is no edit of the user's.
    filling_ = true;
    if (!page->CreatePageWindow(*this, true)) {
        filling_ = false;
        return false;
    }
    unvisited_.erase(page);
    currentPage_ = page;
    page->OnActivatePage();
    filling_ = false;
    openGroup_ = group;
    if (view_) view_->OnPageActivated(*page);
    return true;
}

bool omSettingsManager::ActivateNeighbour(int step) {
    if (!currentPage_) return false;
    const int32_t position = barPositions_.at(currentPage_);
    const int group = SettingsBarGroup(position);
    const int count = static_cast<int>(bar_[group].pages.size());
    const int item = ((SettingsBarItem(position) + step) % count + count) % count;
    return ActivatePage(group, item);
}

std::string omSettingsManager::GetCaption() const {
    return currentPage_ ? currentPage_->GetTitle() : std::string();
}

bool omSettingsManager::CanApply() const {
    return currentPage_ && !noApply_ && currentPage_->SupportsApply();
}

bool omSettingsManager::OffersApply() const {
    if (noApply_) return false;
    for (const omSettingsPage* page : ShownPages()) {
        if (page->SupportsApply()) return true;
    }
    return false;
}

bool omSettingsManager::HasChangesToApply() const {
    return CanApply() && modified_.count(currentPage_) != 0;
}

void omSettingsManager::SetPageModified(const omSettingsPage& page) {
    if (!filling_) modified_.insert(&page);
}

bool omSettingsManager::CanSaveLoad() const {
    return currentPage_ && currentPage_->SupportsSaveLoad();
}

void omSettingsManager::NotifyApplied(const std::string* key) {
    if (callback_) callback_(userValue_, key ? key->c_str() : nullptr);
}

bool omSettingsManager::Apply() {
    if (!CanApply() || !currentPage_->ApplyChanges()) return false;
    modified_.erase(currentPage_);
    applied_ = true;
    const std::string key = KeyOf(*currentPage_);
    NotifyApplied(&key);
    return true;
}

bool omSettingsManager::ClosePages(bool ok, bool force) {
    bool result = true;
    bool refused = false;
    const std::vector<omSettingsPage*> pages = ShownPages();
    for (omSettingsPage* page : pages) {
        if (!page->HasWindow() || IsUnvisited(*page) || page->Validate(ok)) continue;
        if (!force) {
            const int32_t position = barPositions_.at(page);
            ActivatePage(SettingsBarGroup(position), SettingsBarItem(position));
            return false;
        }
        result = false;
        refused = true;
    }

    if (currentPage_) {
        lastPageKey_ = KeyOf(*currentPage_);
        currentPage_->Deactivate();
        currentPage_ = nullptr;
    }
    startPageKey_.clear();
    if (openGroup_ >= 0) expandedGroup_ = openGroup_;
    bar_.clear();
    if (view_) view_->OnBarChanged();

    // A page that refused what it holds keeps every page from applying: a
    // set of settings is taken whole or not at all.
    const bool apply = ok && !refused;
    bool anyApplied = false;
    for (omSettingsPage* page : pages) {
        if (apply && page->HasWindow() && !IsUnvisited(*page) && page->ApplyChanges()) {
            anyApplied = true;
        }
        page->OnCloseManager();
        page->SettingsDir().Release();
        if (!page->DestroyPageWindow() && !force) result = false;
    }
    if (anyApplied) NotifyApplied(nullptr);
    ClearRun();
    return result;
}

void omSettingsManager::ClearRun() {
    barPositions_.clear();
    descriptions_.clear();
    modified_.clear();
    unvisited_.clear();
    visible_.clear();
    callback_ = nullptr;
    userValue_ = nullptr;
    noApply_ = false;
    initialised_ = false;
    openGroup_ = -1;
}

uint32_t omSettingsManager::CurrentPageHelpContext() const {
    if (!currentPage_) return 0;
    const int id =
        currentPage_->GetHelpId() ? currentPage_->GetHelpId() : currentPage_->GetTemplateId();
    return id ? kPageHelpBase + static_cast<uint32_t>(id) : 0;
}

bool omSettingsManager::EnsureHiddenWindow(omSettingsPage& page) {
    return page.HasWindow() || page.CreatePageWindow(*this, false);
}

void omSettingsManager::MakeAllPageWindows() {
    for (omSettingsPage* page : ShownPages()) {
        if (!page->HasWindow() && page->CreatePageWindow(*this, false)) unvisited_.insert(page);
    }
}

void omSettingsManager::ResetAllPages(int flags) {
    for (omSettingsPage* page : ShownPages()) {
        if (!EnsureHiddenWindow(*page)) continue;
        page->OnResetAll(flags);
        unvisited_.erase(page);
        modified_.insert(page);
    }
}

void omSettingsManager::SavePagesToDir(omDir& dir, int flags) {
    for (omSettingsPage* page : ShownPages()) {
        if (!EnsureHiddenWindow(*page)) continue;
        omDir written;
        written.Reset();
        page->SaveToDir(written, flags);
        if (!IsEmptyDir(written)) dir.InsertSubDir(KeyOf(*page), written);
    }
}

void omSettingsManager::LoadPagesFromDir(const omDir& dir, int flags) {
    for (omSettingsPage* page : ShownPages()) {
        omDir sub;
        if (!dir.FindSubDir(KeyOf(*page), sub)) continue;
        if (!EnsureHiddenWindow(*page)) continue;
        page->LoadFromDir(sub, flags);
        unvisited_.erase(page);
        modified_.insert(page);
    }
}

std::optional<std::filesystem::path> omSettingsManager::ChooseFile(bool open,
                                                                   std::string_view extraFilter,
                                                                   std::string_view title) {
    if (!view_) return std::nullopt;
    return view_->ChooseSettingsFile(open, extraFilter, title);
}

void omSettingsManager::Message(uint32_t id, const std::string& reason) {
    if (id && view_) view_->ShowMessageWithReason(id, reason);
}

bool omSettingsManager::WriteFileTold(const std::filesystem::path& path, const omDir& tree,
                                      const omObjectIdentifier& format) {
    int error = 0;
    const uint32_t message = SettingsWriteMessage(WriteSettingsFile(path, tree, format, &error));
    Message(message, platform::FileErrorText(path, error));
    return message == 0;
}

bool omSettingsManager::ReadFileTold(const std::filesystem::path& path, omDir& tree,
                                     const omObjectIdentifier& format) {
    std::string why;
    const uint32_t message = SettingsReadMessage(ReadSettingsFile(path, tree, format, &why));
    if (message) {
        Message(message, platform::FileErrorText(path, why));
    }
    return message == 0;
}

bool omSettingsManager::ExportPages(int flags, std::string_view title) {
    omDir set;
    set.Reset();
    const auto path = ChooseFile(false, {}, title);
    if (!path) return false;
    SavePagesToDir(set, flags);
    return WriteFileTold(*path, set, SettingsSetIdentifier());
}

bool omSettingsManager::ImportPages(int flags, std::string_view title) {
    const auto path = ChooseFile(true, {}, title);
    if (!path) return false;
    omDir set;
    if (!ReadFileTold(*path, set, SettingsSetIdentifier())) return false;
    LoadPagesFromDir(set, flags);
    return true;
}

bool omSettingsManager::SaveCurrentPage() {
    if (!currentPage_) return false;
    omDir written;
    written.Reset();
    currentPage_->SaveToDir(written, kPageFileFlags);
    if (IsEmptyDir(written)) return false;
    const auto path = ChooseFile(false, {}, kSavePageTitle);
    if (!path) return false;
    return WriteFileTold(*path, written, currentPage_->GetIdentifier());
}

bool omSettingsManager::LoadCurrentPage() {
    if (!currentPage_) return false;
    const std::string importFilter = currentPage_->GetImportFilter();
    const auto path = ChooseFile(true, importFilter, kLoadPageTitle);
    if (!path) return false;
    if (!importFilter.empty()) {
        FileByteStream file;
        if (!file.Open(*path, FileByteStream::Mode::Read)) {
            Message(kMsgSettingsOpenFailed, platform::FileErrorText(*path, file.LastErrno()));
            return false;
        }
        if (currentPage_->ImportFile(*path, file)) {
            modified_.insert(currentPage_);
            return true;
        }
    }
    omDir tree;
    if (!ReadFileTold(*path, tree, currentPage_->GetIdentifier())) return false;
    currentPage_->LoadFromDir(tree, kPageFileFlags);
    modified_.insert(currentPage_);
    return true;
}

bool omSettingsManager::ApplySettingsFile(const std::filesystem::path& path) {
    std::unique_ptr<omSettingsView> hidden;
    if (!initialised_) {
        if (hiddenViewMaker_) {
            hidden = hiddenViewMaker_(*this);
            if (!hidden || !initialised_) return false;
        } else if (!InitRun()) {
            ClosePages(false, true);
            return false;
        }
    }
    omDir set;
    if (ReadSettingsFile(path, set, SettingsSetIdentifier()) != kDataOk) {
        ClosePages(false, true);
        return false;
    }
    LoadPagesFromDir(set, kApplyFileFlags);
    return ClosePages(true, true);
}
