#include "transmission/geracao/ProximoNumero.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "transmission/geracao/ErroGeracao.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr qint64 MaiorNumeroNota = 999999999;
// Firebird's isc_deadlock: the row was changed by a transaction that committed
// while this one waited for it (another workstation took a number).
constexpr long long ConflitoDeAtualizacao = 335544336;
// The longest a workstation waits for the issuer's counter in all, however
// many times it finds the row taken: past it the user is told why, instead of
// a window that stays frozen.
constexpr int EsperaMaximaNumeracaoSegundos = 30;
// The longest a process waits for the homologation counter's lock file.
constexpr int EsperaMaximaContadorMs = 30000;

// Rolls back what the call did unless it got as far as its commit.
class DesfazerSemConfirmar {
public:
    explicit DesfazerSemConfirmar(IBTransaction &t) : m_transacao(t) {}
    ~DesfazerSemConfirmar()
    {
        if (m_confirmado || !m_transacao.InTransaction())
            return;
        try {
            m_transacao.RollbackRetaining();
        } catch (...) {
            // The original failure is the one to report.
        }
    }
    DesfazerSemConfirmar(const DesfazerSemConfirmar &) = delete;
    DesfazerSemConfirmar &operator=(const DesfazerSemConfirmar &) = delete;
    void confirmar()
    {
        m_transacao.CommitRetaining();
        m_confirmado = true;
    }

private:
    IBTransaction &m_transacao;
    bool m_confirmado = false;
};

void gravarNumero(IBTransaction &transacao, int codPedidos, qint64 numero)
{
    IBQuery q(transacao);
    q.setSQL(u"update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS");
    q.ParamByName(u"NUM_NF").AsInteger(numero);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ExecSQL();
    if (q.RowsAffected() != 1)
        throw ErroGeracao(QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos));
}

int emitenteDoDocumento(IBTransaction &transacao, const QString &documento, int codEmitente)
{
    IBQuery q(transacao);
    q.setSQL(u"select COD_SINTEGRA_INFO, CGC from SINTEGRA_INFO order by COD_SINTEGRA_INFO");
    q.Open();
    int primeiro = 0;
    for (; !q.Eof(); q.Next()) {
        if (documento.isEmpty() || documentoLimpo(q.FieldByName(u"CGC").AsString().trimmed()) != documento)
            continue;
        const int cod = q.FieldByName(u"COD_SINTEGRA_INFO").AsInteger();
        if (cod == codEmitente)
            return cod;
        if (primeiro == 0)
            primeiro = cod;
    }
    if (primeiro == 0)
        throw ErroGeracao(QStringLiteral("Nenhum emitente cadastrado tem o documento %1: não há numeração de "
                                         "produção para a nota.")
                              .arg(documento));
    return primeiro;
}

// Reads and advances the issuer's counter in one statement. The statement
// waits while another workstation holds the row; when that one commits, the
// statement fails with a conflict and is run again on the new value, after a
// short random pause so that busy workstations do not keep colliding. A row
// held too long (the database's lock time-out surfaces as the same conflict)
// ends the wait once the total passes its cap; nothing was taken then.
qint64 proximoNumeroDoEmitente(IBTransaction &transacao, int emitente)
{
    IBQuery q(transacao);
    q.setSQL(u"update SINTEGRA_INFO set NUM_PROX_NF = MAXVALUE(COALESCE(NUM_PROX_NF, 1), 1) + 1 "
             u"where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO returning NUM_PROX_NF");
    // The program's clock decides (tests move it); the machine's monotonic
    // clock bounds the wait too, should the program's clock stand still.
    const QDateTime limite = agora().addSecs(EsperaMaximaNumeracaoSegundos);
    QElapsedTimer decorrido;
    decorrido.start();
    for (;;) {
        try {
            q.ParamByName(u"COD_SINTEGRA_INFO").AsInteger(emitente);
            q.ExecSQL();
            return q.FieldByName(u"NUM_PROX_NF").AsLargeInt() - 1;
        } catch (const DbError &e) {
            if (e.firebirdCode() != ConflitoDeAtualizacao)
                throw;
            transacao.RollbackRetaining();
            if (agora() >= limite || decorrido.hasExpired(qint64(EsperaMaximaNumeracaoSegundos) * 1000))
                throw ErroGeracao(QStringLiteral("Não foi possível obter o número da nota: o contador de numeração "
                                                 "do emitente (SINTEGRA_INFO, código %1) ficou bloqueado por outra "
                                                 "estação ou conexão por mais de %2 segundos, numa transação que "
                                                 "ela ainda não concluiu. Nenhum número foi usado; conclua a "
                                                 "operação na outra estação e gere a nota novamente.")
                                      .arg(emitente)
                                      .arg(EsperaMaximaNumeracaoSegundos));
            QThread::msleep(1 + QRandomGenerator::global()->bounded(20));
        }
    }
}

qint64 numeroDeHomologacao(const IniFile &ini)
{
    const QString texto = ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QStringLiteral("1"));
    bool ok = false;
    const qint64 numero = texto.toLongLong(&ok);
    if (!ok || numero < 1 || numero > MaiorNumeroNota)
        throw ErroGeracao(QStringLiteral("O próximo número de homologação das configurações ([NFe] Prox_NF_Hom = "
                                         "\"%1\") não é um número de nota válido.")
                              .arg(texto));
    return numero;
}

} // namespace

QString ObterProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos, int codEmitente)
{
    IniFile ini(CreateIniFile());
    const int ambiente = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino");
    if (ambiente != 0 && ambiente != 1)
        return {};

    DesfazerSemConfirmar comando(transacao);
    qint64 numero = 0;
    if (ambiente == 1) {
        // Several processes may share the program folder and so the counter:
        // it is read, given to the invoice and advanced under a lock file
        // beside the settings file, and read fresh once the lock is held.
        QLockFile trava(ini.FileName() + QStringLiteral(".lock"));
        if (!trava.tryLock(EsperaMaximaContadorMs))
            throw ErroGeracao(QStringLiteral("Não foi possível obter o número de homologação: o contador "
                                             "[NFe] Prox_NF_Hom está em uso por outro processo do programa "
                                             "(trava %1) há mais de %2 segundos. Nenhum número foi usado; "
                                             "tente novamente.")
                                  .arg(ini.FileName() + QStringLiteral(".lock"))
                                  .arg(EsperaMaximaContadorMs / 1000));
        IniFile contador(ini.FileName());
        numero = numeroDeHomologacao(contador);
        gravarNumero(transacao, codPedidos, numero);
        // The counter advances before the commit: if writing it fails the
        // invoice keeps no number, and a failed commit only skips a number.
        contador.WriteString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QString::number(numero + 1));
    } else {
        const int emitente = emitenteDoDocumento(transacao, documentoEmitente, codEmitente);
        numero = proximoNumeroDoEmitente(transacao, emitente);
        if (numero < 1 || numero > MaiorNumeroNota)
            throw ErroGeracao(QStringLiteral("A numeração de notas do emitente chegou ao fim (%1).").arg(numero));
        gravarNumero(transacao, codPedidos, numero);
    }
    comando.confirmar();
    return QString::number(numero);
}
