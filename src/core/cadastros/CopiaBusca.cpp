#include "core/cadastros/CopiaBusca.h"

#include "platform/db/IBDatabase.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ArquivoRegular.h"
#include "platform/system/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>
#include <cstring>

namespace {

constexpr char Marca[8] = {'V', 'O', 'B', 'U', 'S', 'C', 'A', '\x1A'};
constexpr quint32 Versao = 1;
// The longest text of the file's head (statement, identity, names of columns and kinds).
constexpr quint32 MaximoDeUmTexto = 1 << 16;
// Kinds are told apart by one byte a row.
constexpr quint32 MaximoDeGrupos = 256;

// The arrays are written and read as memory holds them, which is the file's
// order on little-endian machines only: elsewhere there are no copies.
constexpr bool CopiasPossiveis = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
static_assert(sizeof(qsizetype) == sizeof(qint64) && sizeof(QChar) == sizeof(quint16));

QString textoDaDefinicao(const DefinicaoBusca &definicao)
{
    return sqlColunas(definicao) + QStringLiteral(" order by ") + texto(definicao.ordem);
}

// What follows each `alinhar` starts at a multiple of 8 bytes from the
// file's start: the arrays and the texts read in place are aligned in memory.
constexpr qint64 Alinhamento = 8;

class Escrita {
public:
    QByteArray bytes;

    void dados(const void *p, size_t n) { bytes.append(static_cast<const char *>(p), qsizetype(n)); }
    template <typename T> void valor(T v) { dados(&v, sizeof v); }
    void alinhar()
    {
        while (bytes.size() % Alinhamento)
            bytes.append('\0');
    }
    template <typename T> void vetor(const std::vector<T> &v)
    {
        alinhar();
        dados(v.data(), v.size() * sizeof(T));
    }
    void curto(const QString &s)
    {
        valor(quint32(s.size()));
        dados(s.constData(), size_t(s.size()) * sizeof(QChar));
    }
    void curtos(const QStringList &l)
    {
        valor(quint32(l.size()));
        for (const QString &s : l)
            curto(s);
    }
    void textos(const TextosBusca &t)
    {
        valor(qint64(t.texto.size()));
        vetor(t.inicios);
        alinhar();
        dados(t.texto.constData(), size_t(t.texto.size()) * sizeof(QChar));
    }
};

// Reads the mapped file from where it stands, never past its end: every
// count is checked against the bytes left before anything is made that size.
// The arrays are copied out; the searched and shown texts stay where they lie
// (QString::fromRawData, the mapping kept by the names: LinhasBusca::origem),
// so reading them touches no new memory.
class Leitura {
public:
    Leitura(const uchar *dados, qint64 tamanho) : m_inicio(dados), m_p(dados), m_fim(dados + tamanho) {}

