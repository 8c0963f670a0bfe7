/*
 * Prepares a query without executing it and returns the plan Firebird chose, with engine errors
 * translated to DbError.
 */
#include "platform/db/PlanoConsulta.h"

#include "platform/db/IBPrivate.h"
#include "platform/db/SqlParameters.h"

using namespace Firebird;

QString planoConsulta(IBTransaction &transacao, const QString &sql)
{
    IAttachment *conexao = IBAccess::attachment(IBAccess::database(transacao));
    ITransaction *tra = IBAccess::activeHandle(transacao);
    try {
        fbapi::Status st;
        // Only the text is used: preparing needs no parameter values, so the names are left aside.
        const PositionalSql texto = toPositional(sql);
        const fbapi::StatementPtr comando(conexao->prepare(&st, tra, 0, texto.text.constData(), 3, 0));
        const char *plano = comando->getPlan(&st, false);
        return plano ? QString::fromUtf8(plano).trimmed() : QString();
    } catch (const FbException &e) {
        throw fbapi::translate(e, DbError::Kind::Statement, QStringLiteral("Erro ao ler o plano da consulta"));
    }
}
