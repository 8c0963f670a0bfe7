#include "core/cadastros/BuscaCadastro.h"

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QStringView>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Past this many signature rows of one register, those of ended transactions are folded away.
constexpr qint64 LimiteMudancas = 500;

const DefinicaoBusca Emitentes = {"SINTEGRA_INFO", "COD_SINTEGRA_INFO", "NOME_CONTRIBUINTE",
                                  nullptr,         "NOME_CONTRIBUINTE", "NOME_CONTRIBUINTE, UF, CGC"};
const DefinicaoBusca Clientes = {"CADASTRO", "CODCLI", "NOME", "TIPO", "NOME", "NOME, UF, CGCCPF"};
const DefinicaoBusca ProdutosPorNome = {"PRODUTOS", "COD_PRODUTOS", "NOME",
                                        nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};
const DefinicaoBusca ProdutosPorReferencia = {"PRODUTOS", "COD_PRODUTOS", "REFERENCIA",
                                              nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};

QString texto(const char *s)
{
    return QString::fromLatin1(s);
}

// One character of LIKE: a UTF-16 unit, or a surrogate pair.
qsizetype larguraCaractere(QStringView s, qsizetype i)
{
    return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate() ? 2 : 1;
}

// `s` LIKE `padrao` without an escape character: "%" any run of characters,
// "_" exactly one, anything else itself.
bool like(QStringView s, QStringView padrao)
{
    qsizetype i = 0, p = 0;
    qsizetype estrela = -1, retorno = 0;
    while (i < s.size()) {
        if (p < padrao.size() && padrao[p] == u'%') {
            estrela = ++p;
            retorno = i;
        } else if (p < padrao.size() && padrao[p] == u'_') {
            i += larguraCaractere(s, i);
            ++p;
        } else if (p < padrao.size() && padrao[p] == s[i]) {
            ++i;
            ++p;
        } else if (estrela >= 0) {
            p = estrela;
            retorno += larguraCaractere(s, retorno);
            i = retorno;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == u'%')
        ++p;
    return p == padrao.size();
}

// Folds away the signature rows of the transactions that have ended (every
// workstation then loads its names once more). When another workstation is
// folding at the same moment, this one leaves it to that one.
void dobrarMudancas(IBDatabase *db)
{
    if (!db)
        return;
    IBTransaction tr(db);
    tr.setLockTimeout(1);
    try {
        tr.StartTransaction();
        IBQuery q(tr);
        q.setSQL(QStringLiteral(
            "delete from BUSCAS_MUDANCA where TRANSACAO < (select MON$OLDEST_ACTIVE from MON$DATABASE)"));
        q.ExecSQL();
        tr.Commit();
    } catch (const DbError &) {
        // Rolled back with `tr`; the rows stay until the next reload.
    }
}

} // namespace

// The shown columns of every row held, in list order: per column its texts
// one after the other and where each begins.
struct ExibicaoBusca {
    QStringList colunas;
    std::vector<int> chaves;
    std::vector<QString> textos;
    std::vector<std::vector<qsizetype>> inicios; // per column: one per row, and the end

    QString valor(int coluna, size_t linha) const
    {
        const std::vector<qsizetype> &i = inicios[size_t(coluna)];
        return textos[size_t(coluna)].mid(i[linha], i[linha + 1] - i[linha]);
    }
};

// The change signature names were loaded under: the count and sum of the
// committed changes (with this transaction's own, when it loaded them), and
// this transaction's own count.
struct AssinaturaBusca {
    qint64 contagem = -1, soma = -1, proprias = -1;
    bool operator==(const AssinaturaBusca &) const = default;
};

// What is held of one register: its texts one after the other (a NUL between
// two), where each begins, and each row's key and kind, in list order.
struct MemoriaBusca {
    AssinaturaBusca assinatura;
    QString textos;
    std::vector<qsizetype> inicios; // one per row, and the end
    std::vector<quint8> grupos;     // index into nomesGrupo
    std::shared_ptr<ExibicaoBusca> exibicao;
    QStringList nomesGrupo;

