/*
 * Brings a register's rows in memory up to date from the change rows in BUSCAS_MUDANCA and
 * BUSCAS_CHAVE, without reading the whole register. lerMudancas reads the versions per
 * transaction; atualizarLinhas compares them with the state of the last update, collects the
 * changed keys with lerChaves, reads those rows with lerPorChave and lets `aplicar` merge them
 * into another list. It returns nullopt when the changes cannot be followed that way. Each query
 * passed in must already hold the text of its matching sql routine. dobrarMudancas keeps the
 * change tables small, and atualizarLinhas checks that its folding hid nothing.
 */
#include "core/cadastros/MudancasBusca.h"

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Rows read by key in one statement.
constexpr int ChavesPorLeitura = 50;

// A value held as anything but a QString gives an empty text instead of throwing, as std::get
// would.
QString comoTexto(const SqlValue &v)
{
    const QString *s = std::get_if<QString>(&v);
    return s ? *s : QString();
}

void anexarLida(LinhasBusca &m, const LinhaLida &l)
{
    m.chaves.push_back(l.chave);
    m.registros.push_back(l.registro);
    m.grupos.push_back(m.grupo(l.grupo));
    // Written directly rather than through `anexar`, because the NUL belongs to the same text: the
    // next start is recorded only after it, so the text's range includes its NUL.
    m.busca.texto += l.busca;
    m.busca.texto += QChar(0);
    m.busca.inicios.push_back(m.busca.texto.size());
    for (size_t k = 0; k < m.exibidas.size(); ++k)
        m.exibidas[k].anexar(l.valores[k]);
}

} // namespace

QString sqlAssinatura()
{
    // RDB$DATABASE has a single row, so one row comes back even for a register without changes;
    // the coalesce turns the null sum of no rows into 0. UPPER runs in the database so that the
    // typed text is upper-cased by the same rules as the names in sqlColunas. lerAssinatura reads
    // the five columns by position, so their order is fixed.
    return QStringLiteral("select (select count(*) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "(select coalesce(sum(VERSAO), 0) from BUSCAS_MUDANCA where TABELA = :TABELA), "
                          "UPPER(CAST(:TEXTO AS VARCHAR(8191))), "
                          "CAST(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', :CONTEXTO), '0') AS BIGINT), "
                          "CURRENT_TRANSACTION from RDB$DATABASE");
}

AssinaturaBusca lerAssinatura(IBQuery &a, const DefinicaoBusca &definicao, const QString &textoDigitado,
                              QString *padrao)
{
    a.Close();
    a.ParamByName("TABELA").AsString(texto(definicao.tabela));
    a.ParamByName("TEXTO").AsString(textoDigitado);
    // The context variable belongs to the current transaction, one per register; unset, it reads
    // as 0.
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
        // Transaction 0 is the row into which dobrarMudancas adds up the ended transactions. It
        // still counts in `contagem` and `soma`, as it does in the signature's SQL, so the two can
        // be compared.
        if (transacao == 0)
            m.dobradas = versao;
        else
            m.transacoes[transacao] = versao;
    }
    q.Close();
    return m;
}

QString sqlChaves()
{
    // One more than the limit is enough: that many keys already make atualizarLinhas give up, so a
    // huge change is never read in full.
    return QStringLiteral("select first %1 CHAVE from BUSCAS_CHAVE where TABELA = :TABELA and TRANSACAO = :TRANSACAO")
        .arg(LimiteReleitura + 1);
}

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

QString sqlPorChave(const DefinicaoBusca &definicao)
{
    // Always the same number of parameters, so the text does not depend on how many keys are
    // wanted and the same statement serves every batch.
    QStringList parametros;
    for (int i = 0; i < ChavesPorLeitura; ++i)
        parametros << QStringLiteral(":C%1").arg(i);
    return sqlColunas(definicao) + QStringLiteral(" and %1 in (%2)").arg(texto(definicao.chave), parametros.join(u','));
}

// Reads in batches of 50: 120 keys take three runs, the last with 20 keys and 30 zeros. Zeros fill
// the spare parameters because sqlColunas excludes key 0. A deleted row, or one whose name became
// null, just does not come back, which `aplicar` takes as a removal.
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

