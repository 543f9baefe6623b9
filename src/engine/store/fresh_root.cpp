/*
 * Empties a store and gives it a new root folder record, number 5, listed as both file and folder
 * and set as MFTRoot.
 */
#include "engine/store/fresh_root.h"

PMFT_RECORD StartFromFreshRoot(TNTFS_FILES& store, const std::u16string& rootName) {
  store.InitializeDirList();
  store.UnreadableFolders.Clear();
  // InitializeDirList leaves the record-number indexes alone, so they are emptied here, lest old
  // numbers still point into the new lists.
  store.FFileListIndex.clear();
  store.FDirListIndex.clear();
  PMFT_RECORD root = store.NewRecord();
  root->RecNo = ROOT_RECNO;
  root->FileRecFlags = FRF_FOLDER;
  root->DOSAttrib = FILE_ATTRIBUTE_DIRECTORY;
  store.SetRecordName(root, rootName);
  store.AddToFileList(root);
  store.AddToDirList(root);
  store.MFTRoot = root;
  return root;
}
