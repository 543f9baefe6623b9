// Update-sequence fix-ups of a raw Master File Table record.
//
// The last two bytes of every 512-byte stride of a record on disk were swapped for the
// update sequence number; the real bytes wait in the update-sequence array. Records read
// one at a time come back fixed up with the array's count set to 0, so applying the
// fix-ups twice is harmless.
#pragma once

#include <cstddef>
#include <cstdint>

// Puts the real bytes back for the strides inside the record's bytes in use (the rest
// holds nothing a decoder reads; a record claiming more than it holds gets every
// stride). False when the array does not fit the record, which is then left alone.
bool ApplyRecordFixups(uint8_t* record, size_t recordSize);

// ApplyRecordFixups on a "FILE" record, then its array count set to 0 so that decoding
// leaves it alone: the reading thread does this while the record is still in its cache.
void PrepareRecordForDecoding(uint8_t* record, size_t recordSize);