// Builds a new list from the old one: every old row whose key is in `chaves` is dropped, and the
// rows in `lidas` go in at their places. `velhas` is left as it was. Null means that a place could
// not be determined.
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
            // Binary search for the first old row not ordered before the new one; `n` means after
            // the last. Rows about to be removed take part too, since the old list is in order
            // only as a whole.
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
        // Without a known order, only a row that keeps its record number and order value can be
        // placed, namely where it stood. A new or renamed row ends the attempt.
        if (onde == removidas.end() || velhas.registros[*onde] != l.registro ||
            (coluna >= 0 && velhas.exibidas[size_t(coluna)].valor(*onde) != valor))
            return nullptr;
        insercoes.push_back({*onde, &l});
    }
    // Several rows may go before the same old row, so ties are settled by the list's own order:
    // value, then record number, or the key alone when the list is ordered by key.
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
    // Copies the unchanged stretches between one event and the next. With old keys 10, 20, 30,
    // where 20 is renamed to sort last: row 0 is copied, row 1 skipped, row 2 copied, and 20 added
    // at index 3, giving 10, 30, 20.
    for (;;) {
        size_t proxima = n;
        if (insercao < insercoes.size())
            proxima = std::min(proxima, insercoes[insercao].antes);
        if (remocao < removidas.size())
            proxima = std::min(proxima, removidas[remocao]);
        novas->anexar(velhas, atual, proxima);
        atual = proxima;
        // Insertions come before the end test and before the removal at the same index; otherwise
        // rows that belong after the last one would be lost.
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

std::optional<LinhasAtualizadas> atualizarLinhas(IBQuery &chaves, IBQuery &porChave, const DefinicaoBusca &definicao,
                                                 const LinhasBusca &linhas, const EstadoBusca &estado,
                                                 const MudancasLidas &agora, qint64 propria,
                                                 const std::function<std::shared_ptr<LinhasBusca>()> &reserva)
{
    // What was folded away since must be exactly what had been applied of it.
    qint64 sumidas = 0;
    // Adds up the versions of transactions applied earlier that no longer have a row of their own.
    for (const auto &[transacao, versao] : estado.transacoes)
        if (!agora.transacoes.count(transacao))
            sumidas += versao;
    // Say 10 was folded before and transaction 5, version 2, has since disappeared: a folded total
    // of 12 fits. A total of 13 means that a change not yet applied was folded as well; its keys
    // can no longer be read, so the update gives up.
    if (agora.dobradas - estado.dobradas != sumidas)
        return std::nullopt;
    // The rows read with the reading transaction's own changes are read
    // again: it may have ended since, committed or rolled back.
    std::set<int> relidas = estado.chavesProprias;
    std::set<int> proprias;
    for (const auto &[transacao, versao] : agora.transacoes) {
        // The reading transaction's own keys are kept apart, to be stored in the new state and
        // read again next time. A transaction already in the old state is skipped, as its rows
        // were applied then.
        if (transacao == propria)
            lerChaves(chaves, definicao, transacao, proprias);
        else if (!estado.transacoes.count(transacao))
            lerChaves(chaves, definicao, transacao, relidas);
        if (relidas.size() + proprias.size() > LimiteReleitura)
            return std::nullopt;
    }
    relidas.insert(proprias.begin(), proprias.end());
    LinhasAtualizadas r;
    if (!relidas.empty()) {
        // `reserva` is called only when there are rows to apply. If nothing changed, `r.linhas`
        // stays null and only the state is new.
        r.linhas = aplicar(linhas, relidas, lerPorChave(porChave, relidas), reserva ? reserva() : nullptr);
        if (!r.linhas)
            return std::nullopt;
    }
    r.estado.assinatura = estado.assinatura;
    r.estado.assinatura.contagem = agora.contagem;
    r.estado.assinatura.soma = agora.soma;
    r.estado.transacoes = agora.transacoes;
    // Not recorded as applied, because it can still change more rows or roll back. Under another
    // reading transaction it then counts as new, and its keys are read.
    r.estado.transacoes.erase(propria);
    r.estado.dobradas = agora.dobradas;
    r.estado.transacaoPropria = propria;
    r.estado.chavesProprias = std::move(proprias);
    return r;
}

// Adds the versions of ended transactions to each register's row with TRANSACAO 0 and deletes
// their rows. All registers share one transaction, so a failure in one undoes the fold for all.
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
        // Transactions below the oldest active one have ended, so their change rows will not grow
        // any more.
        const qint64 limite = q.Fields(0).AsLargeInt();
        q.Close();
        q.setSQL(QStringLiteral("select distinct TABELA from BUSCAS_MUDANCA"));
        q.Open();
        QStringList tabelas;
        for (const std::vector<SqlValue> &l : q.TakeRows())
            tabelas << comoTexto(l[0]);
        q.Close();
        IBQuery trava(tr), soma(tr), escrita(tr);
        // The lock makes a second fold of the same register wait instead of adding to a total that
        // is about to change.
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
            // With 12 folded and ended transactions of versions 2 and 1, the row becomes 15. The
            // register's sum is 15 before and after, which is what the check in atualizarLinhas
            // builds on.
            escrita.ParamByName("VERSAO").AsInteger(dobradas + somadas);
            escrita.ExecSQL();
            // Deletes by the same condition the sum used, so what disappears is what was added.
            // The keys go along with their versions, or they would stay behind without a change
            // that leads to them.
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
