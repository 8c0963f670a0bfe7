#pragma once

// The whole loads of a register's names and the threads that run them
// (core/cadastros only).

#include "core/cadastros/CopiaBusca.h"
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
    // Read from the copy on disk (see CopiaBusca), brought up to date when it
    // had to be: held only until the whole load that handed it over ends.
    bool daCopia = false;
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
//
// Each load first reads the register's copy on disk (in the folder of the
// copies under the program folder as it was when these threads were made):
// when it holds the names as the database now has them, or when the change
// rows bring it there (other workstations' changes since, read again row by
// row in the load's own transaction exactly as a search brings the names it
// holds up to date: see atualizarLinhas), they are handed over at once, as a
// load's names, with the state they now stand at, and the whole load runs all
// the same and replaces them. A copy the change rows cannot bring up to date
// (changes it never applied folded away, too many rows changed, a row to move
// where the order is not known) is not handed over. After a whole load the
// names are written to the copy, unless it held them already.
class CargaBuscas {
public:
    explicit CargaBuscas(IBDatabase *principal);

    ~CargaBuscas();

    // False when the thread cannot load it (the search then loads it itself).
    bool pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga);

    // False when the threads cannot fold (the search then folds itself).
    bool dobrar();

    // The names loaded, when any are ready; `emCurso` (when given) tells
    // whether a load of `vaga` still runs, read at the same moment.
    std::optional<MemoriaBusca> tomar(VagaCarga &vaga, bool *emCurso = nullptr);

    bool pedida(const VagaCarga &vaga);

    void parar();

    // Called on a loader thread once a copy on disk was handed over, before
    // the whole load runs (set before anything is asked; tests hold the load there).
    std::function<void(const DefinicaoBusca &)> depoisDaCopia;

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

    // Where the names a load left are written: the file, the database's
    // identity and the state the file held as the load began (none, or the
    // file unusable: it is written).
    struct DestinoCopia {
        QString arquivo;
        IdentidadeBanco identidade;
        std::optional<EstadoBusca> gravado;
    };

    // The whole load of `p`, after the copy on disk when it is current or
    // can be brought up to date.
    MemoriaBusca carregar(IBDatabase &db, const Pedido &p, DestinoCopia &destino);

    // Under m_trava: whether the connection the threads open is known, taken
    // from the window's as it stands when the first work is asked for (the
    // window makes its searches before it connects).
    bool conhecerBanco();

    std::unique_ptr<QObject> m_receptor;
    QString m_pasta; // of the copies on disk
    IBDatabase *m_principal;
    QString m_nome; // set once, before the first thread starts
    QStringList m_parametros;
    std::mutex m_trava;
    std::condition_variable m_sinal;
    std::deque<Pedido> m_fila;
    bool m_parar = false, m_falhou = false, m_dobraPedida = false;
    std::vector<std::thread> m_threads;
    size_t m_livres = 0; // threads waiting for work
};
