/*
 * Runs database statements that several workstations may contend for, repeating them after a lock
 * conflict until they succeed or the limits are reached. The counter update and the row lock each
 * pass their statement as a lambda to the same retry loop, which sorts errors through one conflict
 * test. Results leave the lambdas through captured locals, so a repeated run overwrites what an
 * earlier one set. The atomic total of resolved conflicts is the only state shared between calls.
 */
#include "transmission/comum/ConflitoEstacoes.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

constexpr int TentativasMaximas = 20;
constexpr qint64 EsperaMaximaMs = 5000;

std::atomic<int> g_resolvidos{0};

// A pause that grows with the attempts, drawn at random so that two
// workstations that collided do not try again at the same moment.
unsigned long pausaMs(int tentativa)
{
    // The ceiling rises by 10 ms per attempt and stops at 100: attempt 3 pauses 1 to 30 ms,
    // attempt 10 and later 1 to 100 ms.
    const int teto = std::min(10 * tentativa, 100);
    return 1 + QRandomGenerator::global()->bounded(teto);
}

const char *coluna(ContadorEmitente contador)
{
    switch (contador) {
    case ContadorEmitente::LoteNFe:
        return "COD_ENVLOTE";
    case ContadorEmitente::LoteEvento:
        return "COD_ENVLOTE_EVENTO";
    }
    return "COD_ENVLOTE";
}

} // namespace

ConflitoEstacao::ConflitoEstacao(const DbError &causa)
    : ConflitoEstacao(OutraEstacaoTransmitindo + QLatin1Char('\n') + causa.message())
{
}

ConflitoEstacao::ConflitoEstacao(const QString &mensagem)
    : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem)
{
}

bool conflitoEntreEstacoes(const DbError &erro)
{
    return erro.lockConflict() != DbError::LockConflict::None;
}

// Returns normally when the error is no conflict, which lets traduzirConflito rethrow the
// original.
void lancarSeConflito(const DbError &erro)
{
    if (conflitoEntreEstacoes(erro))
        throw ConflitoEstacao(erro);
}

void repetirEmConflito(const std::function<void()> &comando)
{
    QElapsedTimer decorrido;
    decorrido.start();
    for (int tentativa = 1;; ++tentativa) {
        try {
            comando();
            // Success on attempt 4 adds 3; a command that ends in ConflitoEstacao adds nothing.
            if (tentativa > 1)
                g_resolvidos.fetch_add(tentativa - 1);
            return;
        } catch (const DbError &e) {
            if (!conflitoEntreEstacoes(e))
                throw;
            // A row still held when the transaction's wait (10 s) ended is not
            // waited for again: that wait alone uses up the time allowed.
            const bool repetir = e.lockConflict() == DbError::LockConflict::Concurrent &&
                                 tentativa < TentativasMaximas && !decorrido.hasExpired(EsperaMaximaMs);
            if (!repetir)
                throw ConflitoEstacao(e);
        }
        QThread::msleep(pausaMs(tentativa));
    }
}

int conflitosResolvidos()
{
    return g_resolvidos.load();
}

qint64 avancarContadorEmitente(IBTransaction &transacao, ContadorEmitente contador, int codEmitente)
{
    const QString c = QLatin1String(coluna(contador));
    IBQuery q(transacao);
    // A column name cannot be a bound parameter, so it is put into the text, taken only from the
    // fixed names in coluna. COALESCE makes a null counter start at 1.
    q.setSQL(QStringLiteral("update SINTEGRA_INFO set %1 = COALESCE(%1, 0) + 1 "
                            "where COD_SINTEGRA_INFO = :COD_EMITENTE returning %1")
                 .arg(c));
    bool achou = false;
    qint64 valor = 0;
    repetirEmConflito([&] {
        q.ParamByName(u"COD_EMITENTE").AsInteger(codEmitente);
        q.ExecSQL();
        achou = q.RowsAffected() == 1;
        if (achou)
            valor = q.FieldByName(c).AsLargeInt();
    });
    // Checked after the loop because a missing issuer is not a conflict and repeating would not
    // help.
    if (!achou)
        throw std::runtime_error(QStringLiteral("O emitente de código %1 da nota não está cadastrado: não há "
                                                "contador de lotes.")
                                     .arg(codEmitente)
                                     .toStdString());
    return valor;
}

bool travarEmitente(IBTransaction &transacao, int codEmitente)
{
    IBQuery q(transacao);
    q.setSQL(u"select COD_SINTEGRA_INFO from SINTEGRA_INFO where COD_SINTEGRA_INFO = :COD_EMITENTE with lock");
    bool achou = false;
    repetirEmConflito([&] {
        q.Close();
        q.ParamByName(u"COD_EMITENTE").AsInteger(codEmitente);
        q.Open();
        // Must be read before the Close below; end of data right after opening means no such row.
        achou = !q.Eof();
        q.Close();
    });
    return achou;
}