    qint64 resto() const { return m_fim - m_p; }
    bool dados(void *p, qint64 n)
    {
        if (n < 0 || n > resto())
            return false;
        // An empty text or array may have no storage at all (a null `p`),
        // which memcpy may not be given even for no bytes.
        if (n > 0)
            std::memcpy(p, m_p, size_t(n));
        m_p += n;
        return true;
    }
    template <typename T> bool valor(T &v) { return dados(&v, sizeof v); }
    bool alinhar()
    {
        const qint64 n = (Alinhamento - (m_p - m_inicio) % Alinhamento) % Alinhamento;
        if (n > resto())
            return false;
        m_p += n;
        return true;
    }
    bool cabem(quint64 n, size_t tamanho) const { return n <= quint64(resto()) / tamanho; }
    template <typename T> bool vetor(std::vector<T> &v, quint64 n)
    {
        if (!alinhar() || !cabem(n, sizeof(T)))
            return false;
        v.resize(size_t(n));
        return dados(v.data(), qint64(n * sizeof(T)));
    }
    bool curto(QString &s)
    {
        quint32 n = 0;
        if (!valor(n) || n > MaximoDeUmTexto || !cabem(n, sizeof(QChar)))
            return false;
        s.resize(qsizetype(n));
        return dados(s.data(), qint64(n * sizeof(QChar)));
    }
    bool curtos(QStringList &l, quint32 maximo)
    {
        quint32 n = 0;
        if (!valor(n) || n > maximo)
            return false;
        l.clear();
        for (quint32 i = 0; i < n; ++i) {
            QString s;
            if (!curto(s))
                return false;
            l << s;
        }
        return true;
    }
    bool textos(TextosBusca &t, size_t linhas)
    {
        qint64 tamanho = 0;
        if (!valor(tamanho) || tamanho < 0 || !vetor(t.inicios, quint64(linhas) + 1) || !alinhar() ||
            !cabem(quint64(tamanho), sizeof(QChar)))
            return false;
        t.texto = QString::fromRawData(reinterpret_cast<const QChar *>(m_p), qsizetype(tamanho));
        m_p += tamanho * qint64(sizeof(QChar));
        return true;
    }
    bool noFim() const { return m_p == m_fim; }

private:
    const uchar *m_inicio, *m_p, *m_fim;
};

// Whether `t` holds `linhas` texts lying one after the other within its
// text, the first at its start and the last ending at its end; with
// `comNul`, each ends with a NUL (so none is empty), as the searched texts do.
bool textosValidos(const TextosBusca &t, size_t linhas, bool comNul)
{
    const std::vector<qsizetype> &i = t.inicios;
    if (i.size() != linhas + 1 || i.front() != 0 || i.back() != t.texto.size())
        return false;
    const QChar *s = t.texto.constData();
    for (size_t k = 0; k < linhas; ++k) {
        if (comNul ? (i[k + 1] <= i[k] || !s[i[k + 1] - 1].isNull()) : i[k + 1] < i[k])
            return false;
    }
    return true;
}

bool linhasValidas(const LinhasBusca &m)
{
    const size_t n = m.chaves.size();
    if (m.registros.size() != n || m.grupos.size() != n || m.exibidas.size() != size_t(m.colunas.size()) ||
        m.colunaDaOrdem < -1 || m.colunaDaOrdem >= m.colunas.size())
        return false;
    const quint8 grupos = quint8(m.nomesGrupo.size() - 1);
    if (n > 0 &&
        (m.nomesGrupo.isEmpty() || std::any_of(m.grupos.begin(), m.grupos.end(), [&](quint8 g) { return g > grupos; })))
        return false;
    if (!textosValidos(m.busca, n, true))
        return false;
    return std::all_of(m.exibidas.begin(), m.exibidas.end(),
                       [&](const TextosBusca &t) { return textosValidos(t, n, false); });
}

} // namespace

std::optional<CopiaBusca> lerCopia(const QString &caminho, const DefinicaoBusca &definicao,
                                   const IdentidadeBanco &identidade)
{
    if (!CopiasPossiveis || identidade.criacao.isEmpty())
        return std::nullopt;
    std::shared_ptr<const ArquivoMapeado> arquivo = mapearArquivoRegular(caminho);
    if (!arquivo)
        return std::nullopt;
    Leitura l(arquivo->dados(), arquivo->tamanho());
    char marca[sizeof Marca];
    quint32 versao = 0;
    QString lida, conexao, criacao;
    if (!l.dados(marca, sizeof marca) || std::memcmp(marca, Marca, sizeof Marca) != 0 || !l.valor(versao) ||
        versao != Versao || !l.curto(lida) || lida != textoDaDefinicao(definicao) || !l.curto(conexao) ||
        !l.curto(criacao) || !(IdentidadeBanco{conexao, criacao} == identidade))
        return std::nullopt;

    CopiaBusca c;
    EstadoBusca &e = c.estado;
    quint64 transacoes = 0;
    if (!l.valor(e.assinatura.contagem) || !l.valor(e.assinatura.soma) || !l.valor(e.dobradas) ||
        !l.valor(transacoes) || !l.cabem(transacoes, 2 * sizeof(qint64)))
        return std::nullopt;
    for (quint64 i = 0; i < transacoes; ++i) {
        qint64 transacao = 0, versaoDela = 0;
        if (!l.valor(transacao) || !l.valor(versaoDela))
            return std::nullopt;
        e.transacoes.emplace(transacao, versaoDela);
    }

    auto m = std::make_shared<LinhasBusca>();
    qint32 colunaDaOrdem = 0;
    quint8 ordemConhecida = 0;
    quint64 n = 0;
    if (!l.curtos(m->colunas, MaximoDeUmTexto) || !l.valor(colunaDaOrdem) || !l.valor(ordemConhecida) ||
        ordemConhecida > 1 || !l.curtos(m->nomesGrupo, MaximoDeGrupos) || !l.valor(n) || !l.vetor(m->chaves, n) ||
        !l.vetor(m->registros, n) || !l.vetor(m->grupos, n) || !l.textos(m->busca, n))
        return std::nullopt;
    m->colunaDaOrdem = colunaDaOrdem;
    m->ordemConhecida = ordemConhecida != 0;
    m->exibidas.resize(size_t(m->colunas.size()));
    for (TextosBusca &t : m->exibidas)
        if (!l.textos(t, n))
            return std::nullopt;
    if (!l.noFim() || !linhasValidas(*m))
        return std::nullopt;
    m->origem = std::move(arquivo);
    c.linhas = std::move(m);
    return c;
}

