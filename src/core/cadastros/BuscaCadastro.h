#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class IBTransaction;
class CargaBuscas;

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

struct ExibicaoBusca;

// The rows a search found, in order, with the columns the lists show, as they
// were when the names were last loaded.
class ResultadoBusca {
public:
    ResultadoBusca() = default;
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
    std::shared_ptr<const ExibicaoBusca> m_exibicao;
    std::shared_ptr<const std::vector<int>> m_linhas; // rows of m_exibicao
};

// One register column held in memory for searching as the user types: the
// keys, the upper-cased texts and the shown columns, in list order, loaded once
// and loaded again only when the register changed. Every insert, delete, and change of the
// searched column moves the register's change signature: triggers count it in
// the writing transaction's context and, once per transaction, insert a row
// into BUSCAS_MUDANCA, which the other workstations see when it commits. Each
// search reads the signature with one small query (which also upper-cases the
// typed text the way the database does) and reloads when it moved. A search
// then costs a scan of the texts in memory instead of a scan of the table, and
// its list no query at all.
//
// Given a `CargaBuscas`, the names are loaded on its thread instead (through a
// connection of its own) and the search never waits for them: until the names
// held match the signature this transaction reads, it answers with the
// register's statement in this transaction, as exact and only slower.
class BuscaCadastro {
public:
    BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                  std::shared_ptr<CargaBuscas> carga = nullptr);
    ~BuscaCadastro();
    BuscaCadastro(const BuscaCadastro &) = delete;
    BuscaCadastro &operator=(const BuscaCadastro &) = delete;

    // The rows whose column contains `texto` in any letter case (of kind
    // `grupo` when given), in list order. Throws DbError when the database fails.
    ResultadoBusca pesquisar(const QString &texto, const QString &grupo = {});
    // How many rows are held (0 before the first search).
    int linhasCarregadas() const;
    // Whether a load on the other thread was asked for and has not ended
    // (never with the names loaded in this transaction).
    bool carregando() const;
    // Asks the other thread for the names now, when there is one and nothing is held.
    void precarregar();

private:
    struct Dados;
    ResultadoBusca pesquisarNoBanco(const QString &padrao, const QString &grupo);
    ResultadoBusca pesquisarNaMemoria(const QString &padrao, const QString &grupo) const;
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

private:
    std::shared_ptr<CargaBuscas> m_carga;

public:
    BuscaCadastro emitentes, clientes, produtosPorNome, produtosPorReferencia;
};
