#include "transmission/geracao/ProximoNumero.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/Tratamentos.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

constexpr qint64 MaiorNumeroNota = 999999999;
// TP_AMB of an invoice made for homologation.
constexpr int AmbienteHomologacao = 2;

// The statements of the numbering.
constexpr char16_t SqlGravarNumero[] = u"update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlEmitentes[] = u"select COD_SINTEGRA_INFO, CGC from SINTEGRA_INFO order by COD_SINTEGRA_INFO";
constexpr char16_t SqlProximoNumero[] =
    u"update SINTEGRA_INFO set NUM_PROX_NF = MAXVALUE(COALESCE(NUM_PROX_NF, 1), 1) + 1 "
    u"where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO returning NUM_PROX_NF";
constexpr char16_t SqlLerNota[] = u"select COD_EMITENTE, SERIE_NF from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS";
constexpr char16_t SqlLerContadorHomologacao[] =
    u"select PROX_NF from NUMERACAO_HOMOLOGACAO where CNPJ = :CNPJ and SERIE = :SERIE";
constexpr char16_t SqlGravarContadorHomologacao[] =
    u"update or insert into NUMERACAO_HOMOLOGACAO (CNPJ, SERIE, PROX_NF) values (:CNPJ, :SERIE, :PROX_NF) "
    u"matching (CNPJ, SERIE)";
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
// the issuer (by document) and series holds; with no `inicio` (a series not
// counted yet), the one after the largest they hold. Numbers stored with
// leading zeros count as the same number.
qint64 primeiroNumeroLivre(IBTransaction &transacao, std::optional<qint64> inicio, const QString &documento,
                           const QString &serie, int codPedidos)
{
    IBQuery q(transacao);
    q.setSQL(SqlNumerosHomologacao);
    q.ParamByName(u"TP_AMB").AsInteger(AmbienteHomologacao);
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    QSet<qint64> usados;
    qint64 maior = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
        if (documentoLimpo(q.FieldByName(u"CNPJ_EMITENTE").AsString().trimmed()) != documento ||
            serieNumerada(q.FieldByName(u"SERIE_NF").AsString()) != serie)
            continue;
        bool ok = false;
        const qint64 n = q.FieldByName(u"NUM_NF").AsString().trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        usados.insert(n);
        maior = std::max(maior, n);
    }
    qint64 numero = inicio ? std::max<qint64>(*inicio, 1) : maior + 1;
    while (usados.contains(numero))
        ++numero;
    return numero;
}

// The issuer's and series' homologation counter, if it has one.
std::optional<qint64> contadorHomologacao(IBTransaction &transacao, const QString &documento, const QString &serie)
{
    IBQuery q(transacao);
    q.setSQL(SqlLerContadorHomologacao);
    q.ParamByName(u"CNPJ").AsString(documento);
    q.ParamByName(u"SERIE").AsInteger(serie.toInt());
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return q.FieldByName(u"PROX_NF").AsLargeInt();
}

void gravarContadorHomologacao(IBTransaction &transacao, const QString &documento, const QString &serie, qint64 proximo)
{
    IBQuery q(transacao);
    q.setSQL(SqlGravarContadorHomologacao);
    q.ParamByName(u"CNPJ").AsString(documento);
    q.ParamByName(u"SERIE").AsInteger(serie.toInt());
    q.ParamByName(u"PROX_NF").AsInteger(proximo);
    q.ExecSQL();
}

} // namespace

qint64 ReservarProximoNumero(IBTransaction &transacao, const QString &documentoEmitente, int codPedidos,
                             int codEmitente, int ambiente)
{
    if (ambiente != 0 && ambiente != 1)
        return 0;
    qint64 numero = 0;
    if (ambiente == 1) {
        // Each issuer and series counts its own homologation numbers, in the
        // database, under the issuer's lock: every workstation and process
        // sharing the database takes the next one in turn, and a rollback
        // gives it back with the invoice's.
        const NotaNumerada nota = lerNota(transacao, codPedidos);
        travarNumeracaoHomologacao(transacao, documentoEmitente, nota.codEmitente);
        const std::optional<qint64> contador = contadorHomologacao(transacao, documentoEmitente, nota.serie);
        numero = primeiroNumeroLivre(transacao, contador, documentoEmitente, nota.serie, codPedidos);
        if (numero > MaiorNumeroNota)
            throw ErroGeracao(QStringLiteral("A numeração de homologação chegou ao fim (%1).").arg(numero));
        gravarContadorHomologacao(transacao, documentoEmitente, nota.serie, numero + 1);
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
