// Faulting memory in ahead of use, from a thread that has time to spare.
#pragma once

#include <cstddef>

// Makes the whole pages inside [first, first + bytes) present and writable without
// changing what they hold, so that the thread that fills them later does not stop for
// the kernel to supply and clear each page. Does nothing where the system cannot.
void PrefaultForWriting(void* first, size_t bytes);
