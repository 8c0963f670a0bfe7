#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IBTransaction;
class CargaBuscas;
struct AssinaturaBusca;

// How one register is searched by one column: the rows whose column, upper-cased
// by the database, matches "%" + typed text + "%" (LIKE, so a typed "%" or "_"
// acts as a wildcard), in the order of `ordem`, optionally of one kind only
// (`grupo`, the customers' TIPO).
struct DefinicaoBusca {
    const char *tabela;  // also the name its changes are counted under (BUSCAS_MUDANCA)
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
// The names are loaded whole once and then kept up to date row by row. Every
// insert, delete, and change of a searched or listed column is recorded by
// triggers: once per writing transaction a row in BUSCAS_MUDANCA (table,
// transaction, a new VERSAO) and once per changed key a row in BUSCAS_CHAVE
// (table, transaction, key). Each search reads the register's change
// signature with one small query (which also upper-cases the typed text the way
// the database does); when it moved, the search reads the transactions listed
// in BUSCAS_MUDANCA, and for those it has not applied yet (whatever their order
// of commit) reads their keys and those rows again, by key. Its own
// transaction's changes are read the same way and read again once it ended, so
// a rollback is seen too. Rows of ended transactions folded away are summed
// into the row of transaction 0: when the sum folded does not match the rows
// this search had applied, or too many rows changed, the names are loaded
// whole again.
//
// Given a `CargaBuscas`, whole loads run on its thread (through a connection of
// its own) and the search never waits for them: until the names are held it
// answers with a pending result and calls `quandoPronta` on this thread once
// they are, so the caller searches again. Without one, whole loads run in this
// transaction. The names a load leaves are also kept on disk, and the next
// run's load hands them over before its own rows are read, when the database
// still stands where they were left or the change rows bring them there (the
// rows other workstations changed since read again by key, as above, on the
// loader's thread): a search answers from them (brought up to date as any
// names held) until that load ends and replaces them.
class BuscaCadastro {
public:
    BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                  std::shared_ptr<CargaBuscas> carga = nullptr);
    ~BuscaCadastro();
    BuscaCadastro(const BuscaCadastro &) = delete;
    BuscaCadastro &operator=(const BuscaCadastro &) = delete;

    // The rows whose column contains `texto` in any letter case (of kind
    // `grupo` when given), in list order: exactly the rows, order and columns
    // of the register statement in this transaction. Pending (no rows) only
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
    // Whether the names held were read from the copy on disk (the whole load
    // that replaces them not yet taken).
    bool daCopia() const;
    // Asks the other thread for the names now, when there is one and nothing is held.
    void precarregar();

private:
    struct Dados;
    bool atualizar(const AssinaturaBusca &assinatura);
    void carregarAqui(const AssinaturaBusca &assinatura);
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
