#include "core/cadastros/BuscaCadastro.h"

#include "core/cadastros/CargaBuscas.h"
#include "core/cadastros/LinhasBusca.h"
#include "core/cadastros/MudancasBusca.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QStringView>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace {

// Names left by changes kept to be written over by later ones (see BuscaCadastro::Dados).
constexpr size_t MaximoDeReservas = 4;

const DefinicaoBusca Emitentes = {"SINTEGRA_INFO", "COD_SINTEGRA_INFO", "NOME_CONTRIBUINTE",
                                  nullptr,         "NOME_CONTRIBUINTE", "NOME_CONTRIBUINTE, UF, CGC"};
const DefinicaoBusca Clientes = {"CADASTRO", "CODCLI", "NOME", "TIPO", "NOME", "NOME, UF, CGCCPF"};
const DefinicaoBusca ProdutosPorNome = {"PRODUTOS", "COD_PRODUTOS", "NOME",
                                        nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};
const DefinicaoBusca ProdutosPorReferencia = {"PRODUTOS", "COD_PRODUTOS", "REFERENCIA",
                                              nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};

} // namespace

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
    // `linhas` came from the copy on disk and the whole load that handed
    // them over has not been taken yet.
    bool daCopia = false;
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

bool BuscaCadastro::daCopia() const
{
    return d->daCopia;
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
        bool emCurso = false;
        if (std::optional<MemoriaBusca> pronta = m_carga->tomar(*d->vaga, &emCurso)) {
            d->linhas = std::move(pronta->linhas);
            d->reservas.clear();
            d->guardarReserva(std::move(pronta->reserva));
            d->estado = std::move(pronta->estado);
            d->daCopia = pronta->daCopia;
            tomada = true;
        } else if (d->daCopia && !emCurso) {
            // The whole load after the copy failed: its names go with it.
            d->linhas.reset();
            d->daCopia = false;
        }
    }
    // The names held change only below, and only when the signature moved
    // (or nothing is held): then the last search says nothing of them.
    if (tomada || !d->linhas || !(assinatura == d->estado.assinatura))
        d->ultima = {};
    if (!d->linhas || (!(assinatura == d->estado.assinatura) && !atualizar(assinatura))) {
        d->linhas.reset();
        d->reservas.clear();
        d->daCopia = false;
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
// their rows (see atualizarLinhas, which the loader threads also bring the
// copy on disk up to date with). False when they must be loaded whole: a
// transaction this search never applied was folded away, too many rows
// changed, or a row would move and the order is not known.
bool BuscaCadastro::atualizar(const AssinaturaBusca &assinatura)
{
    const MudancasLidas m = lerMudancas(d->mudancas, m_definicao);
    // Written over the memory of names some change left, one no result shows.
    std::optional<LinhasAtualizadas> a = atualizarLinhas(d->chaves, d->porChave, m_definicao, *d->linhas, d->estado, m,
                                                         assinatura.transacao, [this] { return d->tomarReserva(); });
    if (!a)
        return false;
    if (a->linhas)
        d->guardarReserva(std::exchange(d->linhas, std::move(a->linhas)));
    d->estado = std::move(a->estado);
    d->estado.assinatura.proprias = assinatura.proprias;
    d->estado.assinatura.transacao = assinatura.transacao;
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
    d->daCopia = false;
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
