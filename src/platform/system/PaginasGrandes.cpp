/*
 * Rounds a buffer inwards to 2 MiB boundaries and passes only that range to the kernel as a hint.
 */
#include "platform/system/PaginasGrandes.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

void pedirPaginasGrandes(void *inicio, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Grande = std::uintptr_t(2) << 20;
    if (!inicio || bytes < Grande)
        return;
    const std::uintptr_t de = (reinterpret_cast<std::uintptr_t>(inicio) + Grande - 1) & ~(Grande - 1);
    const std::uintptr_t ate = (reinterpret_cast<std::uintptr_t>(inicio) + bytes) & ~(Grande - 1);
    // A 3 MiB buffer starting at 2.5 MiB rounds to 4 MiB at both ends, so nothing is asked.
    if (ate > de)
        (void)madvise(reinterpret_cast<void *>(de), ate - de, MADV_HUGEPAGE);
#else
    (void)inicio;
    (void)bytes;
#endif
}