    quint8 grupo(const QString &valor)
    {
        qsizetype i = nomesGrupo.indexOf(valor);
        if (i < 0) {
            nomesGrupo << valor;
            i = nomesGrupo.size() - 1;
        }
        return quint8(std::min<qsizetype>(i, 255));
    }
};

namespace {

QString sqlAssinatura()
{
    return QStringLiteral("select (select count(*) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "(select sum(VERSAO) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "UPPER(CAST(:TEXTO AS VARCHAR(8191))), "
                          "CAST(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', :CONTEXTO), '0') AS BIGINT) "
                          "from RDB$DATABASE");
}

// The signature of `definicao`'s register and `textoDigitado` upper-cased
// exactly as the database upper-cases the column.
AssinaturaBusca lerAssinatura(IBQuery &a, const DefinicaoBusca &definicao, const QString &textoDigitado,
                              QString *padrao)
{
    a.Close();
    a.ParamByName("TABELA").AsString(texto(definicao.tabela));
    a.ParamByName("TEXTO").AsString(textoDigitado);
    a.ParamByName("CONTEXTO").AsString(QStringLiteral("BUSCAS_") + texto(definicao.tabela));
    a.Open();
    AssinaturaBusca r;
    r.contagem = a.Fields(0).AsLargeInt();
    r.soma = a.Fields(1).AsLargeInt();
    if (padrao)
        *padrao = a.Fields(2).AsString();
    r.proprias = a.Fields(3).AsLargeInt();
    a.Close();
    return r;
}

// The statement of the shown columns, key first, of the rows with a name.
QString sqlLista(const DefinicaoBusca &definicao, bool comTextoEGrupo, const QString &filtro)
{
    QString sql = QStringLiteral("select %1").arg(texto(definicao.chave));
    if (comTextoEGrupo)
        sql += QStringLiteral(", UPPER(%1), %2")
                   .arg(texto(definicao.coluna), definicao.grupo ? texto(definicao.grupo) : QStringLiteral("''"));
    sql += QStringLiteral(", ") + texto(definicao.colunas);
    sql += QStringLiteral(" from %1 where %2 <> 0 and %3 is not null")
               .arg(texto(definicao.tabela), texto(definicao.chave), texto(definicao.coluna));
    sql += filtro;
    sql += QStringLiteral(" order by %1").arg(texto(definicao.ordem));
    return sql;
}

QString comoTexto(const SqlValue &v)
{
    const QString *s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

// The shown columns of `linhas`, whose shown values begin at column `primeira`.
std::shared_ptr<ExibicaoBusca> exibicaoDe(const DefinicaoBusca &definicao,
                                          const std::vector<std::vector<SqlValue>> &linhas, size_t primeira)
{
    auto exibicao = std::make_shared<ExibicaoBusca>();
    for (const QString &nome : texto(definicao.colunas).split(QLatin1Char(',')))
        exibicao->colunas << nome.trimmed().toUpper();
    const size_t nColunas = size_t(exibicao->colunas.size());
    exibicao->textos.resize(nColunas);
    exibicao->inicios.resize(nColunas);
    exibicao->chaves.reserve(linhas.size());
    for (auto &i : exibicao->inicios)
        i.reserve(linhas.size() + 1);
    for (const auto &l : linhas) {
        exibicao->chaves.push_back(int(std::get<qint64>(l[0])));
        for (size_t k = 0; k < nColunas; ++k) {
            exibicao->inicios[k].push_back(exibicao->textos[k].size());
            exibicao->textos[k] += comoTexto(l[primeira + k]);
        }
    }
    for (size_t k = 0; k < nColunas; ++k)
        exibicao->inicios[k].push_back(exibicao->textos[k].size());
    return exibicao;
}

// Loads the names of `definicao` with `carga` (the list statement with the
// texts and kinds), stamped with `assinatura`, read before it.
std::shared_ptr<MemoriaBusca> carregarMemoria(IBQuery &carga, const DefinicaoBusca &definicao,
                                              const AssinaturaBusca &assinatura)
{
    carga.Close();
    carga.Open();
    const std::vector<std::vector<SqlValue>> linhas = carga.TakeRows();
    carga.Close();
    auto m = std::make_shared<MemoriaBusca>();
    m->exibicao = exibicaoDe(definicao, linhas, 3);
    qsizetype tamanho = 0;
    for (const auto &l : linhas)
        tamanho += comoTexto(l[1]).size() + 1;
    m->textos.reserve(tamanho);
    m->inicios.reserve(linhas.size() + 1);
    m->grupos.reserve(linhas.size());
    for (const auto &l : linhas) {
        m->inicios.push_back(m->textos.size());
        m->textos += comoTexto(l[1]);
        m->textos += QChar(0);
        m->grupos.push_back(m->grupo(comoTexto(l[2])));
    }
    m->inicios.push_back(m->textos.size());
    m->assinatura = assinatura;
    return m;
}

// Where one search's load meets the thread that does it.
struct VagaCarga {
    bool pedida = false;                        // asked for, not yet ended
    std::shared_ptr<const MemoriaBusca> pronta; // loaded, not yet taken
};

} // namespace

// The thread that loads the names, with its own connection to the database,
// one register after the other in the order asked.
class CargaBuscas {
public:
    explicit CargaBuscas(IBDatabase *principal)
    {
        if (principal) {
            m_nome = principal->DatabaseName();
            m_parametros = principal->Params();
        }
    }

    ~CargaBuscas() { parar(); }

    void pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga)
    {
        std::lock_guard trava(m_trava);
        if (m_nome.isEmpty() || m_parar || m_falhou || vaga->pedida)
            return;
        vaga->pedida = true;
        m_fila.push_back({&definicao, vaga});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { executar(); });
        m_sinal.notify_one();
    }

