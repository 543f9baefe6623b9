/*
 * Opens the file as an MFT dump, names the root after its path, runs the shared scan and rethrows
 * its error.
 */
#include "engine/mft/raw_mft_reader.h"

#include <stdexcept>

#include "base/name_codec.h"

void LoadRawMFTFile(TNTFS_FILES& store, const std::string& path) {
  store.OpenMFTDump(NameFromBytes(path));
  store.FRootName = NameFromBytes(path);
  store.SetPathDelimiter(u'/');
  store.ProcessMFTRecords();
  if (store.WasError) throw std::runtime_error(store.ErrorMEssage);
}
