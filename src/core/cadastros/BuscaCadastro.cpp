#include "core/cadastros/BuscaCadastro.h"

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QObject>
#include <QStringView>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>

namespace {

// Past this many signature rows of one register, those of ended transactions are folded away.
constexpr qint64 LimiteMudancas = 500;
// Past this many changed rows the names are loaded whole again instead of row by row.
constexpr size_t LimiteReleitura = 2000;
// Rows read by key in one statement.
constexpr int ChavesPorLeitura = 50;
// Registers loaded at the same time, each by a thread with a connection of its own.
constexpr size_t MaximoDeThreads = 3;
// Names left by changes kept to be written over by later ones (see BuscaCadastro::Dados).
constexpr size_t MaximoDeReservas = 4;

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

bool ordemPelaChave(const DefinicaoBusca &definicao)
{
    return std::strcmp(definicao.ordem, definicao.chave) == 0;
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

// Where a text column's index keeps a value (UTF8, its own collation): trailing
// blanks left out, then code point by code point, a text before any longer one
// it begins. UTF-16 units above the surrogates come before the pairs.
int compararComoIndice(QStringView a, QStringView b)
{
    while (!a.isEmpty() && a.back() == u' ')
        a.chop(1);
    while (!b.isEmpty() && b.back() == u' ')
        b.chop(1);
    const auto peso = [](char16_t c) -> int {
        if (c >= 0xD800 && c <= 0xDFFF)
            return c + 0x2000;
        return c >= 0xE000 ? c - 0x800 : c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    qsizetype i = 0;
    // Four units at a time past the part they share (a load sorts 100,000 names).
    for (; i + 4 <= n; i += 4) {
        quint64 x, y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i)
        if (pa[i] != pb[i])
            return peso(pa[i]) < peso(pb[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The record number in a row's RDB$DB_KEY (relation, then the number, low byte
// first): rows of equal names follow it in the name index.
quint64 numeroDoRegistro(QByteArrayView b)
{
    if (b.size() < 8)
        return 0;
    const auto u = [&](int i) { return quint64(quint8(b[i])); };
    return u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24 | u(2) << 32 | u(3) << 40;
}

// The same from the value read (0 where the list is ordered by the key).
quint64 numeroDoRegistro(const SqlValue &v)
{
    if (const qint64 *n = std::get_if<qint64>(&v))
        return quint64(*n);
    const QByteArray *b = std::get_if<QByteArray>(&v);
    return b ? numeroDoRegistro(QByteArrayView(*b)) : 0;
}

QString comoTexto(const SqlValue &v)
{
    const QString *s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

} // namespace

// Room for `n` and some more, so that the rows a few changes add fit in the
// memory already held.
template <typename T> T comFolga(T n)
{
    return n + n / 32 + 64;
}

// Room for `n` in `v`, taken (with some more) only when what it holds is too
// small: memory written over again must not move to new pages for a few rows
// more, which a reserve of a larger size than it holds would do every time.
template <typename V> void reservarAoMenos(V &v, qsizetype n)
{
    if (qsizetype(v.capacity()) < n)
        v.reserve(comFolga(n));
}

// Texts one after the other and where each begins.
struct TextosBusca {
    QString texto;
    std::vector<qsizetype> inicios{0}; // one per text, and the end

    QStringView valor(size_t i) const { return QStringView(texto).sliced(inicios[i], inicios[i + 1] - inicios[i]); }
    void anexar(QStringView s)
    {
        texto += s;
        inicios.push_back(texto.size());
    }
    // The texts `de` to `ate` - 1 of `outros`.
    void anexar(const TextosBusca &outros, size_t de, size_t ate)
    {
        if (de >= ate)
            return;
        const qsizetype deslocamento = texto.size() - outros.inicios[de];
        texto += QStringView(outros.texto).sliced(outros.inicios[de], outros.inicios[ate] - outros.inicios[de]);
        for (size_t i = de + 1; i <= ate; ++i)
            inicios.push_back(outros.inicios[i] + deslocamento);
    }
    // Room for `linhas` texts of `caracteres` in all (see reservarAoMenos):
    // the copy a load makes is written over by a later change, which must
    // not need new memory for the rows it adds.
    void reservar(size_t linhas, qsizetype caracteres)
    {
        reservarAoMenos(inicios, qsizetype(linhas) + 1);
        reservarAoMenos(texto, caracteres);
    }
    // No texts, the memory kept (QString::clear would free it).
    void esvaziar()
    {
        texto.truncate(0);
        inicios.assign(1, 0);
    }
};

// The rows held of one register, in list order: each row's key, record
// number, kind (index into nomesGrupo), its searched text upper-cased with a
// NUL after it, and the shown columns. Never changed while a result holds
// it: changes are written into another one.
struct LinhasBusca {
    QStringList colunas;        // the shown columns, upper case
    int colunaDaOrdem = -1;     // the shown column the list is ordered by; -1: by key
    bool ordemConhecida = true; // the order below is the database's, so rows can be placed in it
    std::vector<int> chaves;
    std::vector<quint64> registros;
    std::vector<quint8> grupos;
    QStringList nomesGrupo;
    TextosBusca busca;
    std::vector<TextosBusca> exibidas;

    size_t tamanho() const { return chaves.size(); }

    quint8 grupo(const QString &valor)
    {
        qsizetype i = nomesGrupo.indexOf(valor);
        if (i < 0) {
            nomesGrupo << valor;
            i = nomesGrupo.size() - 1;
        }
        return quint8(std::min<qsizetype>(i, 255));
    }

    // The rows `de` to `ate` - 1 of `outras`, whose kinds this one already names.
    void anexar(const LinhasBusca &outras, size_t de, size_t ate)
    {
        if (de >= ate)
            return;
        chaves.insert(chaves.end(), outras.chaves.begin() + qsizetype(de), outras.chaves.begin() + qsizetype(ate));
        registros.insert(registros.end(), outras.registros.begin() + qsizetype(de),
                         outras.registros.begin() + qsizetype(ate));
        grupos.insert(grupos.end(), outras.grupos.begin() + qsizetype(de), outras.grupos.begin() + qsizetype(ate));
        busca.anexar(outras.busca, de, ate);
        for (size_t k = 0; k < exibidas.size(); ++k)
            exibidas[k].anexar(outras.exibidas[k], de, ate);
    }

    // Empty, with the columns, order and kinds of `outras` and room for `linhas`
    // rows of about its size. The memory this one holds is kept: writing into
    // it costs no page faults, which on some machines cost more than copying
    // every row (a whole copy of 100,000 rows into new memory takes thousands).
    void recomecarComo(const LinhasBusca &outras, size_t linhas)
    {
        colunas = outras.colunas;
        colunaDaOrdem = outras.colunaDaOrdem;
        ordemConhecida = outras.ordemConhecida;
        nomesGrupo = outras.nomesGrupo;
        chaves.clear();
        registros.clear();
        grupos.clear();
        busca.esvaziar();
        exibidas.resize(outras.exibidas.size());
        for (TextosBusca &t : exibidas)
            t.esvaziar();
        reservarAoMenos(chaves, qsizetype(linhas));
        reservarAoMenos(registros, qsizetype(linhas));
        reservarAoMenos(grupos, qsizetype(linhas));
        busca.reservar(linhas, outras.busca.texto.size());
        for (size_t k = 0; k < exibidas.size(); ++k)
            exibidas[k].reservar(linhas, outras.exibidas[k].texto.size());
    }

    // Row `i` against the row with `chave`, `registro` and order text `valor`, in list order.
    int comparar(size_t i, int chave, quint64 registro, QStringView valor) const
    {
        if (colunaDaOrdem >= 0) {
            if (const int c = compararComoIndice(exibidas[size_t(colunaDaOrdem)].valor(i), valor))
                return c;
            return registros[i] < registro ? -1 : (registros[i] > registro ? 1 : 0);
        }
        return chaves[i] < chave ? -1 : (chaves[i] > chave ? 1 : 0);
    }
};

// One row as read from the database: key, record number, upper-cased searched
// text, kind and shown columns (the statement's columns in that order).
struct LinhaLida {
    int chave = 0;
    quint64 registro = 0;
    QString busca, grupo;
    std::vector<QString> valores;

    explicit LinhaLida(const IBRow &l)
        : chave(int(l.AsLargeInt(0))), registro(numeroDoRegistro(l.Value(1))), busca(l.AsString(2)),
          grupo(l.AsString(3))
    {
        valores.reserve(size_t(l.FieldCount() - 4));
        for (int k = 4; k < l.FieldCount(); ++k)
            valores.push_back(l.AsString(k));
    }
    QStringView valorDaOrdem(int coluna) const
    {
        return coluna >= 0 ? QStringView(valores[size_t(coluna)]) : QStringView();
    }
};

// The change signature: count and sum of VERSAO of the register's rows in
// BUSCAS_MUDANCA as this transaction sees them, this transaction's own count
// of changes and its number.
struct AssinaturaBusca {
    qint64 contagem = -1, soma = -1, proprias = -1, transacao = -1;
    bool operator==(const AssinaturaBusca &) const = default;
};

// What the names held were brought up to date with.
struct EstadoBusca {
    AssinaturaBusca assinatura;
    std::map<qint64, qint64> transacoes; // the committed transactions applied (TRANSACAO -> VERSAO)
    qint64 dobradas = 0;                 // the sum of VERSAO folded away, as last read
    qint64 transacaoPropria = -1;        // the transaction `chavesProprias` were read in
    std::set<int> chavesProprias;        // rows read with that transaction's own changes
};

struct MemoriaBusca {
    std::shared_ptr<LinhasBusca> linhas;
    // Memory the next change is written into (see LinhasBusca::recomecarComo),
    // already touched by the thread that loaded the names.
    std::shared_ptr<LinhasBusca> reserva;
    EstadoBusca estado;
};

namespace {

QString sqlAssinatura()
{
    return QStringLiteral("select (select count(*) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "(select coalesce(sum(VERSAO), 0) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "UPPER(CAST(:TEXTO AS VARCHAR(8191))), "
                          "CAST(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', :CONTEXTO), '0') AS BIGINT), "
                          "CURRENT_TRANSACTION from RDB$DATABASE");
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
    r.transacao = a.Fields(4).AsLargeInt();
    a.Close();
    return r;
}

// The register's rows of BUSCAS_MUDANCA: the transactions (the row of
// transaction 0 holds what was folded away) and the signature they make.
struct MudancasLidas {
    std::map<qint64, qint64> transacoes;
    qint64 dobradas = 0, contagem = 0, soma = 0;
};

QString sqlMudancas()
{
    return QStringLiteral("select TRANSACAO, VERSAO from BUSCAS_MUDANCA where TABELA = :TABELA");
}

MudancasLidas lerMudancas(IBQuery &q, const DefinicaoBusca &definicao)
{
    q.Close();
    q.ParamByName("TABELA").AsString(texto(definicao.tabela));
    q.Open();
    MudancasLidas m;
    for (const std::vector<SqlValue> &l : q.TakeRows()) {
        const qint64 transacao = std::get<qint64>(l[0]);
        const qint64 versao = std::get<qint64>(l[1]);
        ++m.contagem;
        m.soma += versao;
        if (transacao == 0)
            m.dobradas = versao;
        else
            m.transacoes[transacao] = versao;
    }
    q.Close();
    return m;
}

// One more key than are read again one by one is enough to know there are too many.
QString sqlChaves()
{
    return QStringLiteral("select first %1 CHAVE from BUSCAS_CHAVE where TABELA = :TABELA and TRANSACAO = :TRANSACAO")
        .arg(LimiteReleitura + 1);
}

// The keys `transacao` changed in the register (past LimiteReleitura, not all of them).
void lerChaves(IBQuery &q, const DefinicaoBusca &definicao, qint64 transacao, std::set<int> &chaves)
{
    q.Close();
    q.ParamByName("TABELA").AsString(texto(definicao.tabela));
    q.ParamByName("TRANSACAO").AsInteger(transacao);
    q.Open();
    for (const std::vector<SqlValue> &l : q.TakeRows())
        chaves.insert(int(std::get<qint64>(l[0])));
    q.Close();
}

// Key, record number (the key's order needs none), upper-cased text, kind and
// the shown columns of the rows with a name, key 0 never.
QString sqlColunas(const DefinicaoBusca &definicao)
{
    return QStringLiteral("select %1, %2, UPPER(%3), %4, %5 from %6 where %1 <> 0 and %3 is not null")
        .arg(texto(definicao.chave), ordemPelaChave(definicao) ? QStringLiteral("0") : QStringLiteral("RDB$DB_KEY"),
             texto(definicao.coluna), definicao.grupo ? texto(definicao.grupo) : QStringLiteral("''"),
             texto(definicao.colunas), texto(definicao.tabela));
}

QString sqlLista(const DefinicaoBusca &definicao)
{
    return sqlColunas(definicao) + QStringLiteral(" order by %1").arg(texto(definicao.ordem));
}

QString sqlPorChave(const DefinicaoBusca &definicao)
{
    QStringList parametros;
    for (int i = 0; i < ChavesPorLeitura; ++i)
        parametros << QStringLiteral(":C%1").arg(i);
    return sqlColunas(definicao) + QStringLiteral(" and %1 in (%2)").arg(texto(definicao.chave), parametros.join(u','));
}

// The rows of `chaves` as they now stand (the deleted ones and those without
// a name are missing).
std::vector<LinhaLida> lerPorChave(IBQuery &q, const std::set<int> &chaves)
{
    std::vector<LinhaLida> lidas;
    const std::vector<int> todas(chaves.begin(), chaves.end());
    for (size_t i = 0; i < todas.size(); i += ChavesPorLeitura) {
        q.Close();
        for (int k = 0; k < ChavesPorLeitura; ++k)
            q.ParamByName(QStringLiteral("C%1").arg(k))
                .AsInteger(i + size_t(k) < todas.size() ? todas[i + size_t(k)] : 0);
        q.ReadRows([&](const IBRow &l) { lidas.emplace_back(l); });
    }
    return lidas;
}

std::shared_ptr<LinhasBusca> linhasVazias(const DefinicaoBusca &definicao)
{
    auto m = std::make_shared<LinhasBusca>();
    for (const QString &nome : texto(definicao.colunas).split(QLatin1Char(',')))
        m->colunas << nome.trimmed().toUpper();
    m->exibidas.resize(size_t(m->colunas.size()));
    if (!ordemPelaChave(definicao)) {
        m->colunaDaOrdem = int(m->colunas.indexOf(texto(definicao.ordem).toUpper()));
        // Ordered by a column not held: rows cannot be placed, only replaced.
        m->ordemConhecida = m->colunaDaOrdem >= 0;
    }
    return m;
}

void anexarLida(LinhasBusca &m, const LinhaLida &l)
{
    m.chaves.push_back(l.chave);
    m.registros.push_back(l.registro);
    m.grupos.push_back(m.grupo(l.grupo));
    m.busca.texto += l.busca;
    m.busca.texto += QChar(0);
    m.busca.inicios.push_back(m.busca.texto.size());
    for (size_t k = 0; k < m.exibidas.size(); ++k)
        m.exibidas[k].anexar(l.valores[k]);
}

// Whether this program puts the rows in the list's order exactly as the
// database does: by the key, or by a column of one index of its own in UTF8
// with its default collation (code points, then record numbers).
bool ordemReproduzivel(IBTransaction &tr, const DefinicaoBusca &definicao)
{
    if (ordemPelaChave(definicao))
        return true;
    IBQuery q(tr);
    q.setSQL(QStringLiteral(
        "select f.RDB$CHARACTER_SET_ID, coalesce(r.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0), "
        "(select count(*) from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "where i.RDB$RELATION_NAME = r.RDB$RELATION_NAME and s.RDB$FIELD_NAME = r.RDB$FIELD_NAME "
        "and i.RDB$SEGMENT_COUNT = 1 and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0) "
        "from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
        "where r.RDB$RELATION_NAME = :TABELA and r.RDB$FIELD_NAME = :COLUNA"));
    q.ParamByName("TABELA").AsString(texto(definicao.tabela));
    q.ParamByName("COLUNA").AsString(texto(definicao.ordem));
    q.Open();
    constexpr qint64 Utf8 = 4;
    return !q.Eof() && q.Fields(0).AsLargeInt() == Utf8 && q.Fields(1).AsLargeInt() == 0 &&
           q.Fields(2).AsLargeInt() > 0;
}

// Appends each row the list's statement reads (key, record number, upper-cased
// text, kind, shown columns: see sqlColunas) to the names, straight from the
// row as fetched.
class LeituraDaLista {
public:
    LeituraDaLista(LinhasBusca &linhas, bool ordemPelaChave) : m(linhas), registroPelaChave(ordemPelaChave) {}

    void operator()(const IBRow &l)
    {
        m.chaves.push_back(int(l.AsLargeInt(0)));
        m.registros.push_back(registroPelaChave ? quint64(l.AsLargeInt(1)) : numeroDoRegistro(l.Bytes(1)));
        m.grupos.push_back(grupo(l.Bytes(3)));
        l.AppendString(2, m.busca.texto);
        m.busca.texto += QChar(0);
        m.busca.inicios.push_back(m.busca.texto.size());
        for (size_t k = 0; k < m.exibidas.size(); ++k) {
            TextosBusca &t = m.exibidas[k];
            l.AppendString(int(k) + 4, t.texto);
            t.inicios.push_back(t.texto.size());
        }
    }

private:
    // The kinds met so far by their bytes (a few at most), each with its index.
    quint8 grupo(QByteArrayView bytes)
    {
        for (size_t i = 0; i < bytesGrupos.size(); ++i)
            if (bytesGrupos[i] == bytes)
                return indicesGrupos[i];
        bytesGrupos.push_back(bytes.toByteArray());
        indicesGrupos.push_back(m.grupo(QString::fromUtf8(bytes)));
        return indicesGrupos.back();
    }

    LinhasBusca &m;
    const bool registroPelaChave;
    std::vector<QByteArray> bytesGrupos;
    std::vector<quint8> indicesGrupos;
};

// The names of the list, in its order: sorted here when `ordenarAqui` (the
// table read as it lies, much faster than along the name index), else as the
// statement's ORDER BY reads them, which is then checked against the order
// rows are placed in afterwards; where the two disagree, changed rows can only
// replace rows in their place. The rows are read into memory the load's
// second copy (`reserva`) then takes: while loading, nothing but the two
// copies the names keep anyway is held.
void lerLista(IBQuery &q, const DefinicaoBusca &definicao, bool ordenarAqui, MemoriaBusca &r)
{
    std::shared_ptr<LinhasBusca> lidas = linhasVazias(definicao);
    q.Close();
    q.ReadRows(LeituraDaLista(*lidas, ordemPelaChave(definicao)));
    const size_t n = lidas->tamanho();
    const int coluna = lidas->colunaDaOrdem;
    const auto valorDaOrdem = [&](size_t i) {
        return coluna >= 0 ? lidas->exibidas[size_t(coluna)].valor(i) : QStringView();
    };
    std::vector<quint32> ordem(n);
    for (size_t i = 0; i < n; ++i)
        ordem[i] = quint32(i);
    if (ordenarAqui && coluna >= 0) {
        // By the order text (as LinhasBusca::comparar), each row's text found
        // once: the rows apart from the names, so the sort touches less memory.
        struct TextoDaOrdem {
            const char16_t *texto;
            quint32 tamanho, linha;
        };
        std::vector<TextoDaOrdem> textos(n);
        for (size_t i = 0; i < n; ++i) {
            const QStringView v = valorDaOrdem(i);
            textos[i] = {v.utf16(), quint32(v.size()), quint32(i)};
        }
        std::sort(textos.begin(), textos.end(), [&](const TextoDaOrdem &a, const TextoDaOrdem &b) {
            if (const int c = compararComoIndice(QStringView(a.texto, a.tamanho), QStringView(b.texto, b.tamanho)))
                return c < 0;
            return lidas->registros[a.linha] < lidas->registros[b.linha];
        });
        for (size_t i = 0; i < n; ++i)
            ordem[i] = textos[i].linha;
    } else if (ordenarAqui) {
        // The table as it lies is mostly in key order already.
        const auto pelaChave = [&](quint32 a, quint32 b) { return lidas->chaves[a] < lidas->chaves[b]; };
        if (!std::is_sorted(ordem.begin(), ordem.end(), pelaChave))
            std::sort(ordem.begin(), ordem.end(), pelaChave);
    } else {
        for (size_t i = 1; i < n && lidas->ordemConhecida; ++i)
            if (lidas->comparar(i - 1, lidas->chaves[i], lidas->registros[i], valorDaOrdem(i)) >= 0)
                lidas->ordemConhecida = false;
    }

    // The names held: exactly the room they take.
    auto m = std::make_shared<LinhasBusca>();
    m->colunas = lidas->colunas;
    m->colunaDaOrdem = lidas->colunaDaOrdem;
    m->ordemConhecida = lidas->ordemConhecida;
    m->nomesGrupo = lidas->nomesGrupo;
    m->exibidas.resize(lidas->exibidas.size());
    m->chaves.reserve(n);
    m->registros.reserve(n);
    m->grupos.reserve(n);
    m->busca.reservar(n, lidas->busca.texto.size());
    for (size_t k = 0; k < m->exibidas.size(); ++k)
        m->exibidas[k].reservar(n, lidas->exibidas[k].texto.size());
    // Runs of rows already in order are copied at once.
    for (size_t i = 0; i < n;) {
        size_t fim = i + 1;
        while (fim < n && ordem[fim] == ordem[fim - 1] + 1)
            ++fim;
        m->anexar(*lidas, ordem[i], ordem[fim - 1] + 1);
        i = fim;
    }

    // The memory of the first change, touched here (on the loading thread)
    // by a copy of the rows, so that change costs the searches no page faults.
    lidas->recomecarComo(*m, n);
    lidas->anexar(*m, 0, n);
    r.linhas = std::move(m);
    r.reserva = std::move(lidas);
}

// `velhas` with the rows of `chaves` as `lidas` hold them now: rows missing
// from `lidas` go, the others take their place in list order. Written into
// `reserva` when given (nothing else may hold it). Null when a row would move
// and the order is not known.
std::shared_ptr<LinhasBusca> aplicar(const LinhasBusca &velhas, const std::set<int> &chaves,
                                     const std::vector<LinhaLida> &lidas, std::shared_ptr<LinhasBusca> reserva)
{
    const size_t n = velhas.tamanho();
    const int coluna = velhas.colunaDaOrdem;
    std::unordered_set<int> relidas(chaves.begin(), chaves.end());
    std::vector<size_t> removidas;
    for (size_t i = 0; i < n; ++i)
        if (relidas.count(velhas.chaves[i]))
            removidas.push_back(i);

    struct Insercao {
        size_t antes; // the old row it goes before
        const LinhaLida *linha;
    };
    std::vector<Insercao> insercoes;
    insercoes.reserve(lidas.size());
    for (const LinhaLida &l : lidas) {
        const QStringView valor = l.valorDaOrdem(coluna);
        if (velhas.ordemConhecida) {
            size_t de = 0, ate = n;
            while (de < ate) {
                const size_t meio = de + (ate - de) / 2;
                if (velhas.comparar(meio, l.chave, l.registro, valor) < 0)
                    de = meio + 1;
                else
                    ate = meio;
            }
            insercoes.push_back({de, &l});
            continue;
        }
        // Back into its own place, when it was there and its order value stayed.
        const auto onde =
            std::find_if(removidas.begin(), removidas.end(), [&](size_t i) { return velhas.chaves[i] == l.chave; });
        if (onde == removidas.end() || velhas.registros[*onde] != l.registro ||
            (coluna >= 0 && velhas.exibidas[size_t(coluna)].valor(*onde) != valor))
            return nullptr;
        insercoes.push_back({*onde, &l});
    }
    std::sort(insercoes.begin(), insercoes.end(), [&](const Insercao &a, const Insercao &b) {
        if (a.antes != b.antes)
            return a.antes < b.antes;
        if (coluna >= 0) {
            if (const int c = compararComoIndice(a.linha->valorDaOrdem(coluna), b.linha->valorDaOrdem(coluna)))
                return c < 0;
            return a.linha->registro < b.linha->registro;
        }
        return a.linha->chave < b.linha->chave;
    });

    std::shared_ptr<LinhasBusca> novas = reserva ? std::move(reserva) : std::make_shared<LinhasBusca>();
    novas->recomecarComo(velhas, n - removidas.size() + insercoes.size());
    size_t atual = 0, insercao = 0, remocao = 0;
    for (;;) {
        size_t proxima = n;
        if (insercao < insercoes.size())
            proxima = std::min(proxima, insercoes[insercao].antes);
        if (remocao < removidas.size())
            proxima = std::min(proxima, removidas[remocao]);
        novas->anexar(velhas, atual, proxima);
        atual = proxima;
        while (insercao < insercoes.size() && insercoes[insercao].antes == atual)
            anexarLida(*novas, *insercoes[insercao++].linha);
        if (atual == n)
            break;
        if (remocao < removidas.size() && removidas[remocao] == atual) {
            ++remocao;
            ++atual;
        }
    }
    return novas;
}

// Folds away the signature rows of the transactions that have ended, adding
// their VERSAO to the register's row of transaction 0, so the sum stays and a
// search that had not applied one of them sees the difference. One
// workstation folds at a time: the row of transaction 0 is locked first, and
// another workstation folding at the same moment leaves it to that one.
void dobrarMudancas(IBDatabase *db)
{
    if (!db)
        return;
    IBTransaction tr(db);
    tr.setLockTimeout(1);
    try {
        tr.StartTransaction();
        IBQuery q(tr);
        q.setSQL(QStringLiteral("select MON$OLDEST_ACTIVE from MON$DATABASE"));
        q.Open();
        const qint64 limite = q.Fields(0).AsLargeInt();
        q.Close();
        q.setSQL(QStringLiteral("select distinct TABELA from BUSCAS_MUDANCA"));
        q.Open();
        QStringList tabelas;
        for (const std::vector<SqlValue> &l : q.TakeRows())
            tabelas << comoTexto(l[0]);
        q.Close();
        IBQuery trava(tr), soma(tr), escrita(tr);
        trava.setSQL(
            QStringLiteral("select VERSAO from BUSCAS_MUDANCA where TABELA = :TABELA and TRANSACAO = 0 with lock"));
        soma.setSQL(QStringLiteral("select coalesce(sum(VERSAO), 0) from BUSCAS_MUDANCA "
                                   "where TABELA = :TABELA and TRANSACAO <> 0 and TRANSACAO < :LIMITE"));
        for (const QString &tabela : tabelas) {
            trava.ParamByName("TABELA").AsString(tabela);
            trava.Open();
            const bool existe = !trava.Eof();
            const qint64 dobradas = existe ? trava.Fields(0).AsLargeInt() : 0;
            trava.Close();
            soma.ParamByName("TABELA").AsString(tabela);
            soma.ParamByName("LIMITE").AsInteger(limite);
            soma.Open();
            const qint64 somadas = soma.Fields(0).AsLargeInt();
            soma.Close();
            escrita.setSQL(existe ? QStringLiteral("update BUSCAS_MUDANCA set VERSAO = :VERSAO "
                                                   "where TABELA = :TABELA and TRANSACAO = 0")
                                  : QStringLiteral("insert into BUSCAS_MUDANCA (TABELA, TRANSACAO, VERSAO) "
                                                   "values (:TABELA, 0, :VERSAO)"));
            escrita.ParamByName("TABELA").AsString(tabela);
            escrita.ParamByName("VERSAO").AsInteger(dobradas + somadas);
            escrita.ExecSQL();
            for (const char *tabelaDeMudancas : {"BUSCAS_CHAVE", "BUSCAS_MUDANCA"}) {
                escrita.setSQL(QStringLiteral("delete from %1 where TABELA = :TABELA and TRANSACAO <> 0 "
                                              "and TRANSACAO < :LIMITE")
                                   .arg(QLatin1String(tabelaDeMudancas)));
                escrita.ParamByName("TABELA").AsString(tabela);
                escrita.ParamByName("LIMITE").AsInteger(limite);
                escrita.ExecSQL();
            }
        }
        tr.Commit();
    } catch (const DbError &) {
        // Rolled back with `tr`; the rows stay until the next fold.
    }
}

// The names of `definicao` read whole in `tr`, with the changes they hold:
// BUSCAS_MUDANCA is read before the rows, so the rows are never older than
// what they are said to hold.
MemoriaBusca carregarInteira(IBTransaction &tr, const DefinicaoBusca &definicao)
{
    IBQuery mudancas(tr);
    mudancas.setSQL(sqlMudancas());
    MudancasLidas m = lerMudancas(mudancas, definicao);
    const bool ordenarAqui = ordemReproduzivel(tr, definicao);
    IBQuery lista(tr);
    lista.setSQL(ordenarAqui ? sqlColunas(definicao) : sqlLista(definicao));
    MemoriaBusca r;
    lerLista(lista, definicao, ordenarAqui, r);
    r.estado.transacoes = std::move(m.transacoes);
    r.estado.dobradas = m.dobradas;
    r.estado.assinatura.contagem = m.contagem;
    r.estado.assinatura.soma = m.soma;
    return r;
}

// Where one search's load meets the thread that does it.
struct VagaCarga {
    bool pedida = false;                // asked for, not yet ended
    bool falhou = false;                // the thread cannot load it: loads run in the search's transaction
    std::optional<MemoriaBusca> pronta; // loaded, not yet taken
    std::function<void()> aviso;        // called on the searches' thread once it ended (touched only there)
};

} // namespace

// The threads that load the names, each with its own connection to the
// database, up to three registers at a time in the order asked (a load a
// search waits for goes first); they also fold the change rows away when a
// search asks for it.
class CargaBuscas {
public:
    explicit CargaBuscas(IBDatabase *principal) : m_receptor(std::make_unique<QObject>())
    {
        if (principal) {
            m_nome = principal->DatabaseName();
            m_parametros = principal->Params();
        }
    }

    ~CargaBuscas() { parar(); }

    // False when the thread cannot load it (the search then loads it itself).
    bool pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga)
    {
        std::lock_guard trava(m_trava);
        if (m_nome.isEmpty() || m_parar || m_falhou || vaga->falhou)
            return false;
        if (vaga->pedida) {
            // Still waiting its turn: it goes first, a search waits for it.
            const auto p = std::find_if(m_fila.begin(), m_fila.end(), [&](const Pedido &f) { return f.vaga == vaga; });
            if (p != m_fila.end() && p != m_fila.begin()) {
                Pedido esta = std::move(*p);
                m_fila.erase(p);
                m_fila.push_front(std::move(esta));
            }
            return true;
        }
        vaga->pedida = true;
        m_fila.push_back({&definicao, vaga});
        iniciar();
        return true;
    }

    // False when the threads cannot fold (the search then folds itself).
    bool dobrar()
    {
        std::lock_guard trava(m_trava);
        if (m_nome.isEmpty() || m_parar || m_falhou)
            return false;
        if (!m_dobraPedida) {
            m_dobraPedida = true;
            m_fila.push_back({nullptr, nullptr});
            iniciar();
        }
        return true;
    }

    std::optional<MemoriaBusca> tomar(VagaCarga &vaga)
    {
        std::lock_guard trava(m_trava);
        std::optional<MemoriaBusca> r = std::move(vaga.pronta);
        vaga.pronta.reset();
        return r;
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
        m_sinal.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    struct Pedido {
        const DefinicaoBusca *definicao; // null: fold the change rows
        std::shared_ptr<VagaCarga> vaga;
    };

    void iniciar()
    {
        if (m_threads.size() < MaximoDeThreads && m_fila.size() > m_livres)
            m_threads.emplace_back([this] { executar(); });
        m_sinal.notify_one();
    }

    // Tells the searches' thread that `vaga`'s load ended (once the receiver,
    // which lives there, is gone, nothing is called).
    void avisar(const std::shared_ptr<VagaCarga> &vaga)
    {
        QMetaObject::invokeMethod(
            m_receptor.get(),
            [vaga] {
                if (std::function<void()> f = std::exchange(vaga->aviso, {}))
                    f();
            },
            Qt::QueuedConnection);
    }

    // Under m_trava: the loads asked for end without names.
    void desistirDaFila(bool falhou)
    {
        for (Pedido &p : m_fila)
            if (p.vaga) {
                p.vaga->pedida = false;
                p.vaga->falhou = p.vaga->falhou || falhou;
                avisar(p.vaga);
            }
        m_fila.clear();
    }

    void executar()
    {
        IBDatabase db;
        try {
            db.setDatabaseName(m_nome);
            db.Params() = m_parametros;
            db.Open();
        } catch (...) {
            // The searches load in their own transactions.
            std::lock_guard trava(m_trava);
            m_falhou = true;
            desistirDaFila(true);
            return;
        }
        for (;;) {
            Pedido p;
            {
                std::unique_lock trava(m_trava);
                ++m_livres;
                m_sinal.wait(trava, [this] { return m_parar || !m_fila.empty(); });
                --m_livres;
                if (m_parar)
                    break;
                p = std::move(m_fila.front());
                m_fila.pop_front();
            }
            if (!p.definicao) {
                dobrarMudancas(&db);
                std::lock_guard trava(m_trava);
                m_dobraPedida = false;
                continue;
            }
            std::optional<MemoriaBusca> m;
            try {
                m = carregar(db, *p.definicao);
            } catch (...) {
                // This register is loaded by its search from now on.
            }
            std::lock_guard trava(m_trava);
            if (m)
                p.vaga->pronta = std::move(m);
            else
                p.vaga->falhou = true;
            p.vaga->pedida = false;
            avisar(p.vaga);
        }
        std::lock_guard trava(m_trava);
        desistirDaFila(false);
    }

    static MemoriaBusca carregar(IBDatabase &db, const DefinicaoBusca &definicao)
    {
        IBTransaction tr(&db);
        tr.StartTransaction();
        {
            IBQuery a(tr);
            a.setSQL(sqlAssinatura());
            if (lerAssinatura(a, definicao, QString(), nullptr).contagem > LimiteMudancas)
                dobrarMudancas(&db);
        }
        MemoriaBusca m = carregarInteira(tr, definicao);
        tr.Commit();
        return m;
    }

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

struct BuscaCadastro::Dados {
    std::shared_ptr<LinhasBusca> linhas;
    // Names before the changes applied (or the copy made by the load), written
    // over by a later change once no result holds them any more: those some
    // result still holds (costing no memory of their own while it does) and
    // one free at most.
    std::vector<std::shared_ptr<LinhasBusca>> reservas;
    std::shared_ptr<LinhasBusca> tomarReserva()
    {
        const auto livre = std::find_if(reservas.begin(), reservas.end(),
                                        [](const std::shared_ptr<LinhasBusca> &r) { return r.use_count() == 1; });
        if (livre == reservas.end())
            return nullptr;
        std::shared_ptr<LinhasBusca> r = std::move(*livre);
        reservas.erase(livre);
        return r;
    }
    void guardarReserva(std::shared_ptr<LinhasBusca> r)
    {
        if (r)
            reservas.insert(reservas.begin(), std::move(r));
        bool umaLivre = false;
        std::erase_if(reservas, [&](const std::shared_ptr<LinhasBusca> &p) {
            if (p.use_count() != 1)
                return false;
            return std::exchange(umaLivre, true);
        });
        // Each list holds one result: more held than that are let go to their holders.
        if (reservas.size() > MaximoDeReservas)
            reservas.resize(MaximoDeReservas);
    }
    EstadoBusca estado;
    // The last search answered from `linhas` as they still are: a text that
    // begins with its text, of the same kind, matches only rows it found (the
    // pattern is "%" + text + "%", wildcards included), so only those are
    // scanned. Forgotten whenever `linhas` may have changed.
    struct UltimaBusca {
        QString padrao;
        int grupo = -1;
        std::shared_ptr<const std::vector<int>> linhas;
    } ultima;
    std::shared_ptr<VagaCarga> vaga = std::make_shared<VagaCarga>();
    IBQuery assinatura, mudancas, chaves, porChave;
};

BuscaCadastro::BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                             std::shared_ptr<CargaBuscas> carga)
    : m_transacao(transacao), m_definicao(definicao), m_carga(std::move(carga)), d(std::make_unique<Dados>())
{
    for (IBQuery *q : {&d->assinatura, &d->mudancas, &d->chaves, &d->porChave})
        q->setTransaction(transacao);
    d->assinatura.setSQL(sqlAssinatura());
    d->mudancas.setSQL(sqlMudancas());
    d->chaves.setSQL(sqlChaves());
    d->porChave.setSQL(sqlPorChave(definicao));
}

BuscaCadastro::~BuscaCadastro() = default;

int BuscaCadastro::linhasCarregadas() const
{
    return d->linhas ? int(d->linhas->tamanho()) : 0;
}

bool BuscaCadastro::carregando() const
{
    return m_carga && m_carga->pedida(*d->vaga);
}

void BuscaCadastro::precarregar()
{
    if (m_carga && !d->linhas)
        m_carga->pedir(m_definicao, d->vaga);
}

ResultadoBusca BuscaCadastro::pesquisar(const QString &textoDigitado, const QString &grupo,
                                        std::function<void()> quandoPronta)
{
    QString padrao;
    const AssinaturaBusca assinatura = lerAssinatura(d->assinatura, m_definicao, textoDigitado, &padrao);
    bool tomada = false;
    if (m_carga) {
        if (std::optional<MemoriaBusca> pronta = m_carga->tomar(*d->vaga)) {
            d->linhas = std::move(pronta->linhas);
            d->reservas.clear();
            d->guardarReserva(std::move(pronta->reserva));
            d->estado = std::move(pronta->estado);
            tomada = true;
        }
    }
    // The names held change only below, and only when the signature moved
    // (or nothing is held): then the last search says nothing of them.
    if (tomada || !d->linhas || !(assinatura == d->estado.assinatura))
        d->ultima = {};
    if (!d->linhas || (!(assinatura == d->estado.assinatura) && !atualizar(assinatura))) {
        d->linhas.reset();
        d->reservas.clear();
        if (m_carga && m_carga->pedir(m_definicao, d->vaga)) {
            d->vaga->aviso = std::move(quandoPronta);
            ResultadoBusca r;
            r.m_pendente = true;
            return r;
        }
        carregarAqui(assinatura);
    }
    return pesquisarNaMemoria(padrao, grupo);
}

// Brings the names held up to the changes of every transaction committed
// since (in whatever order they committed) and of this one, reading only
// their rows. False when they must be loaded whole: a transaction this search
// never applied was folded away, or too many rows changed.
bool BuscaCadastro::atualizar(const AssinaturaBusca &assinatura)
{
    EstadoBusca &e = d->estado;
    const MudancasLidas m = lerMudancas(d->mudancas, m_definicao);
    qint64 sumidas = 0;
    for (const auto &[transacao, versao] : e.transacoes)
        if (!m.transacoes.count(transacao))
            sumidas += versao;
    if (m.dobradas - e.dobradas != sumidas)
        return false;
    // The rows read with this transaction's own changes are read again: it
    // may have ended since, committed or rolled back.
    std::set<int> chaves = e.chavesProprias;
    std::set<int> proprias;
    for (const auto &[transacao, versao] : m.transacoes) {
        if (transacao == assinatura.transacao)
            lerChaves(d->chaves, m_definicao, transacao, proprias);
        else if (!e.transacoes.count(transacao))
            lerChaves(d->chaves, m_definicao, transacao, chaves);
        if (chaves.size() + proprias.size() > LimiteReleitura)
            return false;
    }
    chaves.insert(proprias.begin(), proprias.end());
    if (!chaves.empty()) {
        // Written over the memory of names some change left, one no result shows.
        std::shared_ptr<LinhasBusca> novas =
            aplicar(*d->linhas, chaves, lerPorChave(d->porChave, chaves), d->tomarReserva());
        if (!novas)
            return false;
        d->guardarReserva(std::exchange(d->linhas, std::move(novas)));
    }
    e.transacoes = m.transacoes;
    e.transacoes.erase(assinatura.transacao);
    e.dobradas = m.dobradas;
    e.assinatura = {m.contagem, m.soma, assinatura.proprias, assinatura.transacao};
    e.transacaoPropria = assinatura.transacao;
    e.chavesProprias = std::move(proprias);
    if (m.contagem > LimiteMudancas && !(m_carga && m_carga->dobrar()))
        dobrarMudancas(m_transacao ? m_transacao->DefaultDatabase() : nullptr);
    return true;
}

// Loads the names whole in this transaction, with its own changes.
void BuscaCadastro::carregarAqui(const AssinaturaBusca &assinatura)
{
    if (assinatura.contagem > LimiteMudancas)
        dobrarMudancas(m_transacao ? m_transacao->DefaultDatabase() : nullptr);
    MemoriaBusca m = carregarInteira(*m_transacao, m_definicao);
    EstadoBusca &e = m.estado;
    std::set<int> proprias;
    if (e.transacoes.erase(assinatura.transacao))
        lerChaves(d->chaves, m_definicao, assinatura.transacao, proprias);
    e.assinatura.proprias = assinatura.proprias;
    e.assinatura.transacao = assinatura.transacao;
    e.transacaoPropria = assinatura.transacao;
    e.chavesProprias = std::move(proprias);
    d->linhas = std::move(m.linhas);
    d->reservas.clear();
    d->guardarReserva(std::move(m.reserva));
    d->estado = std::move(e);
}

ResultadoBusca BuscaCadastro::pesquisarNaMemoria(const QString &padrao, const QString &grupo)
{
    const LinhasBusca &m = *d->linhas;
    ResultadoBusca r;
    // Only rows of the asked kind; a kind nobody has matches nothing.
    int grupoPedido = -1;
    if (m_definicao.grupo) {
        grupoPedido = int(m.nomesGrupo.indexOf(grupo));
        if (grupoPedido < 0) {
            d->ultima = {};
            return r;
        }
    }
    const auto doGrupo = [&](size_t linha) { return grupoPedido < 0 || m.grupos[linha] == grupoPedido; };

    auto achadas = std::make_shared<std::vector<int>>();
    const QStringView todos(m.busca.texto);
    const std::vector<qsizetype> &inicios = m.busca.inicios;
    // Row `i`'s text, without the NUL that ends it.
    const auto textoDaLinha = [&](size_t i) { return todos.sliced(inicios[i], inicios[i + 1] - inicios[i] - 1); };
    const size_t n = m.tamanho();
    const bool curinga = padrao.contains(u'%') || padrao.contains(u'_');
    const QString completo = curinga ? QLatin1Char('%') + padrao + QLatin1Char('%') : QString();
    const Dados::UltimaBusca &ultima = d->ultima;
    // A NUL typed would match across rows in the whole scan below: such a text is always scanned whole.
    if (ultima.linhas && ultima.grupo == grupoPedido && padrao.startsWith(ultima.padrao) &&
        !padrao.contains(QChar(0))) {
        achadas->reserve(ultima.linhas->size());
        for (const int linha : *ultima.linhas) {
            const QStringView s = textoDaLinha(size_t(linha));
            if (curinga ? like(s, completo) : s.contains(padrao))
                achadas->push_back(linha);
        }
    } else if (curinga) {
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i) && like(textoDaLinha(i), completo))
                achadas->push_back(int(i));
    } else if (padrao.isEmpty()) {
        for (size_t i = 0; i < n; ++i)
            if (doGrupo(i))
                achadas->push_back(int(i));
    } else {
        // Each hit names the row it falls in (hits only move forward, so
        // does the row); the search goes on from the next row.
        qsizetype de = 0;
        size_t linha = 0;
        while ((de = todos.indexOf(padrao, de)) >= 0) {
            while (inicios[linha + 1] <= de)
                ++linha;
            if (doGrupo(linha))
                achadas->push_back(int(linha));
            de = inicios[++linha];
        }
    }

    d->ultima = {padrao, grupoPedido, achadas};
    // A result without rows holds no names: the memory it would keep is free for the next change.
    if (!achadas->empty()) {
        r.m_memoria = d->linhas;
        r.m_linhas = std::move(achadas);
    }
    return r;
}

int ResultadoBusca::chave(int i) const
{
    return m_memoria->chaves[size_t((*m_linhas)[size_t(i)])];
}

std::vector<ResultadoBusca::Linha> ResultadoBusca::linhas(int inicio, int quantas, const QStringList &campos) const
{
    std::vector<Linha> resultado;
    const int fim = std::min(total(), inicio + quantas);
    if (inicio >= fim)
        return resultado;
    std::vector<int> colunas;
    for (const QString &campo : campos)
        colunas.push_back(int(m_memoria->colunas.indexOf(campo.toUpper())));
    resultado.reserve(size_t(fim - inicio));
    for (int i = inicio; i < fim; ++i) {
        const size_t linha = size_t((*m_linhas)[size_t(i)]);
        Linha l{m_memoria->chaves[linha], {}};
        for (const int c : colunas)
            l.valores << (c >= 0 ? m_memoria->exibidas[size_t(c)].valor(linha).toString() : QString());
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

bool BuscasCadastro::carregando() const
{
    return clientes.carregando() || produtosPorNome.carregando() || produtosPorReferencia.carregando() ||
           emitentes.carregando();
}
