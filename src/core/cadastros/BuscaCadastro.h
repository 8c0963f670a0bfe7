#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IBDatabase;
class IBTransaction;
class CargaBuscas;

// How one register is searched by one column: the rows whose column, upper-cased
// by the database, matches "%" + typed text + "%" (LIKE, so a typed "%" or "_"
// acts as a wildcard), in the order of `ordem`, optionally of one kind only
// (`grupo`, the customers' TIPO).
struct DefinicaoBusca {
    const char *tabela;  // also names its change counter (see contadorDeMudancas)
    const char *chave;   // integer key; rows with key 0 are never listed
    const char *coluna;  // the searched column
    const char *grupo;   // column that tells the kinds apart, or nullptr
    const char *ordem;   // ORDER BY of the list, the statement's own (an indexed column reads without a sort)
    const char *colunas; // the columns the lists show, held in memory too
};

struct LinhasBusca;

// The rows a search found, in order, with the columns the lists show, as they
// were when the names were last brought up to date. A pending result holds no
// rows yet: the names are being loaded on another thread (see
// BuscaCadastro::pesquisar).
class ResultadoBusca {
public:
    ResultadoBusca() = default;
    bool pendente() const { return m_pendente; }
    bool vazio() const { return total() == 0; }
    int total() const { return m_linhas ? int(m_linhas->size()) : 0; }
    int chave(int i) const;
    // The rows `inicio` to `inicio + quantas - 1` (fewer at the end), each its
    // key and the values of `campos` (shown columns of the register) as text.
    struct Linha {
        int chave;
        QStringList valores;
    };
    std::vector<Linha> linhas(int inicio, int quantas, const QStringList &campos) const;

private:
    friend class BuscaCadastro;
    std::shared_ptr<const LinhasBusca> m_memoria;
    std::shared_ptr<const std::vector<int>> m_linhas; // rows of m_memoria
    bool m_pendente = false;
};

// One register column held in memory for searching as the user types: the
// keys, the upper-cased texts and the shown columns, in list order. A search
// costs a scan of the texts in memory instead of a scan of the table, and its
// list no query at all.
//
// The names are loaded whole and held with the version of the register they
// were read at: the database's creation stamp and the register's change
// counter (a sequence, GEN_BUSCAS_<table>, see contarMudanca). Each search
// reads the counter with one small query (which also upper-cases the typed
// text the way the database does); when the version moved (a save here or at
// another workstation, or the database restored from a backup, which makes a
// new database with a new creation stamp even where the counter went back to
// a value already seen), the names are loaded whole again.
//
// Given a `CargaBuscas`, whole loads run on its thread (through a connection of
// its own) and the search never waits for them: until the names are held it
// answers with a pending result and calls `quandoPronta` on this thread once
// they are, so the caller searches again. Without one, whole loads run in this
// transaction.
class BuscaCadastro {
public:
    BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                  std::shared_ptr<CargaBuscas> carga = nullptr);
    ~BuscaCadastro();
    BuscaCadastro(const BuscaCadastro &) = delete;
    BuscaCadastro &operator=(const BuscaCadastro &) = delete;

    // The rows whose column contains `texto` in any letter case (of kind
    // `grupo` when given), in list order: exactly the rows, order and columns
    // of the register statement as of the last change counted. Pending (no rows) only
    // with a CargaBuscas while the names are loaded on its thread; then
    // `quandoPronta`, when given, is called on this thread as they are held
    // (only the last one asked for is called; none after the searches are
    // destroyed). Throws DbError when the database fails.
    ResultadoBusca pesquisar(const QString &texto, const QString &grupo = {}, std::function<void()> quandoPronta = {});
    // How many rows are held (0 before the first search).
    int linhasCarregadas() const;
    // Whether a load on the other thread was asked for and has not ended
    // (never with the names loaded in this transaction).
    bool carregando() const;
    // Asks the other thread for the names now, when there is one and nothing is held.
    void precarregar();

private:
    struct Dados;
    void carregarAqui();
    ResultadoBusca pesquisarNaMemoria(const QString &padrao, const QString &grupo);
    IBTransaction *m_transacao;
    const DefinicaoBusca &m_definicao;
    std::shared_ptr<CargaBuscas> m_carga;
    std::unique_ptr<Dados> d;
};

// The searches of the registers on one connection: issuers by legal name,
// customers and carriers by name, products by description and by reference.
// With `emSegundoPlano`, their names are loaded by one thread of their own
// with its own connection to the transaction's database, started by
// `carregarTodas` (or by the first search); destroying them stops and joins it.
struct BuscasCadastro {
    explicit BuscasCadastro(IBTransaction *transacao, bool emSegundoPlano = false);
    ~BuscasCadastro();
    BuscasCadastro(const BuscasCadastro &) = delete;
    BuscasCadastro &operator=(const BuscasCadastro &) = delete;
    // Asks for every register's names now (as the window shows).
    void carregarTodas();
    // Whether any of them is still being loaded on the other thread.
    bool carregando() const;

private:
    std::shared_ptr<CargaBuscas> m_carga;

public:
    BuscaCadastro emitentes, clientes, produtosPorNome, produtosPorReferencia;
};

// The change counter of `tabela`'s register, a sequence: GEN_BUSCAS_<tabela>.
QString contadorDeMudancas(const char *tabela);

// Counts a change to `tabela`'s register (CADASTRO, PRODUTOS, SINTEGRA_INFO),
// called by whoever wrote it, right AFTER its transaction committed. The
// order matters: a search that sees the counter move loads the names anew in
// a statement that starts after it read the counter, so it sees every change
// committed before the count. Counted before the commit (by a trigger, or a
// sequence bumped in the writing transaction), another workstation could
// read the new count, load the names without the change still uncommitted,
// and then never notice the commit. A sequence is used because it is never
// locked: two workstations saving at once never wait for one another.
// Never throws: a count that fails after the commit leaves the save done (the
// change is then seen at the next change counted, or the next start; so is a
// change written by another program).
void contarMudanca(IBDatabase &banco, const char *tabela);

// Removes what earlier versions left in the folder "Buscas" under the program
// folder `pastaDoPrograma`: copies of the names on disk ("*.busca", with the
// customers' documents), no longer read. A symbolic link is removed itself,
// never followed, and a folder "Buscas" that is a link is left alone; the
// folder goes once it is empty. Failures change nothing else.
void apagarCopiasAntigas(const QString &pastaDoPrograma);
