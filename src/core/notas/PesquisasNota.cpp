/*
 * Builds the SELECT statements of the invoice pages and opens them on the caller's query. A search
 * wraps the typed text in wildcards and goes through abrir, with one text parameter; a lookup of a
 * single row goes through abrirPorChave, with one integer key. Both close the query before they
 * replace its SQL, so a result still open from an earlier search is dropped.
 */
#include "core/notas/PesquisasNota.h"

#include "platform/db/IBQuery.h"

namespace Notas {

namespace {

// Ends inside its WHERE clause, with a trailing space, so that callers can append "and ..."
// directly. The name search and the key lookup share it and therefore deliver the same columns.
const char *const ColunasEmitente =
    "Select PATH_ARQUIVOS, COD_SINTEGRA_INFO, EMAIL, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, NRO, "
    "NOME_FANTASIA, CNAE, INSC_MUNICIPAL, PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, "
    "COMPLEMENTO, BAIRRO, CEP, TELEFONE, LOGO_PATH, NUM_PROX_NF, SERIE_NF, MODELO_NF from SINTEGRA_INFO "
    "where COD_SINTEGRA_INFO <> 0 ";
const char *const ColunasCliente =
    "Select NOME, ENDERECO, REFERENCIA, BAIRRO, CIDADE, CGCCPF, INSCEST, FONE, CEP, UF, EMAIL, NRO, CODCLI, PAIS, "
    "COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE from CADASTRO where CODCLI <> 0 ";

// Empty text becomes "%%", which matches every value that is not NULL, so an empty search lists
// all rows that have one.
QString contem(const QString &texto)
{
    return QLatin1Char('%') + texto + QLatin1Char('%');
}

// The parameter is literally named "1": each statement passed here must contain :1 exactly as
// written.
void abrir(IBQuery &q, const QString &sql, const QString &parametro)
{
    q.Close();
    q.setSQL(sql);
    q.ParamByName(u"1").AsString(parametro);
    q.Open();
}

void abrirPorChave(IBQuery &q, const QString &sql, int chave)
{
    q.Close();
    q.setSQL(sql);
    q.ParamByName(u"CHAVE").AsInteger(chave);
    q.Open();
}

} // namespace

void listarTodas(IBQuery &QryPedidos)
{
    QryPedidos.Close();
    QryPedidos.setSQL(u"SELECT * FROM PEDIDOS ORDER BY DATAHORA_EMISSAO DESC");
    QryPedidos.Open();
}

void filtrarNotas(IBQuery &QryPedidos, FiltroNotas filtro, const QString &texto, const QDate &data)
{
    QString condicao, parametro;
    switch (filtro) {
    case FiltroNotas::Numero:
        condicao = QStringLiteral("UPPER(NUM_NF) LIKE UPPER(:1)");
        parametro = contem(texto);
        break;
    case FiltroNotas::Destinatario:
        condicao = QStringLiteral("UPPER(NOME_DESTINATARIO) LIKE UPPER(:1)");
        parametro = contem(texto);
        break;
    case FiltroNotas::Data:
        // The stored text begins with the day: a prefix match is a match by date.
        condicao = QStringLiteral("DATAHORA_AUTORIZACAO LIKE :1");
        // 5 March 2024 becomes "05/03/2024%". An invalid date, such as the default argument, turns
        // into an empty text and leaves "%", which matches every row with an authorisation text.
        parametro = data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('%');
        break;
    }
    // Only the fixed condition is joined into the SQL; the typed text travels as the parameter, so
    // a quote in it cannot break the statement.
    abrir(QryPedidos,
          QStringLiteral("Select * from PEDIDOS where COD_PEDIDOS <> 0 and ") + condicao +
              QStringLiteral("\n order by DATAHORA_EMISSAO DESC"),
          parametro);
}

void PesquisaEmitenteNFE(IBQuery &q, const QString &nome)
{
    abrir(q,
          QLatin1String(ColunasEmitente) +
              QStringLiteral("and UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:1)\norder by NOME_CONTRIBUINTE"),
          contem(nome));
}

void PesquisaClienteNFE(IBQuery &q, const QString &nome)
{
    abrir(q,
          QLatin1String(ColunasCliente) +
              QStringLiteral("and UPPER(NOME) LIKE UPPER(:1) and TIPO = 'C'\norder by NOME"),
          contem(nome));
}

void posicionarEmitente(IBQuery &q, int cod)
{
    abrirPorChave(q, QLatin1String(ColunasEmitente) + QStringLiteral("and COD_SINTEGRA_INFO = :CHAVE"), cod);
}

void posicionarCliente(IBQuery &q, int cod)
{
    // The TIPO test stays beside the key: a key that belongs to a carrier gives an empty result
    // here, just as a customer's key does in posicionarTransportadora.
    abrirPorChave(q, QLatin1String(ColunasCliente) + QStringLiteral("and CODCLI = :CHAVE and TIPO = 'C'"), cod);
}

void posicionarTransportadora(IBQuery &q, int cod)
{
    abrirPorChave(q, QLatin1String(ColunasCliente) + QStringLiteral("and CODCLI = :CHAVE and TIPO = 'T'"), cod);
}

void PesquisaProdutoCFOP(IBQuery &q, const QString &texto)
{
    abrir(q,
          QStringLiteral("Select COD_CFOP_CODIGO, DESC_OPERACAO from CFOP_CODIGO where COD_CFOP_CODIGO <> 0 and "
                         "UPPER(COD_CFOP_CODIGO) LIKE UPPER(:1)\norder by COD_CFOP_CODIGO"),
          contem(texto));
}

} // namespace Notas
