// A deflate coder (RFC 1951) made for filtered picture rows: every byte is a literal,
// except runs of one repeated byte, which become copies from one byte back; each block
// of input gets a Huffman code made for its own bytes. It does not search for repeats
// further back: on shaded pictures such a search finds little and takes most of a
// general compressor's time, so this coder is several times faster than zlib's fastest
// level for a file of about the same size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Appends `data` to `out` as deflate blocks. Unless `last`, what is appended ends with an
// empty stored block on a byte boundary (as a sync flush does), so that the blocks of
// the next piece can follow; with `last` the final block ends the stream. Nothing refers
// to bytes before `data`, so pieces can be coded independently and joined.
void DeflateWithRuns(std::span<const uint8_t> data, bool last, std::vector<uint8_t>& out);
