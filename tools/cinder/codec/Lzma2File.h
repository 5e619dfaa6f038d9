#pragma once

// LZMA2 files: one property byte (the dictionary-size code), then a raw LZMA2 stream that ends
// with its end marker. No magic, no size field, no checksum.

#include <cstdio>

namespace ZEL {

class CompressionCallback;

// Both work on files the caller opened in binary mode and closes afterwards.
bool Lzma2CompressFile(FILE* input, FILE* output, CompressionCallback* callback);
bool Lzma2DecompressFile(FILE* input, FILE* output, CompressionCallback* callback);

}  // namespace ZEL
