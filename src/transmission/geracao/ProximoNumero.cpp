#include "transmission/geracao/ProximoNumero.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/Tratamentos.h"

#include <QLockFile>
#include <QSet>

namespace {

constexpr qint64 MaiorNumeroNota = 999999999;
// TP_AMB of an invoice made for homologation.
constexpr int AmbienteHomologacao = 2;
// The longest a process waits for the homologation counter's lock file.
constexpr int EsperaMaximaContadorMs = 30000;

// The statements of the numbering, prepared ahead by PrepararNumeracao.
constexpr char16_t SqlGravarNumero[] = u"update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlEmitentes[] = u"select COD_SINTEGRA_INFO, CGC from SINTEGRA_INFO order by COD_SINTEGRA_INFO";
constexpr char16_t SqlProximoNumero[] =
    u"update SINTEGRA_INFO set NUM_PROX_NF = MAXVALUE(COALESCE(NUM_PROX_NF, 1), 1) + 1 "
    u"where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO returning NUM_PROX_NF";
constexpr char16_t SqlLerNota[] = u"select COD_EMITENTE, SERIE_NF from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlNumerosHomologacao[] =
    u"select NUM_NF, CNPJ_EMITENTE, SERIE_NF from PEDIDOS "
    u"where TP_AMB = :TP_AMB and NUM_NF is not null and COD_PEDIDOS <> :COD_PEDIDOS";

void gravarNumero(IBTransaction &transacao, int codPedidos, qint64 numero)
{
    IBQuery q(transacao);
    q.setSQL(SqlGravarNumero);
    q.ParamByName(u"NUM_NF").AsInteger(numero);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ExecSQL();
    if (q.RowsAffected() != 1)
        throw ErroGeracao(QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos));
}

int emitenteDoDocumento(IBTransaction &transacao, const QString &documento, int codEmitente)
{
    IBQuery q(transacao);
    q.setSQL(SqlEmitentes);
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

// Reads and advances the issuer's counter in one statement.
qint64 avancarNumeroDoEmitente(IBQuery &q, int emitente)
{
    q.ParamByName(u"COD_SINTEGRA_INFO").AsInteger(emitente);
    q.ExecSQL();
    return q.FieldByName(u"NUM_PROX_NF").AsLargeInt() - 1;
}

// The same, run again when another workstation committed the row first.
qint64 proximoNumeroDoEmitente(IBTransaction &transacao, int emitente)
{
    IBQuery q(transacao);
    q.setSQL(SqlProximoNumero);
    qint64 numero = 0;
    repetirEmConflito([&] { numero = avancarNumeroDoEmitente(q, emitente); });
    return numero;
}

// The series as the document carries it, without leading zeros ("001" and
// "1" are one series; none is series 0).
QString serieNumerada(const QString &serie)
{
    QString digitos = Tratamento::numero(serie, 3);
    digitos.removeIf([](QChar c) { return !c.isDigit(); });
    return QString::number(digitos.isEmpty() ? 0 : digitos.toInt());
}

struct NotaNumerada {
    int codEmitente = 0;
    QString serie;
};

NotaNumerada lerNota(IBTransaction &transacao, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(SqlLerNota);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    if (q.Eof())
        throw ErroGeracao(QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos));
    NotaNumerada n;
    n.codEmitente = q.FieldByName(u"COD_EMITENTE").AsInteger();
    n.serie = serieNumerada(q.FieldByName(u"SERIE_NF").AsString());
    return n;
}

// Locks the issuer's homologation numbering in the database: the first
// issuer row with that document (every workstation locks the same one,
// whichever of them its invoice names), else the invoice's own issuer row.
void travarNumeracaoHomologacao(IBTransaction &transacao, const QString &documento, int codEmitente)
{
    int emitente = 0;
    if (!documento.isEmpty()) {
        IBQuery q(transacao);
        q.setSQL(SqlEmitentes);
        for (q.Open(); !q.Eof() && emitente == 0; q.Next())
            if (documentoLimpo(q.FieldByName(u"CGC").AsString().trimmed()) == documento)
                emitente = q.FieldByName(u"COD_SINTEGRA_INFO").AsInteger();
    }
    if (emitente == 0)
        emitente = codEmitente;
    // With no issuer row there is nothing another workstation could lock either.
    if (emitente != 0)
        travarEmitente(transacao, emitente);
}

