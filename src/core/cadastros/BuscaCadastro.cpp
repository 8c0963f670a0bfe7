#include "core/cadastros/BuscaCadastro.h"

#include "core/cadastros/CargaBuscas.h"
#include "core/cadastros/LinhasBusca.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

const DefinicaoBusca Emitentes = {"SINTEGRA_INFO", "COD_SINTEGRA_INFO", "NOME_CONTRIBUINTE",
                                  nullptr,         "NOME_CONTRIBUINTE", "NOME_CONTRIBUINTE, UF, CGC"};
const DefinicaoBusca Clientes = {"CADASTRO", "CODCLI", "NOME", "TIPO", "NOME", "NOME, UF, CGCCPF"};
const DefinicaoBusca ProdutosPorNome = {"PRODUTOS", "COD_PRODUTOS", "NOME",
                                        nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};
const DefinicaoBusca ProdutosPorReferencia = {"PRODUTOS", "COD_PRODUTOS", "REFERENCIA",
                                              nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};

} // namespace

struct BuscaCadastro::Dados {
    std::shared_ptr<const LinhasBusca> linhas;
    VersaoBusca versao; // of `linhas`
    // The last search answered from `linhas`: a text that begins with its
    // text, of the same kind, matches only rows it found (the pattern is
    // "%" + text + "%", wildcards included), so only those are scanned.
    // Forgotten whenever `linhas` change.
    struct UltimaBusca {
        QString padrao;
        int grupo = -1;
        std::shared_ptr<const std::vector<int>> linhas;
    } ultima;
    std::shared_ptr<VagaCarga> vaga = std::make_shared<VagaCarga>();
    IBQuery versaoAtual;
};

BuscaCadastro::BuscaCadastro(IBTransaction *transacao, const DefinicaoBusca &definicao,
                             std::shared_ptr<CargaBuscas> carga)
    : m_transacao(transacao), m_definicao(definicao), m_carga(std::move(carga)), d(std::make_unique<Dados>())
{
    d->versaoAtual.setTransaction(transacao);
    d->versaoAtual.setSQL(sqlVersao(definicao));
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
    const VersaoBusca agora =
        lerVersao(d->versaoAtual, m_transacao ? m_transacao->DefaultDatabase() : nullptr, textoDigitado, &padrao);
    if (m_carga) {
        if (std::optional<MemoriaBusca> pronta = m_carga->tomar(*d->vaga)) {
            d->linhas = std::move(pronta->linhas);
            d->versao = std::move(pronta->versao);
            d->ultima = {};
        }
    }
    if (!d->linhas || !(d->versao == agora)) {
        // Changed since (here, at another workstation, or a database restored):
        // loaded whole again, and meanwhile nothing is held.
        d->linhas.reset();
        d->ultima = {};
        if (m_carga && m_carga->pedir(m_definicao, d->vaga)) {
            d->vaga->aviso = std::move(quandoPronta);
            ResultadoBusca r;
            r.m_pendente = true;
            return r;
        }
        carregarAqui();
    }
    return pesquisarNaMemoria(padrao, grupo);
}

// Loads the names whole in this transaction.
void BuscaCadastro::carregarAqui()
{
    MemoriaBusca m = carregarInteira(*m_transacao, m_definicao);
    d->linhas = std::move(m.linhas);
    d->versao = std::move(m.versao);
    d->ultima = {};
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

QString contadorDeMudancas(const char *tabela)
{
    return QStringLiteral("GEN_BUSCAS_") + texto(tabela);
}

void contarMudanca(IBDatabase &banco, const char *tabela)
{
    try {
        IBTransaction tr(&banco);
        TransactionGuard guarda(tr);
        IBQuery q(tr);
        q.setSQL(QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(contadorDeMudancas(tabela)));
        q.Open();
        q.Close();
        guarda.Commit();
    } catch (const DbError &) {
        // What was saved stays saved: the connection lost right after the
        // commit is reported at the next command, and the change is seen at
        // the next one counted.
    }
}

void apagarCopiasAntigas(const QString &pastaDoPrograma)
{
    const QString pasta = pastaDoPrograma + QStringLiteral("/Buscas");
    const QFileInfo info(pasta);
    if (info.isSymLink() || !info.isDir())
        return;
    QDir dir(pasta);
    // Links (broken ones too, QDir::System) are listed as they are.
    const QStringList nomes = {QStringLiteral("*.busca"), QStringLiteral("*.busca.*")};
    for (const QFileInfo &f : dir.entryInfoList(nomes, QDir::Files | QDir::System | QDir::Hidden))
        if (f.isSymLink() || f.isFile())
            QFile::remove(f.filePath()); // unlinks: a link goes itself, never what it points at
    dir.rmdir(pasta);
}
