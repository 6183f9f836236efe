#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/values/block_stream.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"

class omTypeRegistry;
struct omTypeRecord;

// The 32-bit form of a one-octet tag as ReadTag yields it: class and
// constructed bits on top.
constexpr uint32_t omBerExpandTag(uint8_t octet) {
    return (uint32_t{octet} & 0xE0u) << 24 | (octet & 0x1Fu);
}

// Error codes of a stored-form run.
enum omBerError : int {
    kBerOk = 0,
    kBerEntryFailed = 1,      // an entry, a list element or a string's bytes failed
    kBerUnexpectedTag = 2,    // a tag other than the expected one
    kBerUnknownTag = 3,       // a tag the primitive reader does not know, or too long
    kBerBadLength = 4,        // a length that cannot be, or overruns its container
    kBerIntegerTooLong = 5,   // an INTEGER of more than 4 octets
    kBerShortContents = 6,    // contents shorter than their length
    kBerNoEndOfContents = 7,  // an indefinite constructed string without its end
    kBerUnknownFormat = 8,    // another format identifier, or an unregistered type
    kBerBadStructure = 9,     // counts, indexes, references or the root are wrong
};

// BER tags of the library's types (class and constructed bits in the octet).
enum omBerTag : uint8_t {
    kTagBoolean = 0x01,
    kTagInteger = 0x02,
    kTagOctetString = 0x04,
    kTagNull = 0x05,
    kTagObjectId = 0x06,
    kTagSequence = 0x30,
    kTagConstructedString = 0x24,
    kTagListDir = 0x61,
    kTagMapDir = 0x62,
};

// One encode or decode run of the stored form. The writer encodes back to
// front: a tree's root first (WriteRoot), then the header in front of it
// (WriteHeader). The reader goes front to back: ReadHeader, then ReadRoot.
//
// The reader treats its input as hostile: every length is checked against the
// TLV that contains it and against the bytes left, nesting is bounded, every
// object may be filled only once, and trees with reference cycles or absurd
// depth are refused. A failed read releases everything it made; the first
// error set is the one reported.
class omBerArchive {
  public:
    // Bound on nested TLVs and on the depth of the object graph a read makes.
    static constexpr int kMaxNesting = 100;
    // Stored bucket counts above this are refused (the program uses a few hundred).
    static constexpr int32_t kMaxStoredBuckets = 1 << 16;

    // `format` null means the default format identifier; `registry` null means
    // the process's registry.
    explicit omBerArchive(omBlockStream& stream, const omObjectIdentifier* format = nullptr,
                          const omTypeRegistry* registry = nullptr);
    ~omBerArchive();
    omBerArchive(const omBerArchive&) = delete;
    omBerArchive& operator=(const omBerArchive&) = delete;

    omBlockStream& Stream() { return stream_; }

    // Keeps the first error; marks the stream failed.
    void SetError(int code);
    int ErrorCode() const { return error_; }
    // Records `code` (the first error still wins) and returns it, for decoders
    // that end with the error.
    int Fail(int code) {
        SetError(code);
        return code;
    }
    // The archive's own error when one is set already, else records `code`.
    int FailWith(int code) { return error_ != kBerOk ? error_ : Fail(code); }
    const std::string& ErrorText() const { return errorText_; }
    bool Failed() const { return error_ != kBerOk || stream_.HasError(); }

    // --- Writing, each in front of what was written before; bytes written. ---
    size_t WriteLength(uint64_t length);
    size_t WriteTag(uint8_t tag);
    size_t WriteBytes(std::span<const uint8_t> bytes);
    size_t WriteInteger(int32_t value);  // the whole INTEGER TLV
    size_t WriteObjectRef(const omValBaseData* object);
    // The root reference, its length and the root identifier (BASIC_DIR when null).
    bool WriteRoot(const omValBaseData* root, const omObjectIdentifier* rootId = nullptr);
    // The format identifier, type table and object table; false when an object
    // has no type identifier or the stream failed.
    bool WriteHeader();

    // --- Reading primitives. ---
    // Class and constructed bits in the top three bits, the number below; false
    // (with an error) when there is none or it is too long.
    bool ReadTag(uint32_t& tag);
    // Reads a length into the current length: -1 for the indefinite form.
    bool ReadLength();
    int64_t CurrentLength() const { return currentLength_; }
    // Reads a tag and makes the value it names, filled from its contents; null
    // (with an error) otherwise. One reference for the caller.
    omValBaseData* ReadAnyPrimitive();
    // A reference: `out` receives the object with one reference, or null.
    bool ReadObjectRef(omValBaseData*& out);
    bool ReadHeader();
    // Reads the root reference into the handle (released on failure).
    bool ReadRoot(omDir& handle, const omObjectIdentifier* rootId = nullptr);

    // --- For decoders of values. ---
    // Reads `count` content bytes; false (no error set) when they are not there.
    bool ReadContents(uint8_t* out, size_t count);
    // Content bytes into a vector without trusting the count for allocation.
    bool ReadContents(std::vector<uint8_t>& out, size_t count);
    // Bytes the current TLV may still use: up to its container's end and the
    // end of the data; -1 when neither is known.
    int64_t Available() const;
    // Enters a constructed contents of the current length; error 4 when it
    // overruns its container or the data.
    bool EnterContents();
    void LeaveContents() { limits_.pop_back(); }
    // Whether the innermost contents have been read to their end.
    bool AtContentsEnd() const;
    // Bounded nesting of constructed decoders; error 9 past the bound.
    bool EnterNesting();
    void LeaveNesting() { --nesting_; }

    // Reads an INTEGER TLV; false (without an error of its own) otherwise.
    bool ReadIntegerTLV(int32_t& value);

  private:
    struct Slot {
        const omTypeRecord* type = nullptr;
        omValBaseData* object = nullptr;  // the table's own reference
        bool filled = false;
    };

    bool NextByte(uint8_t& byte);
    bool ReadIdentifier(omObjectIdentifier& id);
    bool ReadCount(int32_t& count);
    bool CheckObjectGraph();
    void ReleaseObjects(bool breakCycles);
    void RehashMaps();

    omBlockStream& stream_;
    omRef<omObjectIdentifier> format_;
    const omTypeRegistry* registry_;
    int error_ = kBerOk;
    std::string errorText_;  // always empty

    // Writer.
    int32_t nextIndex_ = 1;
    omDir objectMap_;                            // object pointer key -> "INT" object index
    std::vector<const omValBaseData*> written_;  // by object index - 1

    // Reader.
    int64_t currentLength_ = 0;
    std::vector<uint64_t> limits_;  // absolute ends of the enclosing contents
    int nesting_ = 0;
    std::vector<const omTypeRecord*> types_;            // by type index - 1
    std::vector<Slot> slots_;                           // by object index; slot 0 unused
    std::vector<uint32_t> decoding_;                    // object indexes being filled
    std::vector<std::pair<uint32_t, uint32_t>> edges_;  // container -> referenced object
};
