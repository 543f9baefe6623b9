// An entry of a store that reads a Master File Table: the common record plus what only
// decoding and merging the table need.
//
// A file's base record and its extension records, its cluster runs and its attribute
// list matter while the table is read and merged; views, exports, the tree and the
// treemap never look at them. Walks, CSV imports and device listings therefore hold
// plain TMFT_RECORDs, and only stores made for an MFT read allocate TMftEntry records
// (the store decides when it is constructed). Code that starts from a PMFT_RECORD reaches
// this state through TNTFS_FILES::MftState, which refuses stores that hold none.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/store/mft_record.h"

struct TDATA_RUN {
  uint64_t RunLength;  // clusters
  int64_t Offset;      // absolute start for the first run, signed change afterwards
  bool IsOffset;       // false only for the first run
};

struct TATTRIB_RECORD {
  uint32_t AttribType;
  uint64_t FileRef;  // low 48 bits: record number of the record holding the attribute
};

// The decoded cluster runs and attribute-list entries. Only the record being decoded and
// the volume's own files read through their runs ever have them, so such an entry
// carries one pointer instead of two arrays.
struct TRecordArrays {
  std::vector<TDATA_RUN> DataRuns;
  std::vector<TATTRIB_RECORD> AttribList;
};

// What a stored entry keeps while the table is merged.
struct TMftEntry : TMFT_RECORD {
  uint64_t ParentRec;    // parent's file reference from the name, 0 = none known
  uint64_t BaseFileRec;  // base file reference of an extension record, 0 for a base record
  uint32_t TotDataRunClusters;
  uint16_t FileFlags;
  bool IndexMe;  // its data lives in other records: merged through FIndexFileList
};
// The common part's tail padding cannot hold the state (the base is a plain struct), so
// the state starts right after it.
static_assert(sizeof(TMftEntry) == 112, "MFT entries are allocated by the million: keep them small");

// The record being decoded, and the volume's own files read through their runs ($MFT,
// $UpCase): an entry with its decoded runs and attribute list. Stored entries never
// keep these (an entry is copied into the store without them), so they are no part of
// the entries allocated by the million.
struct TMftDecodeEntry : TMftEntry {
  TRecordArrays* Arrays;  // DataRuns and AttribList; nil when both are empty
  int32_t NumDataRuns;
  int32_t NumAttrib;
};

inline std::vector<TDATA_RUN>* DataRunsOf(const TMftDecodeEntry& r) {
  return r.Arrays ? &r.Arrays->DataRuns : nullptr;
}
inline std::vector<TATTRIB_RECORD>* AttribListOf(const TMftDecodeEntry& r) {
  return r.Arrays ? &r.Arrays->AttribList : nullptr;
}
