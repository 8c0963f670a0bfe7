#pragma once

// The whole loads of a register's names and the threads that run them
// (core/cadastros only).

#include "core/cadastros/LinhasBusca.h"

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
class IBQuery;
class IBTransaction;

// The version of a register the names were read at: the database (its
// creation stamp, new after a restore from a backup) and the register's
// change counter.
struct VersaoBusca {
    QString banco;
    qint64 contador = -1;
    bool operator==(const VersaoBusca &) const = default;
};

// The statement that reads `definicao`'s change counter and upper-cases the
// typed text (:TEXTO) as the database upper-cases the column.
QString sqlVersao(const DefinicaoBusca &definicao);

// The version `q` (over sqlVersao) reads now in the database of `banco`, and
// `textoDigitado` upper-cased into `padrao` when given.
VersaoBusca lerVersao(IBQuery &q, const IBDatabase *banco, const QString &textoDigitado = {},
                      QString *padrao = nullptr);

struct MemoriaBusca {
    std::shared_ptr<const LinhasBusca> linhas;
    VersaoBusca versao;
};

// The names of `definicao` read whole in `tr`, with the version they hold:
// the counter is read before the rows, so the rows are never older than the
// version they are said to hold.
MemoriaBusca carregarInteira(IBTransaction &tr, const DefinicaoBusca &definicao);

// Where one search's load meets the thread that does it.
struct VagaCarga {
    bool pedida = false;                // asked for, not yet ended
    bool falhou = false;                // the thread cannot load it: loads run in the search's transaction
    quint64 conexaoDaFalha = 0;         // until the window connects elsewhere than where it failed
    std::optional<MemoriaBusca> pronta; // loaded, not yet taken
    std::function<void()> aviso;        // called on the searches' thread once it ended (touched only there)
};

// The threads that load the names, each with its own connection to the
// database, up to three registers at a time in the order asked (a load a
// search waits for goes first).
class CargaBuscas {
public:
    explicit CargaBuscas(IBDatabase *principal);

    ~CargaBuscas();

    // False when the thread cannot load it (the search then loads it itself).
    bool pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga);

    // The names loaded, when any are ready.
    std::optional<MemoriaBusca> tomar(VagaCarga &vaga);

    bool pedida(const VagaCarga &vaga);

    void parar();

    // Called on a loader thread before each load (set before anything is
    // asked; tests hold the load there).
    std::function<void(const DefinicaoBusca &)> antesDaCarga;

private:
    struct Pedido {
        const DefinicaoBusca *definicao;
        std::shared_ptr<VagaCarga> vaga;
    };

    void iniciar();

    // Tells the searches' thread that `vaga`'s load ended (once the receiver,
    // which lives there, is gone, nothing is called).
    void avisar(const std::shared_ptr<VagaCarga> &vaga);

    // Under m_trava: the loads asked for end without names (and without the
    // thread, when it could not connect as the window's connection
    // `conexao` was).
    void desistirDaFila(bool falhou, quint64 conexao = 0);

    void executar();

    // Under m_trava: whether the connection the threads open is known, taken
    // from the window's as it stands when work is asked for (the window makes
    // its searches before it connects, and connects elsewhere when its
    // database settings change).
    bool conhecerBanco();

    std::unique_ptr<QObject> m_receptor;
    IBDatabase *m_principal;
    // The window's connection as the threads open theirs, and how many
    // times it changed (a thread connected before reconnects).
    QString m_nome;
    QStringList m_parametros;
    quint64 m_conexao = 0;
    std::mutex m_trava;
    std::condition_variable m_sinal;
    std::deque<Pedido> m_fila;
    bool m_parar = false, m_falhou = false;
    std::vector<std::thread> m_threads;
    size_t m_livres = 0; // threads waiting for work
    size_t m_vivas = 0;  // threads started that have not ended
};