    std::shared_ptr<const MemoriaBusca> tomar(VagaCarga &vaga)
    {
        std::lock_guard trava(m_trava);
        return std::move(vaga.pronta);
    }

    bool pedida(const VagaCarga &vaga)
    {
        std::lock_guard trava(m_trava);
        return vaga.pedida;
    }

    void parar()
    {
        {
            std::lock_guard trava(m_trava);
            m_parar = true;
        }
        m_sinal.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Pedido {
        const DefinicaoBusca *definicao;
        std::shared_ptr<VagaCarga> vaga;
    };

    void executar()
    {
        IBDatabase db;
        try {
            db.setDatabaseName(m_nome);
            db.Params() = m_parametros;
            db.Open();
        } catch (...) {
            // The searches go on with their statements.
            std::lock_guard trava(m_trava);
            m_falhou = true;
            for (Pedido &p : m_fila)
                p.vaga->pedida = false;
            m_fila.clear();
            return;
        }
        for (;;) {
            Pedido p;
            {
                std::unique_lock trava(m_trava);
                m_sinal.wait(trava, [this] { return m_parar || !m_fila.empty(); });
                if (m_parar)
                    break;
                p = std::move(m_fila.front());
                m_fila.pop_front();
            }
            std::shared_ptr<MemoriaBusca> m;
            try {
                m = carregar(db, *p.definicao);
            } catch (...) {
                // Nothing held; a later search asks again.
            }
            std::lock_guard trava(m_trava);
            if (m)
                p.vaga->pronta = std::move(m);
            p.vaga->pedida = false;
        }
        std::lock_guard trava(m_trava);
        for (Pedido &p : m_fila)
            p.vaga->pedida = false;
        m_fila.clear();
    }

    // The signature is read before the names, so the names are never older
    // than the signature they carry: a change committed in between moves the
    // signature the window reads and the names are loaded once more.
    static std::shared_ptr<MemoriaBusca> carregar(IBDatabase &db, const DefinicaoBusca &definicao)
    {
        IBTransaction tr(&db);
        tr.StartTransaction();
        IBQuery a(tr);
        a.setSQL(sqlAssinatura());
        AssinaturaBusca assinatura = lerAssinatura(a, definicao, QString(), nullptr);
        if (assinatura.contagem > LimiteMudancas) {
            dobrarMudancas(&db);
            assinatura = lerAssinatura(a, definicao, QString(), nullptr);
        }
        IBQuery c(tr);
        c.setSQL(sqlLista(definicao, true, {}));
        std::shared_ptr<MemoriaBusca> m = carregarMemoria(c, definicao, assinatura);
        tr.Commit();
        return m;
    }

    QString m_nome;
    QStringList m_parametros;
    std::mutex m_trava;
    std::condition_variable m_sinal;
    std::deque<Pedido> m_fila;
    bool m_parar = false, m_falhou = false;
    std::thread m_thread;
};

struct BuscaCadastro::Dados {
    std::shared_ptr<const MemoriaBusca> memoria;
    std::shared_ptr<VagaCarga> vaga = std::make_shared<VagaCarga>();
    IBQuery assinatura, carga, pesquisa;
};

BuscaCadastro::BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                             std::shared_ptr<CargaBuscas> carga)
    : m_transacao(transacao), m_definicao(definicao), m_carga(std::move(carga)), d(std::make_unique<Dados>())
{
    d->assinatura.setTransaction(transacao);
    d->assinatura.setSQL(sqlAssinatura());
    d->carga.setTransaction(transacao);
    d->carga.setSQL(sqlLista(definicao, true, {}));
    d->pesquisa.setTransaction(transacao);
    QString filtro = QStringLiteral(" and UPPER(%1) like :PADRAO").arg(texto(definicao.coluna));
    if (definicao.grupo)
        filtro += QStringLiteral(" and %1 = :GRUPO").arg(texto(definicao.grupo));
    d->pesquisa.setSQL(sqlLista(definicao, false, filtro));
}

