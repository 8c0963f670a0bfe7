#include "core/cadastros/CargaBuscas.h"

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <algorithm>

namespace {

// Registers loaded at the same time, each by a thread with a connection of its own.
constexpr size_t MaximoDeThreads = 3;

QString sqlLista(const DefinicaoBusca &definicao)
{
    return sqlColunas(definicao) + QStringLiteral(" order by %1").arg(texto(definicao.ordem));
}

std::shared_ptr<LinhasBusca> linhasVazias(const DefinicaoBusca &definicao)
{
    auto m = std::make_shared<LinhasBusca>();
    for (const QString &nome : texto(definicao.colunas).split(QLatin1Char(',')))
        m->colunas << nome.trimmed().toUpper();
    m->exibidas.resize(size_t(m->colunas.size()));
    if (!ordemPelaChave(definicao)) {
        m->colunaDaOrdem = int(m->colunas.indexOf(texto(definicao.ordem).toUpper()));
    }
    return m;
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
// statement's ORDER BY reads them.
std::shared_ptr<const LinhasBusca> lerLista(IBQuery &q, const DefinicaoBusca &definicao, bool ordenarAqui)
{
    std::shared_ptr<LinhasBusca> lidas = linhasVazias(definicao);
    q.Close();
    q.ReadRows(LeituraDaLista(*lidas, ordemPelaChave(definicao)));
    const size_t n = lidas->tamanho();
    const int coluna = lidas->colunaDaOrdem;
    if (!ordenarAqui)
        return lidas;
    std::vector<quint32> ordem(n);
    for (size_t i = 0; i < n; ++i)
        ordem[i] = quint32(i);
    if (coluna >= 0) {
        // By the order text, then the record number (as the index keeps
        // them), each row's text found once: the rows apart from the names,
        // so the sort touches less memory.
        struct TextoDaOrdem {
            const char16_t *texto;
            quint32 tamanho, linha;
        };
        std::vector<TextoDaOrdem> textos(n);
        for (size_t i = 0; i < n; ++i) {
            const QStringView v = lidas->exibidas[size_t(coluna)].valor(i);
            textos[i] = {v.utf16(), quint32(v.size()), quint32(i)};
        }
        std::sort(textos.begin(), textos.end(), [&](const TextoDaOrdem &a, const TextoDaOrdem &b) {
            if (const int c = compararComoIndice(QStringView(a.texto, a.tamanho), QStringView(b.texto, b.tamanho)))
                return c < 0;
            return lidas->registros[a.linha] < lidas->registros[b.linha];
        });
        for (size_t i = 0; i < n; ++i)
            ordem[i] = textos[i].linha;
    } else {
        // The table as it lies is mostly in key order already.
        const auto pelaChave = [&](quint32 a, quint32 b) { return lidas->chaves[a] < lidas->chaves[b]; };
        if (std::is_sorted(ordem.begin(), ordem.end(), pelaChave))
            return lidas;
        std::sort(ordem.begin(), ordem.end(), pelaChave);
    }

    auto m = std::make_shared<LinhasBusca>();
    m->colunas = lidas->colunas;
    m->colunaDaOrdem = lidas->colunaDaOrdem;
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
    return m;
}

} // namespace

QString sqlVersao(const DefinicaoBusca &definicao)
{
    return QStringLiteral("select gen_id(%1, 0), UPPER(CAST(:TEXTO AS VARCHAR(8191))) from RDB$DATABASE")
        .arg(contadorDeMudancas(definicao.tabela));
}

VersaoBusca lerVersao(IBQuery &q, const IBDatabase *banco, const QString &textoDigitado, QString *padrao)
{
    q.Close();
    q.ParamByName("TEXTO").AsString(textoDigitado);
    q.Open();
    VersaoBusca v;
    v.contador = q.Fields(0).AsLargeInt();
    if (padrao)
        *padrao = q.Fields(1).AsString();
    q.Close();
    v.banco = banco ? banco->CreationStamp() : QString();
    return v;
}

MemoriaBusca carregarInteira(IBTransaction &tr, const DefinicaoBusca &definicao)
{
    // The counter first: every change it counts was committed before the
    // rows below are read (see contarMudanca).
    IBQuery versao(tr);
    versao.setSQL(sqlVersao(definicao));
    MemoriaBusca r;
    r.versao = lerVersao(versao, tr.DefaultDatabase());
    const bool ordenarAqui = ordemReproduzivel(tr, definicao);
    IBQuery lista(tr);
    lista.setSQL(ordenarAqui ? sqlColunas(definicao) : sqlLista(definicao));
    r.linhas = lerLista(lista, definicao, ordenarAqui);
    return r;
}

CargaBuscas::CargaBuscas(IBDatabase *principal) : m_receptor(std::make_unique<QObject>()), m_principal(principal) {}

bool CargaBuscas::conhecerBanco()
{
    if (m_principal && m_principal->Connected() &&
        (m_principal->DatabaseName() != m_nome || m_principal->Params() != m_parametros)) {
        // The window connected elsewhere (its database settings changed):
        // the threads' connections follow, and a database that failed them
        // before is tried again.
        m_nome = m_principal->DatabaseName();
        m_parametros = m_principal->Params();
        ++m_conexao;
        m_falhou = false;
    }
    return !m_nome.isEmpty();
}

CargaBuscas::~CargaBuscas()
{
    parar();
}

bool CargaBuscas::pedir(const DefinicaoBusca &definicao, const std::shared_ptr<VagaCarga> &vaga)
{
    std::lock_guard trava(m_trava);
    if (!conhecerBanco() || m_parar || m_falhou)
        return false;
    if (vaga->falhou && vaga->conexaoDaFalha != m_conexao)
        vaga->falhou = false;
    if (vaga->falhou)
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

std::optional<MemoriaBusca> CargaBuscas::tomar(VagaCarga &vaga)
{
    std::lock_guard trava(m_trava);
    return std::exchange(vaga.pronta, std::nullopt);
}

bool CargaBuscas::pedida(const VagaCarga &vaga)
{
    std::lock_guard trava(m_trava);
    return vaga.pedida;
}

void CargaBuscas::parar()
{
    {
        std::lock_guard trava(m_trava);
        m_parar = true;
    }
    m_sinal.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
}

void CargaBuscas::iniciar()
{
    if (m_vivas < MaximoDeThreads && m_fila.size() > m_livres) {
        ++m_vivas;
        m_threads.emplace_back([this] { executar(); });
    }
    m_sinal.notify_one();
}

void CargaBuscas::avisar(const std::shared_ptr<VagaCarga> &vaga)
{
    // The receiver goes with this object, and the call with it.
    QMetaObject::invokeMethod(
        m_receptor.get(),
        [this, vaga] {
            // Asked for again since (a change counted meanwhile): told when that load ends.
            if (pedida(*vaga))
                return;
            if (std::function<void()> f = std::exchange(vaga->aviso, {}))
                f();
        },
        Qt::QueuedConnection);
}

void CargaBuscas::desistirDaFila(bool falhou, quint64 conexao)
{
    for (Pedido &p : m_fila) {
        p.vaga->pedida = false;
        if (falhou) {
            p.vaga->falhou = true;
            p.vaga->conexaoDaFalha = conexao;
        }
        avisar(p.vaga);
    }
    m_fila.clear();
}

void CargaBuscas::executar()
{
    IBDatabase db;
    quint64 conexao = 0; // the window's connection `db` was made like
    const auto conectar = [&] {
        {
            std::lock_guard trava(m_trava);
            db.setDatabaseName(m_nome);
            db.Params() = m_parametros;
            conexao = m_conexao;
        }
        db.Open();
    };
    try {
        conectar();
    } catch (...) {
        // The searches load in their own transactions (until the window
        // connects elsewhere).
        std::lock_guard trava(m_trava);
        m_falhou = true;
        --m_vivas;
        desistirDaFila(true, conexao);
        return;
    }
    const auto carregar = [&](const DefinicaoBusca &definicao) {
        IBTransaction tr(&db);
        tr.StartTransaction();
        MemoriaBusca m = carregarInteira(tr, definicao);
        tr.Commit();
        return m;
    };
    const auto desconectar = [&] {
        try {
            db.Close();
        } catch (...) {
            // A lost connection cannot be closed cleanly; the next connect replaces it.
        }
    };
    for (;;) {
        Pedido p;
        bool outraConexao = false;
        {
            std::unique_lock trava(m_trava);
            ++m_livres;
            m_sinal.wait(trava, [this] { return m_parar || !m_fila.empty(); });
            --m_livres;
            if (m_parar)
                break;
            p = std::move(m_fila.front());
            m_fila.pop_front();
            outraConexao = conexao != m_conexao;
        }
        if (antesDaCarga)
            antesDaCarga(*p.definicao);
        std::optional<MemoriaBusca> m;
        try {
            if (outraConexao) {
                desconectar();
                conectar();
            }
            m = carregar(*p.definicao);
        } catch (...) {
            // Once more on a connection made anew (the old one may be lost:
            // the server restarted, the database restored).
            desconectar();
            try {
                conectar();
                m = carregar(*p.definicao);
            } catch (...) {
                // This register is loaded by its search from now on.
            }
        }
        std::lock_guard trava(m_trava);
        if (m)
            p.vaga->pronta = std::move(m);
        else {
            p.vaga->falhou = true;
            p.vaga->conexaoDaFalha = conexao;
        }
        p.vaga->pedida = false;
        avisar(p.vaga);
    }
    std::lock_guard trava(m_trava);
    --m_vivas;
    desistirDaFila(false);
}
