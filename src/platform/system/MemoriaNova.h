#pragma once

#include <cstddef>

// Fresh memory about to be written whole (the buffer at `inicio`, `bytes`
// long): its pages are made at once, in one system call instead of a page
// fault each, and the whole 2 MiB pages inside it are asked for as huge pages
// where the system offers them only on request (Linux transparent huge pages
// in "madvise" mode). On a virtual machine each page fault costs some 12 µs,
// and the first copy of 100,000 names into new memory took thousands. Buffers
// under 256 KiB, and systems without these requests, are left as they are;
// nothing else changes.
void prepararMemoriaNova(void *inicio, std::size_t bytes);
