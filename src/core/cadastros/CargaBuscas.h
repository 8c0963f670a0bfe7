#pragma once

// The whole loads of a register's names and the threads that run them
// (core/cadastros only).

#include "core/cadastros/LinhasBusca.h"
#include "core/cadastros/MudancasBusca.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class IBDatabase;
class IBTransaction;

struct MemoriaBusca {
    std::shared_ptr<LinhasBusca> linhas;
    // Memory the next change is written into (see LinhasBusca::recomecarComo),
    // already touched by the thread that loaded the names.
    std::shared_ptr<LinhasBusca> reserva;
    EstadoBusca estado;
};

// The names of `definicao` read whole in `tr`, with the changes they hold:
// BUSCAS_MUDANCA is read before the rows, so the rows are never older than
// what they are said to hold.
MemoriaBusca carregarInteira(IBTransaction &tr, const DefinicaoBusca &definicao);

// Where one search's load meets the thread that does it.
struct VagaCarga {
    bool pedida = false;                // asked for, not yet ended
    bool falhou = false;                // the thread cannot load it: loads run in the search's transaction
    std::optional<MemoriaBusca> pronta; // loaded, not yet taken
    std::function<void()> aviso;        // called on the searches' thread once it ended (touched only there)
};

// The threads that load the names, each with its own connection to the
// database, up to three registers at a time in the order asked (a load a
// search waits for goes first); they also fold the change rows away when a
// search asks for it.
class CargaBuscas {
public:
    explicit CargaBuscas(IBDatabase *principal);

    ~CargaBuscas();

    // False when the thread cannot load it (the search then loads it itself).
    bool pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga);

    // False when the threads cannot fold (the search then folds itself).
    bool dobrar();

    std::optional<MemoriaBusca> tomar(VagaCarga &vaga);

    bool pedida(const VagaCarga &vaga);

    void parar();

private:
    struct Pedido {
        const DefinicaoBusca *definicao; // null: fold the change rows
        std::shared_ptr<VagaCarga> vaga;
    };

    void iniciar();

    // Tells the searches' thread that `vaga`'s load ended (once the receiver,
    // which lives there, is gone, nothing is called).
    void avisar(const std::shared_ptr<VagaCarga> &vaga);

    // Under m_trava: the loads asked for end without names.
    void desistirDaFila(bool falhou);

    void executar();

    static MemoriaBusca carregar(IBDatabase &db, const DefinicaoBusca &definicao);

    std::unique_ptr<QObject> m_receptor;
    QString m_nome;
    QStringList m_parametros;
    std::mutex m_trava;
    std::condition_variable m_sinal;
    std::deque<Pedido> m_fila;
    bool m_parar = false, m_falhou = false, m_dobraPedida = false;
    std::vector<std::thread> m_threads;
    size_t m_livres = 0; // threads waiting for work
};
