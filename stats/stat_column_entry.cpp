#include "stats/stat_column_entry.h"

#include <array>

#include "foundation/values/ber_archive.h"
#include "foundation/values/big_endian.h"

namespace {

constexpr uint32_t kStatColumnArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 26};
constexpr uint32_t kReportColumnArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 30};

constexpr int64_t kStatColumnBytes = 28;
constexpr int64_t kReportColumnBytes = 12;
constexpr int64_t kReportColumnBytesWithoutChart = 8;

template <size_t N>
size_t EncodeWords(omBerArchive& archive, uint8_t tag, const std::array<uint32_t, N>& words) {
    uint8_t content[N * 4];
    for (size_t i = 0; i < N; ++i) omStoreBigEndian32(content + 4 * i, words[i]);
    return archive.WriteBytes(content) + archive.WriteLength(N * 4) + archive.WriteTag(tag);
}

int DecodeTagged(omBerArchive& archive, uint8_t tag, omValBaseData& value) {
    uint32_t read;
    if (!archive.ReadTag(read)) return archive.FailWith(kBerUnexpectedTag);
    if (read != omBerExpandTag(tag)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return value.DecodePrimitive(archive);
}

// Reads `count` 32-bit words of the contents.
template <size_t N>
bool ReadWords(omBerArchive& archive, std::array<uint32_t, N>& words, size_t count) {
    uint8_t content[N * 4];
    if (!archive.ReadContents(content, count * 4)) return false;
    for (size_t i = 0; i < count; ++i) words[i] = omLoadBigEndian32(content + 4 * i);
    return true;
}

}  // namespace

omTypeRecord omDirStatColumnEntry::typeRecord{"STAT_COL", kStatColumnArcs,
                                              &omDirStatColumnEntry::CreateInstance};
omTypeRecord omDirReportColumnEntry::typeRecord{"REP_COL", kReportColumnArcs,
                                                &omDirReportColumnEntry::CreateInstance};

omValBaseData* omDirStatColumnEntry::CreateInstance() { return new omDirStatColumnEntry(); }

size_t omDirStatColumnEntry::Encode(omBerArchive& archive) const {
    const Fields& f = fields_;
    return EncodeWords<7>(archive, kTagStatColumnEntry,
                          {static_cast<uint32_t>(f.columnId), static_cast<uint32_t>(f.displayType),
                           static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.barMinimum),
                           static_cast<uint32_t>(f.barMaximum), f.colour, f.flags});
}

int omDirStatColumnEntry::Decode(omBerArchive& archive) {
    return DecodeTagged(archive, kTagStatColumnEntry, *this);
}

int omDirStatColumnEntry::DecodePrimitive(omBerArchive& archive) {
    if (archive.CurrentLength() != kStatColumnBytes) return archive.Fail(kBerBadStructure);
    std::array<uint32_t, 7> w{};
    if (!ReadWords(archive, w, w.size())) return archive.Fail(kBerShortContents);
    fields_ = {static_cast<int32_t>(w[0]),
               static_cast<int32_t>(w[1]),
               static_cast<int32_t>(w[2]),
               static_cast<int32_t>(w[3]),
               static_cast<int32_t>(w[4]),
               w[5],
               w[6]};
    return kBerOk;
}

int omDirStatColumnEntry::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}

omValBaseData* omDirReportColumnEntry::CreateInstance() { return new omDirReportColumnEntry(); }

size_t omDirReportColumnEntry::Encode(omBerArchive& archive) const {
    return EncodeWords<3>(
        archive, kTagReportColumnEntry,
        {static_cast<uint32_t>(fields_.columnId), fields_.flags, fields_.chartWord});
}

int omDirReportColumnEntry::Decode(omBerArchive& archive) {
    return DecodeTagged(archive, kTagReportColumnEntry, *this);
}

int omDirReportColumnEntry::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    if (length != kReportColumnBytes && length != kReportColumnBytesWithoutChart) {
        return archive.Fail(kBerBadStructure);
    }
    std::array<uint32_t, 3> w{};
    if (!ReadWords(archive, w, static_cast<size_t>(length / 4))) {
        return archive.Fail(kBerShortContents);
    }
    fields_ = {static_cast<int32_t>(w[0]), w[1], w[2]};
    return kBerOk;
}

int omDirReportColumnEntry::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}
