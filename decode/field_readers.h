#pragma once

#include <cstdint>

#include "decode/bounded_reader.h"

// Integer fields of any width and byte order, read at a reader's position
// without moving it. A width the reader does not support, or bytes that are not
// all there, yield 0.

// Widths 1 to 4.
uint32_t ReadUnsignedBE(const BoundedReader& at, unsigned width);
int32_t ReadSignedBE(const BoundedReader& at, unsigned width);
uint32_t ReadUnsignedLE(const BoundedReader& at, unsigned width);
int32_t ReadSignedLE(const BoundedReader& at, unsigned width);

// Widths 1 to 8.
uint64_t ReadUnsigned64BE(const BoundedReader& at, unsigned width);
uint64_t ReadUnsigned64LE(const BoundedReader& at, unsigned width);
int64_t ReadSigned64BE(const BoundedReader& at, unsigned width);
int64_t ReadSigned64LE(const BoundedReader& at, unsigned width);
