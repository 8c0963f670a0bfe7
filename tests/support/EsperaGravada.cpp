#include "support/EsperaGravada.h"

#include <exception>
#include <thread>

void EsperaGravada::aguardar(const QString &passo, const std::function<void()> &trabalho)
{
    m_passos << passo;
    std::exception_ptr falha;
    std::thread executor([&] {
        try {
            trabalho();
        } catch (...) {
            falha = std::current_exception();
        }
    });
    executor.join();
    if (falha)
        std::rethrow_exception(falha);
}