// The first number from `inicio` on that no other homologation invoice of
// the issuer (by document) and series holds. Numbers stored with leading
// zeros count as the same number.
qint64 primeiroNumeroLivre(IBTransaction &transacao, qint64 inicio, const QString &documento, const QString &serie,
                           int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(SqlNumerosHomologacao);
    q.ParamByName(u"TP_AMB").AsInteger(AmbienteHomologacao);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    QSet<qint64> usados;
    for (q.Open(); !q.Eof(); q.Next()) {
        if (documentoLimpo(q.FieldByName(u"CNPJ_EMITENTE").AsString().trimmed()) != documento ||
            serieNumerada(q.FieldByName(u"SERIE_NF").AsString()) != serie)
            continue;
        bool ok = false;
        const qint64 n = q.FieldByName(u"NUM_NF").AsString().trimmed().toLongLong(&ok);
        if (ok && n >= inicio)
            usados.insert(n);
    }
    qint64 numero = inicio;
    while (usados.contains(numero))
        ++numero;
    return numero;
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

qint64 ReservarProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos,
                             int codEmitente, int ambiente)
{
    if (ambiente != 0 && ambiente != 1)
        return 0;
    qint64 numero = 0;
    if (ambiente == 1) {
        // Several processes may share the program folder and so the counter:
        // it is read, given to the invoice and advanced under a lock file
        // beside the settings file, and read fresh once the lock is held.
        const QString arquivo = CreateIniFile();
        QLockFile trava(arquivo + QStringLiteral(".lock"));
        if (!trava.tryLock(EsperaMaximaContadorMs))
            throw ErroGeracao(QStringLiteral("Não foi possível obter o número de homologação: o contador "
                                             "[NFe] Prox_NF_Hom está em uso por outro processo do programa "
                                             "(trava %1) há mais de %2 segundos. Nenhum número foi usado; "
                                             "tente novamente.")
                                  .arg(arquivo + QStringLiteral(".lock"))
                                  .arg(EsperaMaximaContadorMs / 1000));
        IniFile contador(arquivo);
        const qint64 inicio = numeroDeHomologacao(contador);
        // Other workstations on the same database keep counters of their
        // own: the number is the counter's, unless an invoice of this issuer
        // and series already holds it, read under the issuer's lock.
        const NotaNumerada nota = lerNota(transacao, codPedidos);
        travarNumeracaoHomologacao(transacao, documentoEmitente, nota.codEmitente);
        numero = primeiroNumeroLivre(transacao, inicio, documentoEmitente, nota.serie, codPedidos);
        if (numero > MaiorNumeroNota)
            throw ErroGeracao(QStringLiteral("A numeração de homologação chegou ao fim (%1).").arg(numero));
        // The counter advances before the commit: if writing it fails the
        // invoice keeps no number, and a failed commit only skips a number.
        contador.WriteString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QString::number(numero + 1));
    } else {
        const int emitente = emitenteDoDocumento(transacao, documentoEmitente, codEmitente);
        numero = proximoNumeroDoEmitente(transacao, emitente);
        if (numero < 1 || numero > MaiorNumeroNota)
            throw ErroGeracao(QStringLiteral("A numeração de notas do emitente chegou ao fim (%1).").arg(numero));
    }
    return numero;
}

QString ObterProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos, int codEmitente)
{
    const int ambiente = Config::lerInteiro(IniFile(CreateIniFile()), Config::NFe, "AmbieteDestino");
    if (ambiente != 0 && ambiente != 1)
        return {};
    RetainingGuard comando(transacao);
    const qint64 numero = ReservarProximoNumero(transacao, documentoEmitente, codPedidos, codEmitente, ambiente);
    gravarNumero(transacao, codPedidos, numero);
    comando.Commit();
    return QString::number(numero);
}

void PrepararNumeracao(IBTransaction &transacao)
{
    // Each query gives its prepared statement back to the connection's cache
    // when it goes.
    for (const char16_t *texto : {SqlGravarNumero, SqlEmitentes, SqlProximoNumero, SqlLerNota, SqlNumerosHomologacao}) {
        IBQuery q(transacao);
        q.setSQL(QStringView(texto));
        q.Prepare();
    }
}

qint64 EnsaiarNumeroProducao(IBTransaction &ensaio, const QString &documentoEmitente, int codEmitente)
{
    IBQuery q(ensaio);
    q.setSQL(SqlProximoNumero);
    return avancarNumeroDoEmitente(q, emitenteDoDocumento(ensaio, documentoEmitente, codEmitente));
}