BuscaCadastro::~BuscaCadastro() = default;

int BuscaCadastro::linhasCarregadas() const
{
    return d->memoria ? int(d->memoria->exibicao->chaves.size()) : 0;
}

bool BuscaCadastro::carregando() const
{
    return m_carga && m_carga->pedida(*d->vaga);
}

void BuscaCadastro::precarregar()
{
    if (m_carga && !d->memoria)
        m_carga->pedir(m_definicao, d->vaga);
}

ResultadoBusca BuscaCadastro::pesquisar(const QString &textoDigitado, const QString &grupo)
{
    QString padrao;
    AssinaturaBusca assinatura = lerAssinatura(d->assinatura, m_definicao, textoDigitado, &padrao);

    if (m_carga) {
        if (std::shared_ptr<const MemoriaBusca> pronta = m_carga->tomar(*d->vaga))
            d->memoria = std::move(pronta);
        // Names loaded elsewhere never hold this transaction's own changes;
        // while it has some its count and sum differ from theirs.
        const bool valida = d->memoria && d->memoria->assinatura.contagem == assinatura.contagem &&
                            d->memoria->assinatura.soma == assinatura.soma;
        if (!valida) {
            m_carga->pedir(m_definicao, d->vaga);
            return pesquisarNoBanco(padrao, grupo);
        }
        return pesquisarNaMemoria(padrao, grupo);
    }

    if (!d->memoria || !(assinatura == d->memoria->assinatura)) {
        if (assinatura.contagem > LimiteMudancas) {
            dobrarMudancas(m_transacao ? m_transacao->DefaultDatabase() : nullptr);
            assinatura = lerAssinatura(d->assinatura, m_definicao, textoDigitado, &padrao);
        }
        d->memoria = carregarMemoria(d->carga, m_definicao, assinatura);
    }
    return pesquisarNaMemoria(padrao, grupo);
}

