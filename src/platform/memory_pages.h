// Memory for the millions of records of a result store: whole pages, large ones where
// the system has them, faulted in ahead of use by a thread with time to spare.
#pragma once

#include <cstddef>

// A block of at least `bytes`, aligned to large pages (2 MiB). With `largePages` it is
// made of them where the system allows: millions of small records then cost few page
// faults and address translations, but each page is resident as a whole once touched,
// so this pays where memory is faulted in ahead of use anyway. Untouched until used.
// Released with FreePageBlock; nil when out of memory.
void* AllocatePageBlock(size_t bytes, bool largePages);
void FreePageBlock(void* block);

// Makes the whole pages inside [first, first + bytes) present and writable without
// changing what they hold, so that the thread that fills them later does not stop for
// the kernel to supply and clear each page. Does nothing where the system cannot.
void PrefaultForWriting(void* first, size_t bytes);
