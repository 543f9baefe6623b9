// A parsed filter expression: an AND of OR groups of alternatives.
//
// A record passes when every group has an alternative that matches; an empty expression
// passes every record. The expression owns its compiled regular expressions; FreeFilters
// releases them. A parsed expression is read-only while it is matched, so one expression
// may be matched from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "query/filter_regex.h"

// What a comparison alternative compares (`sizeoptype`).
enum : int32_t {
  SOT_NONE = 0,
  SOT_SIZE = 1,      // folder: SubFoldersTotSize, file: FileSize
  SOT_ALLOC = 2,     // folder: SubFoldersTotSizeAlloc, file: AllocSize
  SOT_DATE = 3,      // local calendar day of ModifiedDate
  SOT_NAMELEN = 4,   // name length in code units
  SOT_PATHLEN = 5,   // full path length, without a folder's trailing delimiter
  SOT_DUPCOUNT = 6,  // dupcount of the duplicate group, 0 without one
  SOT_DUPSIZE = 7,   // dupcount x SubFoldersTotSize
  SOT_DATETIME = 8,  // ModifiedDate as local date-time
};

// Comparison operators (`sizeop`).
enum : int32_t { SO_NONE = 0, SO_EQ = 1, SO_GT = 2, SO_GE = 3, SO_LT = 4, SO_LE = 5 };

struct TFilterItem {
  std::u16string filtertext;  // folded text of a text alternative; empty for comparisons
  int32_t filtertextlength = 0;
  bool wildcards = false;          // contains * or ?
  bool fileextension = false;      // *.ext
  bool FilterNoExtension = false;  // exactly *.
  bool backslash = false;          // contains a path delimiter (\ or /)
  bool NOTFlag = false;            // prefixed with !
  int32_t sizeoptype = SOT_NONE;
  int32_t sizeop = SO_NONE;
  uint64_t sizebytes = 0;  // bytes, characters or a count
  int32_t sodate = 0;      // day number
  TDateTime sotime = 0;    // local date-time, or a time of day below 1
  bool foldersonly = false;
  bool filesonly = false;
  bool dupsonly = false;
  std::unique_ptr<TRegExpr> regex;
};

using TFilters_OR = std::vector<TFilterItem>;
using TFilters_AND = std::vector<TFilters_OR>;
