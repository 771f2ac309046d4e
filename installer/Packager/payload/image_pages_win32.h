// Giving back the image pages of a resource once its bytes have been written out.
#pragma once
#include <cstddef>

// Tells the system that the whole pages inside [bytes, bytes + size) of the loaded image are
// no longer needed (MEM_RESET), so they stop counting towards the process's resident memory.
// The payload's 21 MB would otherwise stay resident until the process ends, although each
// file's bytes are read once. Only pages wholly inside the range are named; resource pages are
// never written, so a later read of them (which the launcher does not make) would load them
// again from the image file. Best effort: a system that refuses keeps the pages, nothing else.
void ReleaseImagePages(const void* bytes, std::size_t size);
