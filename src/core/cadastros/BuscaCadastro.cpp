#include "core/cadastros/BuscaCadastro.h"

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QStringView>
#include <algorithm>

namespace {

// Past this many signature rows of one register, those of ended transactions are folded away.
constexpr qint64 LimiteMudancas = 500;

const DefinicaoBusca Emitentes = {"SINTEGRA_INFO", "COD_SINTEGRA_INFO", "NOME_CONTRIBUINTE", nullptr,
                                  "NOME_CONTRIBUINTE", "NOME_CONTRIBUINTE, UF, CGC"};
const DefinicaoBusca Clientes = {"CADASTRO", "CODCLI", "NOME", "TIPO", "NOME", "NOME, UF, CGCCPF"};
const DefinicaoBusca ProdutosPorNome = {"PRODUTOS", "COD_PRODUTOS", "NOME", nullptr, "COD_PRODUTOS",
                                        "REFERENCIA, NOME"};
const DefinicaoBusca ProdutosPorReferencia = {"PRODUTOS", "COD_PRODUTOS", "REFERENCIA", nullptr, "COD_PRODUTOS",
                                              "REFERENCIA, NOME"};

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
void dobrarMudancas(IBTransaction *principal)
{
    IBDatabase *db = principal ? principal->DefaultDatabase() : nullptr;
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
    std::vector<std::vector<qsizetype>> inicios;   // per column: one per row, and the end

    QString valor(int coluna, size_t linha) const
    {
        const std::vector<qsizetype> &i = inicios[size_t(coluna)];
        return textos[size_t(coluna)].mid(i[linha], i[linha + 1] - i[linha]);
    }
};

// What is held of one register: its texts one after the other (a NUL between
// two), where each begins, and each row's key and kind, in list order.
struct BuscaCadastro::Dados {
    bool carregado = false;
    // The change signature the texts were loaded under: the count and sum of
    // the committed changes, and this transaction's own changes.
    qint64 contagem = -1, soma = -1, proprias = -1;
    QString textos;
    std::vector<qsizetype> inicios;    // one per row, and the end
    std::vector<quint8> grupos;        // index into nomesGrupo
    std::shared_ptr<ExibicaoBusca> exibicao;
    QStringList nomesGrupo;
    IBQuery assinatura, carga;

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

BuscaCadastro::BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao)
    : m_transacao(transacao), m_definicao(definicao), d(std::make_unique<Dados>())
{
    d->assinatura.setTransaction(transacao);
    d->assinatura.setSQL(
        QStringLiteral("select (select count(*) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                       "(select sum(VERSAO) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                       "UPPER(CAST(:TEXTO AS VARCHAR(8191))), "
                       "CAST(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', :CONTEXTO), '0') AS BIGINT) "
                       "from RDB$DATABASE"));
    d->carga.setTransaction(transacao);
    QString sql = QStringLiteral("select %1, UPPER(%2), %3")
                      .arg(texto(definicao.chave), texto(definicao.coluna),
                           definicao.grupo ? texto(definicao.grupo) : QStringLiteral("''"));
    sql += QStringLiteral(", ") + texto(definicao.colunas);
    sql += QStringLiteral(" from %1 where %2 <> 0 and %3 is not null order by %4")
               .arg(texto(definicao.tabela), texto(definicao.chave), texto(definicao.coluna),
                    texto(definicao.ordem));
    d->carga.setSQL(sql);
}

BuscaCadastro::~BuscaCadastro() = default;

int BuscaCadastro::linhasCarregadas() const
{
    return d->carregado ? int(d->exibicao->chaves.size()) : 0;
}

ResultadoBusca BuscaCadastro::pesquisar(const QString &textoDigitado, const QString &grupo)
{
    // The signature and the typed text upper-cased exactly as the database
    // upper-cases the column.
    IBQuery &a = d->assinatura;
    qint64 contagem = 0, soma = 0, proprias = 0;
    QString padrao;
    const auto lerAssinatura = [&] {
        a.Close();
        a.ParamByName("TABELA").AsString(texto(m_definicao.tabela));
        a.ParamByName("TEXTO").AsString(textoDigitado);
        a.ParamByName("CONTEXTO").AsString(QStringLiteral("BUSCAS_") + texto(m_definicao.tabela));
        a.Open();
        contagem = a.Fields(0).AsLargeInt();
        soma = a.Fields(1).AsLargeInt();
        padrao = a.Fields(2).AsString();
        proprias = a.Fields(3).AsLargeInt();
        a.Close();
    };
    lerAssinatura();

    if (!d->carregado || contagem != d->contagem || soma != d->soma || proprias != d->proprias) {
        if (contagem > LimiteMudancas) {
            dobrarMudancas(m_transacao);
            lerAssinatura();
        }
        IBQuery &c = d->carga;
        c.Close();
        c.Open();
        std::vector<std::vector<SqlValue>> linhas = c.TakeRows();
        c.Close();
        auto exibicao = std::make_shared<ExibicaoBusca>();
        for (const QString &nome : texto(m_definicao.colunas).split(QLatin1Char(',')))
            exibicao->colunas << nome.trimmed().toUpper();
        const qsizetype nColunas = exibicao->colunas.size();
        exibicao->textos.resize(size_t(nColunas));
        exibicao->inicios.resize(size_t(nColunas));
        const auto comoTexto = [](const SqlValue &v) {
            const QString *s = std::get_if<QString>(&v);
            return s ? *s : QString();
        };
        d->textos.clear();
        d->inicios.clear();
        d->grupos.clear();
        d->nomesGrupo.clear();
        qsizetype tamanho = 0;
        for (const auto &l : linhas)
            tamanho += comoTexto(l[1]).size() + 1;
        d->textos.reserve(tamanho);
        d->inicios.reserve(linhas.size() + 1);
        exibicao->chaves.reserve(linhas.size());
        for (auto &i : exibicao->inicios)
            i.reserve(linhas.size() + 1);
        for (const auto &l : linhas) {
            d->inicios.push_back(d->textos.size());
            d->textos += comoTexto(l[1]);
            d->textos += QChar(0);
            exibicao->chaves.push_back(int(std::get<qint64>(l[0])));
            d->grupos.push_back(d->grupo(comoTexto(l[2])));
            for (qsizetype k = 0; k < nColunas; ++k) {
                exibicao->inicios[size_t(k)].push_back(exibicao->textos[size_t(k)].size());
                exibicao->textos[size_t(k)] += comoTexto(l[size_t(3 + k)]);
            }
        }
        d->inicios.push_back(d->textos.size());
        for (qsizetype k = 0; k < nColunas; ++k)
            exibicao->inicios[size_t(k)].push_back(exibicao->textos[size_t(k)].size());
        d->exibicao = std::move(exibicao);
        d->contagem = contagem;
        d->soma = soma;
        d->proprias = proprias;
        d->carregado = true;
    }

    // Only rows of the asked kind; a kind nobody has matches nothing.
    int grupoPedido = -1;
    if (m_definicao.grupo) {
        grupoPedido = int(d->nomesGrupo.indexOf(grupo));
        if (grupoPedido < 0)
            return {};
    }
    const auto doGrupo = [&](size_t linha) { return grupoPedido < 0 || d->grupos[linha] == grupoPedido; };

    auto achadas = std::make_shared<std::vector<int>>();
    const QStringView todos(d->textos);
    const size_t n = d->exibicao->chaves.size();
    if (padrao.contains(u'%') || padrao.contains(u'_')) {
        const QString completo = QLatin1Char('%') + padrao + QLatin1Char('%');
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i)
                && like(todos.sliced(d->inicios[i], d->inicios[i + 1] - d->inicios[i] - 1), completo))
                achadas->push_back(int(i));
    } else if (padrao.isEmpty()) {
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i))
                achadas->push_back(int(i));
    } else {
        // Each hit names the row it falls in; the search goes on from the next row.
        qsizetype de = 0;
        while ((de = todos.indexOf(padrao, de)) >= 0) {
            const auto depois = std::upper_bound(d->inicios.begin(), d->inicios.end(), de);
            const size_t linha = size_t(depois - d->inicios.begin()) - 1;
            if (doGrupo(linha))
                achadas->push_back(int(linha));
            de = *depois;
        }
    }

    ResultadoBusca r;
    r.m_exibicao = d->exibicao;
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

BuscasCadastro::BuscasCadastro(IBTransaction *transacao)
    : emitentes(transacao, Emitentes)
    , clientes(transacao, Clientes)
    , produtosPorNome(transacao, ProdutosPorNome)
    , produtosPorReferencia(transacao, ProdutosPorReferencia)
{
}