IdentidadeBanco lerIdentidade(IBTransaction &tr, const QString &conexao)
{
    const IBDatabase *db = tr.DefaultDatabase();
    // Without the creation date no copy is trusted.
    return {conexao, db ? db->CreationStamp() : QString()};
}

QString pastaDasCopias(const QString &pastaDoPrograma)
{
    return pastaDoPrograma + QStringLiteral("/Buscas");
}

QString caminhoDaCopia(const QString &pasta, const QString &conexao, const DefinicaoBusca &definicao)
{
    const QByteArray chave = (conexao + QChar(0) + textoDaDefinicao(definicao)).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(chave, QCryptographicHash::Sha256).toHex().left(40);
    return pasta + QLatin1Char('/') + QLatin1String(hash) + QStringLiteral(".busca");
}

bool gravarCopia(const QString &caminho, const DefinicaoBusca &definicao, const IdentidadeBanco &identidade,
                 const LinhasBusca &linhas, const EstadoBusca &estado)
{
    if (!CopiasPossiveis || identidade.criacao.isEmpty())
        return false;

    Escrita e;
    qsizetype caracteres = linhas.busca.texto.size();
    for (const TextosBusca &t : linhas.exibidas)
        caracteres += t.texto.size();
    const size_t n = linhas.tamanho();
    e.bytes.reserve(4096 + qsizetype(n * (sizeof(int) + sizeof(quint64) + 1 + 8 * (1 + linhas.exibidas.size()))) +
                    caracteres * qsizetype(sizeof(QChar)));
    e.dados(Marca, sizeof Marca);
    e.valor(Versao);
    e.curto(textoDaDefinicao(definicao));
    e.curto(identidade.conexao);
    e.curto(identidade.criacao);
    e.valor(qint64(estado.assinatura.contagem));
    e.valor(qint64(estado.assinatura.soma));
    e.valor(qint64(estado.dobradas));
    e.valor(quint64(estado.transacoes.size()));
    for (const auto &[transacao, versao] : estado.transacoes) {
        e.valor(qint64(transacao));
        e.valor(qint64(versao));
    }
    e.curtos(linhas.colunas);
    e.valor(qint32(linhas.colunaDaOrdem));
    e.valor(quint8(linhas.ordemConhecida ? 1 : 0));
    e.curtos(linhas.nomesGrupo);
    e.valor(quint64(n));
    e.vetor(linhas.chaves);
    e.vetor(linhas.registros);
    e.vetor(linhas.grupos);
    e.textos(linhas.busca);
    for (const TextosBusca &t : linhas.exibidas)
        e.textos(t);

    // The folder is the owner's alone, so the file is never readable by
    // others, not even before its own permissions are set.
    const QString pasta = QFileInfo(caminho).absolutePath();
    if (!QDir().mkpath(pasta) ||
        !QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    return writeFileAtomically(caminho, e.bytes) &&
           QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool mesmoEstado(const EstadoBusca &a, const EstadoBusca &b)
{
    return a.assinatura.contagem == b.assinatura.contagem && a.assinatura.soma == b.assinatura.soma &&
           a.dobradas == b.dobradas && a.transacoes == b.transacoes;
}

bool copiaAtual(const EstadoBusca &copia, const MudancasLidas &agora)
{
    return copia.assinatura.contagem == agora.contagem && copia.assinatura.soma == agora.soma &&
           copia.dobradas == agora.dobradas && copia.transacoes == agora.transacoes;
}
