/*
 * Describes each sink type by a name string id, a factory and whether it needs a filter bit, and
 * builds sinks from these types. CreateSinkWithSettings calls the type's CreateSink, which takes
 * any needed bit before it runs the factory. It then hands the settings to the sink and sizes the
 * buffer from SinkBufferMegabytes. A sink that fails at any step is deleted, and its bit is given
 * back. FindSinkType compares the loaded name text, not the ids.
 */
#include "capture/packet_sink_type.h"

#include <new>

#include "addressdb/filter_bit_registry.h"
#include "capture/file_buffered_sink.h"
#include "capture/ring_buffered_sink.h"
#include "resources/string_table.h"

namespace {

CPacketSink* MakeRingBufferedSink() { return new (std::nothrow) CRingBufferedSink; }
CPacketSink* MakeFileBufferedSink() { return new (std::nothrow) CFileBufferedSink; }

void Tell(uint32_t* message, uint32_t id) {
    if (message) *message = id;
}

}  // namespace

std::string_view CPacketSinkType::Name() const { return LoadResString(nameId_); }

CPacketSink* CPacketSinkType::CreateSink(const PacketSinkEngines& engines,
                                         uint32_t* message) const {
    uint32_t bit = 0;
    if (needsFilterBit_) {
        bit = engines.registry ? engines.registry->AllocateSinkBit() : 0;
        // A missing registry is treated like a registry with no bit left, because 0 is the failure
        // signal in both cases.
        if (bit == 0) {
            Tell(message, kMsgNoFilterBitLeft);
            return nullptr;
        }
    }
    CPacketSink* sink = factory_ ? factory_() : nullptr;
    if (!sink) {
        // A nonzero bit can only come from a registry that was present, so the registry is
        // non-null here.
        if (bit != 0) engines.registry->FreeBit(bit);
        return nullptr;
    }
    sink->SetEngines(engines);
    sink->SetFilterBit(bit);
    return sink;
}

CPacketSinkTypeList::CPacketSinkTypeList() {
    types_.emplace_back(kSinkTypeRingBufferName, &MakeRingBufferedSink, true);
}

const CPacketSinkType* CPacketSinkTypeList::FindSinkType(uint32_t nameId) const {
    // Two ids whose strings have the same text find the same type.
    const std::string_view name = LoadResString(nameId);
    for (const CPacketSinkType& type : types_) {
        if (type.Name() == name) return &type;
    }
    return nullptr;
}

const CPacketSinkType& MemoryBufferSinkType() {
    static const CPacketSinkType type(kSinkTypeMemoryBufferName, &MakeFileBufferedSink, false);
    return type;
}

int32_t SinkBufferMegabytes(const omDir& settings) {
    omDir sources;
    if (!settings || !settings.FindSubDir(kSinkSourcesKey, sources)) {
        return kDefaultSinkBufferMegabytes;
    }
    const int32_t megabytes = sources.GetInt(kSinkBufferSizeKey, kDefaultSinkBufferMegabytes);
    return megabytes > 0 ? megabytes : kDefaultSinkBufferMegabytes;
}

CPacketSink* CreateSinkWithSettings(const CPacketSinkType& type, const omDir& settings,
                                    const PacketSinkEngines& engines, uint32_t* message) {
    // Cleared first: a factory that returns null leaves the message at 0.
    Tell(message, 0);
    CPacketSink* sink = type.CreateSink(engines, message);
    if (!sink) return nullptr;
    sink->SetSettings(settings);
    // The shift is done in 64 bits. For example, 4 MB gives 4194304 bytes, and 4096 MB gives 2^32,
    // one above UINT32_MAX, so that size is refused rather than wrapped to 0.
    const int64_t bytes = int64_t{SinkBufferMegabytes(settings)} << 20;
    if (bytes > UINT32_MAX || !sink->CreateBuffer(static_cast<uint32_t>(bytes))) {
        Tell(message, kMsgBufferNotCreated);
        delete sink;
        return nullptr;
    }
    return sink;
}
