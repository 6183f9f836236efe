#pragma once

#include <wx/docview.h>

#include <memory>
#include <vector>

class CPacketSource;

// The Packet Sources window's document: it only knows the capture manager's
// packet sources, which live from start-up to exit.
class CPacketSourceDoc : public wxDocument {
  public:
    using SourceArray = std::vector<std::unique_ptr<CPacketSource>>;

    CPacketSourceDoc() = default;

    // The framework's new-document step, then the capture manager's sources
    // (none when the application provides no capture context).
    bool OnNewDocument() override;

    const SourceArray* GetSources() const { return sources_; }
    void SetSources(const SourceArray* sources) { sources_ = sources; }
    size_t SourceCount() const { return sources_ ? sources_->size() : 0; }
    CPacketSource* Source(size_t index) const;

  private:
    const SourceArray* sources_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CPacketSourceDoc);
};
