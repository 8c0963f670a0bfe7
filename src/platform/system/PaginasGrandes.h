#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside the buffer at `inicio`
// (`bytes` long) with huge pages, where it offers them only on request (Linux
// transparent huge pages in "madvise" mode). A large buffer written for the
// first time then costs a page fault every 2 MiB instead of every 4 KiB: on a
// virtual machine each fault costs some 12 µs, and the first copy of 100,000
// names into new memory took thousands. A buffer holding no whole 2 MiB page,
// and systems that do not offer them, are left as they are; nothing else
// changes.
void pedirPaginasGrandes(void *inicio, std::size_t bytes);
