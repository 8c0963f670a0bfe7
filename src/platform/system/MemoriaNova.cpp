/*
 * Advises the kernel about a fresh buffer in two steps and ignores refusals, since neither step
 * changes the contents.
 */
#include "platform/system/MemoriaNova.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, which changes nothing
#endif

void prepararMemoriaNova(void *inicio, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t Pagina = 4096, Grande = std::uintptr_t(2) << 20;
    if (!inicio || bytes < 256 * 1024)
        return;
    const auto comeco = reinterpret_cast<std::uintptr_t>(inicio), fim = comeco + bytes;
    const auto faixa = [](std::uintptr_t de, std::uintptr_t ate, int conselho) {
        if (ate > de)
            (void)madvise(reinterpret_cast<void *>(de), ate - de, conselho);
    };
#ifdef MADV_HUGEPAGE
    // Must come before the populate call, which would otherwise fill the range with small pages
    // first.
    faixa((comeco + Grande - 1) & ~(Grande - 1), fim & ~(Grande - 1), MADV_HUGEPAGE);
#endif
    // Rounds inwards to whole pages: a buffer from 0x1234 to 0x51234 is populated from 0x2000 to
    // 0x51000.
    faixa((comeco + Pagina - 1) & ~(Pagina - 1), fim & ~(Pagina - 1), MADV_POPULATE_WRITE);
#else
    (void)inicio;
    (void)bytes;
#endif
}
