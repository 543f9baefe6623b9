// Builds small stores by hand for tests: a root, folders and files with the sizes and
// flags a test needs, numbered the way a walk numbers them (root 5, others from 24).
#pragma once

#include <memory>
#include <string>

#include "engine/store/ntfs_files.h"

class TStoreBuilder {
 public:
  explicit TStoreBuilder(std::u16string rootName = u"/data", char16_t delimiter = u'/')
      : store(std::make_unique<TNTFS_FILES>(rootName, true)) {
    store->SetPathDelimiter(delimiter);
    root = Add(nullptr, rootName, true, 0, 0, ROOT_RECNO);
    store->MFTRoot = root;
  }

  PMFT_RECORD Folder(PMFT_RECORD parent, const std::u16string& name) {
    return Add(parent, name, true, 0, 0, FNext++);
  }
  PMFT_RECORD File(PMFT_RECORD parent, const std::u16string& name, uint64_t size,
                   uint64_t alloc = 0, TDateTime modified = 0) {
    PMFT_RECORD r = Add(parent, name, false, size, alloc, FNext++);
    r->ModifiedDate = modified;
    return r;
  }

  void Totals(bool csv = false, bool csvFiles = true, bool foldersOnly = false,
              bool ignoreFilter = false) {
    store->CalculateDirSizes(true, csv, csvFiles, foldersOnly, ignoreFilter);
  }

  std::unique_ptr<TNTFS_FILES> store;
  PMFT_RECORD root;

 private:
  PMFT_RECORD Add(PMFT_RECORD parent, const std::u16string& name, bool folder, uint64_t size,
                  uint64_t alloc, uint64_t recno) {
    PMFT_RECORD r = store->NewRecord();
    r->RecNo = recno;
    r->ParentMFTRec = parent;
    r->FileRecFlags = static_cast<uint16_t>(folder ? FRF_IN_USE | FRF_FOLDER : FRF_IN_USE);
    r->DOSAttrib = folder ? uint32_t{FILE_ATTRIBUTE_DIRECTORY} : 0u;
    r->FileSize = size;
    r->AllocSize = alloc;
    store->SetRecordName(r, name);
    store->AddToFileList(r);
    if (folder) store->AddToDirList(r);
    return r;
  }
  uint64_t FNext = FIRST_FREE_RECNO;
};