ResultadoBusca BuscaCadastro::pesquisarNoBanco(const QString &padrao, const QString &grupo)
{
    IBQuery &q = d->pesquisa;
    q.Close();
    q.ParamByName("PADRAO").AsString(QLatin1Char('%') + padrao + QLatin1Char('%'));
    if (m_definicao.grupo)
        q.ParamByName("GRUPO").AsString(grupo);
    q.Open();
    const std::vector<std::vector<SqlValue>> linhas = q.TakeRows();
    q.Close();
    auto todas = std::make_shared<std::vector<int>>(linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i)
        (*todas)[i] = int(i);
    ResultadoBusca r;
    r.m_exibicao = exibicaoDe(m_definicao, linhas, 1);
    r.m_linhas = std::move(todas);
    return r;
}

ResultadoBusca BuscaCadastro::pesquisarNaMemoria(const QString &padrao, const QString &grupo) const
{
    const MemoriaBusca &m = *d->memoria;
    // Only rows of the asked kind; a kind nobody has matches nothing.
    int grupoPedido = -1;
    if (m_definicao.grupo) {
        grupoPedido = int(m.nomesGrupo.indexOf(grupo));
        if (grupoPedido < 0)
            return {};
    }
    const auto doGrupo = [&](size_t linha) { return grupoPedido < 0 || m.grupos[linha] == grupoPedido; };

    auto achadas = std::make_shared<std::vector<int>>();
    const QStringView todos(m.textos);
    const size_t n = m.exibicao->chaves.size();
    if (padrao.contains(u'%') || padrao.contains(u'_')) {
        const QString completo = QLatin1Char('%') + padrao + QLatin1Char('%');
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i) && like(todos.sliced(m.inicios[i], m.inicios[i + 1] - m.inicios[i] - 1), completo))
                achadas->push_back(int(i));
    } else if (padrao.isEmpty()) {
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i))
                achadas->push_back(int(i));
    } else {
        // Each hit names the row it falls in; the search goes on from the next row.
        qsizetype de = 0;
        while ((de = todos.indexOf(padrao, de)) >= 0) {
            const auto depois = std::upper_bound(m.inicios.begin(), m.inicios.end(), de);
            const size_t linha = size_t(depois - m.inicios.begin()) - 1;
            if (doGrupo(linha))
                achadas->push_back(int(linha));
            de = *depois;
        }
    }

    ResultadoBusca r;
    r.m_exibicao = m.exibicao;
    r.m_linhas = std::move(achadas);
    return r;
}

int ResultadoBusca::chave(int i) const
{
    return m_exibicao->chaves[size_t((*m_linhas)[size_t(i)])];
}

std::vector<ResultadoBusca::Linha> ResultadoBusca::linhas(int inicio, int quantas, const QStringList &campos) const
{
    std::vector<Linha> resultado;
    const int fim = std::min(total(), inicio + quantas);
    if (inicio >= fim)
        return resultado;
    std::vector<int> colunas;
    for (const QString &campo : campos)
        colunas.push_back(int(m_exibicao->colunas.indexOf(campo.toUpper())));
    resultado.reserve(size_t(fim - inicio));
    for (int i = inicio; i < fim; ++i) {
        const size_t linha = size_t((*m_linhas)[size_t(i)]);
        Linha l{m_exibicao->chaves[linha], {}};
        for (const int c : colunas)
            l.valores << (c >= 0 ? m_exibicao->valor(c, linha) : QString());
        resultado.push_back(std::move(l));
    }
    return resultado;
}

BuscasCadastro::BuscasCadastro(IBTransaction *transacao, bool emSegundoPlano)
    : m_carga(emSegundoPlano && transacao && transacao->DefaultDatabase()
                  ? std::make_shared<CargaBuscas>(transacao->DefaultDatabase())
                  : nullptr),
      emitentes(transacao, Emitentes, m_carga), clientes(transacao, Clientes, m_carga),
      produtosPorNome(transacao, ProdutosPorNome, m_carga),
      produtosPorReferencia(transacao, ProdutosPorReferencia, m_carga)
{
}

BuscasCadastro::~BuscasCadastro()
{
    if (m_carga)
        m_carga->parar();
}

void BuscasCadastro::carregarTodas()
{
    for (BuscaCadastro *b : {&clientes, &produtosPorNome, &produtosPorReferencia, &emitentes})
        b->precarregar();
}
