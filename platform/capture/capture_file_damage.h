#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Where a pcap or pcapng file went wrong, in words a user can check with a hex
// viewer: the frame or block, its byte offset and what its header claims.
// `file` holds the whole file; `stoppedAt` is the byte at which the reader
// stopped (the start of the record or block it could not read), `readerText`
// the reader's own complaint, quoted only when the structure of the file shows
// nothing wrong from there on (a block whose body the reader refused).
std::string DescribeCaptureDamage(std::span<const uint8_t> file, uint64_t stoppedAt,
                                  std::string_view readerText);

}  // namespace platform
