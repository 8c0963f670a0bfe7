#include "ui/startup/SinalEncerramento.h"

#include "platform/db/CriarBanco.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

sigset_t sinaisDeEncerramento()
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    sigaddset(&conjunto, SIGTERM);
    sigaddset(&conjunto, SIGINT);
    return conjunto;
}

[[noreturn]] void encerrarPor(int sinal)
{
    // The database being built has only its temporary name: removing it
    // leaves nothing behind. Then the signal's default action ends the process.
    removerBancoEmConstrucao();
    std::signal(sinal, SIG_DFL);
    sigset_t so;
    sigemptyset(&so);
    sigaddset(&so, sinal);
    pthread_sigmask(SIG_UNBLOCK, &so, nullptr);
    std::raise(sinal);
    std::_Exit(128 + sinal);
}

void aoSinal(int sinal)
{
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

} // namespace

void vigiarSinaisDeEncerramento()
{
    static bool vigiando = false;
    if (vigiando)
        return;
    vigiando = true;
    const sigset_t conjunto = sinaisDeEncerramento();
    pthread_sigmask(SIG_BLOCK, &conjunto, nullptr);
    std::thread([conjunto] {
        int sinal = 0;
        while (sigwait(&conjunto, &sinal) != 0) {
        }
        encerrarPor(sinal);
    }).detach();
}

void restaurarSinaisDeEncerramento()
{
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
    const sigset_t conjunto = sinaisDeEncerramento();
    pthread_sigmask(SIG_UNBLOCK, &conjunto, nullptr);
}
