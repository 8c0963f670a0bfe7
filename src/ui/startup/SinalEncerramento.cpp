#include "ui/startup/SinalEncerramento.h"

#include <csignal>

namespace {

void aoSinal(int sinal)
{
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

} // namespace

void restaurarSinaisDeEncerramento()
{
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}
