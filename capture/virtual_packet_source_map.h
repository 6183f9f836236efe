#pragma once

#include <map>
#include <memory>

class CDeviceInfo;
class CPacketSourceBase;
class IF_LinkProtocolFinder;

// The virtual sources of one packet-list document: one per adapter
// description found in its files, made on first use.
//
// Descriptions are told apart by address, the way an archive hands out one
// object per stored description; each source keeps its own copy, and the map
// owns the sources. The caller keeps the descriptions it looks up alive as
// long as the map (a document's loaded descriptions live with the document).
class CVirtualPacketSourceMap {
  public:
    explicit CVirtualPacketSourceMap(IF_LinkProtocolFinder& finder) : finder_(finder) {}
    CVirtualPacketSourceMap(const CVirtualPacketSourceMap&) = delete;
    CVirtualPacketSourceMap& operator=(const CVirtualPacketSourceMap&) = delete;
    ~CVirtualPacketSourceMap();

    // The source of `description`, made through its CreateVirtualSource on
    // first use; null when the description makes none.
    CPacketSourceBase* GetOrCreateSource(const CDeviceInfo* description);

    size_t Size() const { return sources_.size(); }

  private:
    IF_LinkProtocolFinder& finder_;
    std::map<const CDeviceInfo*, std::unique_ptr<CPacketSourceBase>> sources_;
};
