// The statements of the register and invoice routines, and those of the
// workflow, events and voiding, run against the project's schema through the
// layer. The same executable runs twice under ctest: on an embedded file, and
// (VO_DB_REMOTE=1) over TCP through the private server on 127.0.0.1.

#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "support/db/TestDatabase.h"

#include <QtTest>
#include <map>
#include <memory>

namespace {

// Runs the application's SQL through the database layer against a fresh temporary database for
// each test that builds a Fixture, so no test depends on rows left by another. The helpers hold
// the column lists and derive a repeatable value for each column, so one function supplies what a
// save binds and also what the later read is compared with. A test writes inside a guarded
// transaction, commits, and then reads back through a query or through the fixture's count, which
// uses a transaction of its own and therefore needs the commit first. Inserts of invoices and
// items leave the commit to their caller.
bool remoteMode()
{
    // Only the exact value 1 selects the server. An unset variable, or a text such as "true",
    // selects the embedded database.
    return qEnvironmentVariable("VO_DB_REMOTE") == "1";
}

// One database per test, with a connection and a default transaction on it. The constructor opens
// the connection in its body, so the transaction object is created while the connection is still
// closed.
struct Fixture {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // transaction goes before the connection and the connection before the file. The transaction
    // also takes the connection's address, so the connection has to be declared ahead of it.
    std::unique_ptr<TestDatabaseFile> file;
    IBDatabase db;
    IBTransaction tr{&db};

    Fixture()
    {
        if (remoteMode()) {
            const TestServer server = testServer();
            // Ends the whole program instead of falling back to the embedded file, because a
            // fallback would let the remote run pass without ever using the server.
            if (!server.configured || server.host.isEmpty())
                qFatal("VO_DB_REMOTE=1 needs the server of ctest's fixture vo_firebird_server");
            // The database is created in the server's own data folder, since here the server
            // process opens the path and not this program.
            file = std::make_unique<TestDatabaseFile>(server.dataFolder);
            openRemote(db, server, file->path());
        } else {
            file = std::make_unique<TestDatabaseFile>();
            openEmbedded(db, file->path());
        }
    }

    // Returns the first column of the first row as an integer, so it suits select count(*), which
    // gives one row even when nothing matches. With the default empty parameter name nothing is
    // bound and the value argument is ignored.
    int count(const QString &sql, const QString &param = {}, const SqlValue &value = {})
    {
        // A separate transaction sees only committed rows. A test that counts its own writes must
        // therefore commit them first, otherwise the count misses them.
        IBTransaction reader(&db);
        IBQuery q(reader);
        q.setSQL(sql);
        if (!param.isEmpty())
            q.ParamByName(param).setValue(value);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

// Turns a literal such as "1234.57" into an exact decimal, with a point as the separator. The
// parse result is dereferenced without a check, so pass only texts known to be valid numbers.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// ---- the invoice header (GravarNovaNota, GravarAlteracaoNota, CarregarNotaFormulario)

// The 134 columns a new invoice writes, in the order of the header record.
const QStringList &insertColumns()
{
    // Split at single spaces: every fragment but the last must end with a space, or its last name
    // would join the next fragment's first, and a double space would add an empty name. A column's
    // position also feeds headerValue, so moving a name changes the test values, on the writing
    // and the expecting side alike.
    static const QStringList cols =
        QString(
            "COD_EMITENTE COD_CLI_DESTINATARIO MODELO_NF SERIE_NF DATAHORA_EMISSAO DATAHORA_SAIDAENTRADA TP_NF "
            "TIPO_EMIS_NFE FIN_NFE IDDEST INDFINAL INDPRESS NATUREZA_OP UF_EMITENTE_NFE COD_MUNFG AUTXML_CNPJCPF "
            "TP_AMB "
            "TIPO_IMP_DANFE SITNFE SITUACAO_NF "
            "NOME_EMITENTE NOME_FANTASIA_EMITENTE CNPJ_EMITENTE IE_EMITENTE IM_EMITENTE CNAE_EMITENTE FONE_EMITENTE "
            "EMAIL_EMITENTE CRT_EMITENTE ENDERECO_EMITENTE NRO_EMITENTE COMPLEMENTO_EMITENTE BAIRRO_EMITENTE "
            "CEP_EMITENTE "
            "CIDADE_EMITENTE UF_EMITENTE PAIS_EMITENTE COD_MUN_EMITENTE COD_UF_EMITENTE COD_PAIS_EMITENTE "
            "NOME_DESTINATARIO CNPJ_DESTINATARIO IE_DESTINATARIO FONE_DESTINATARIO EMAIL_DESTINATARIO "
            "INDIE_DESTINATARIO "
            "ENDERECO_DESTINATARIO NRO_DESTINATARIO COMPLEMENTO_DESTINATARIO BAIRRO_DESTINATARIO CEP_DESTINATARIO "
            "CIDADE_DESTINATARIO UF_DESTINATARIO PAIS_DESTINATARIO COD_MUN_DESTINATARIO COD_UF_DESTINATARIO "
            "COD_PAIS_DESTINATARIO "
            "END_RETIRADA_DIF CPFCNPJ_RETIRADA LOGRADOURO_RETIRADA NUMERO_RETIRADA COMPLEMENTO_RETIRADA "
            "BAIRRO_RETIRADA "
            "CEP_RETIRADA MUN_RETIRADA COD_MUN_RETIRADA UF_RETIRADA COD_UF_RETIRADA PAIS_RETIRADA COD_PAIS_RETIRADA "
            "END_ENTREGA_DIF CPFCNPJ_ENTREGA LOGRADOURO_ENTREGA NUMERO_ENTREGA COMPLEMENTO_ENTREGA BAIRRO_ENTREGA "
            "CEP_ENTREGA MUN_ENTREGA COD_MUN_ENTREGA UF_ENTREGA COD_UF_ENTREGA PAIS_ENTREGA COD_PAIS_ENTREGA "
            "TRANSP_FRETE_CONTA TRANSP_NOME TRANSP_CNPJ_CPF TRANSP_IE TRANSP_ENDER TRANSP_MUNICIPIO TRANSP_UF "
            "TRANSP_PLACA_VEICULO TRANSP_UF_VEICULO TRANSP_REBOQUE_P1 TRANSP_UF_P1 TRANSP_REBOQUE_P2 TRANSP_UF_P2 "
            "TRANSP_QNT TRANSP_ESPECIE TRANSP_MARCA TRANSP_NRO TRANSP_PESO_B TRANSP_PESO_L "
            "BASE_ICMS VALOR_ICMS BASE_ICMS_SUBST VALOR_ICMS_SUBST VALOR_ISENTO_ICMS VALOR_ICMS_DESONERADO vFCP "
            "vFCPUFDEST vICMSUFDEST ICMSUFREMET vFCPST vFCPSTRET vIPIDEVOL BASE_IPI VALOR_IPI VALOR_ISENTO_IPI "
            "VALOR_TOTAL_II VALOR_PIS VALOR_COFINS VALOR_FRETE DESCONTO VALOR_TOTAL_OUTROS VALOR_TOTALPRODUTO "
            "VALOR_TOTALNF VTOTTRIB VALOR_TROCO "
            "NUMERO_FATURA VALOR_ORIGINAL_FATURA VALOR_DESCONTO_FATURA VALOR_LIQUIDO_FATURA INFADFISCO "
            "INFO_COMPLEMENTAR")
            .split(' ');
    return cols;
}

// The 122 columns the invoice load reads, in the statement's order.
const QStringList &loadColumns()
{
    // Some names here are not written by the insert, such as PDF_PATH, XML and NUM_NF, and
    // invoiceHeader skips them when it compares. A name that both lists share must have the same
    // upper and lower case in each, because headerValue finds its position with a case-sensitive
    // search.
    static const QStringList cols =
        QString(
            "PDF_PATH COD_EMITENTE EMAIL_EMITENTE NOME_EMITENTE NOME_FANTASIA_EMITENTE CNPJ_EMITENTE IE_EMITENTE "
            "IM_EMITENTE CNAE_EMITENTE FONE_EMITENTE ENDERECO_EMITENTE NRO_EMITENTE COMPLEMENTO_EMITENTE "
            "BAIRRO_EMITENTE "
            "CEP_EMITENTE UF_EMITENTE NOME_DESTINATARIO CNPJ_DESTINATARIO FONE_DESTINATARIO IE_DESTINATARIO "
            "EMAIL_DESTINATARIO ENDERECO_DESTINATARIO XML XML_RETORNO NRO_DESTINATARIO CEP_DESTINATARIO "
            "COMPLEMENTO_DESTINATARIO BAIRRO_DESTINATARIO COD_PEDIDOS TRANSP_NOME TRANSP_FRETE_CONTA "
            "TRANSP_PLACA_VEICULO "
            "TRANSP_UF_VEICULO TRANSP_CNPJ_CPF TRANSP_ENDER TRANSP_MUNICIPIO TRANSP_UF TRANSP_IE TRANSP_QNT "
            "TRANSP_ESPECIE "
            "TRANSP_MARCA TRANSP_NRO VTOTTRIB TRANSP_PESO_B TRANSP_PESO_L DATAHORA_EMISSAO COD_UF_EMITENTE MODELO_NF "
            "SERIE_NF NUM_NF DATAHORA_SAIDAENTRADA TP_NF TIPO_EMIS_NFE FIN_NFE IDDEST INDFINAL INDPRESS NATUREZA_OP "
            "COD_MUNFG UF_EMITENTE_NFE VALOR_FRETE VALOR_ICMS VALOR_ICMS_SUBST BASE_ICMS VALOR_ISENTO_ICMS "
            "BASE_ICMS_SUBST "
            "BASE_IPI VALOR_ISENTO_IPI VALOR_IPI AUTXML_CNPJCPF INFADFISCO INFO_COMPLEMENTAR VALOR_TOTALPRODUTO "
            "VALOR_TOTALNF VALOR_PIS VALOR_COFINS DESCONTO VALOR_TOTAL_II TIPO_IMP_DANFE INDIE_DESTINATARIO "
            "CRT_EMITENTE "
            "NUMERO_FATURA VALOR_ORIGINAL_FATURA VALOR_DESCONTO_FATURA VALOR_LIQUIDO_FATURA XML_ASSINATURA PATH "
            "XML_TRANSMISSAO SITUACAO_NF nseqevento VALOR_TROCO VALOR_ICMS_DESONERADO vFCP vFCPUFDEST vICMSUFDEST "
            "ICMSUFREMET vFCPST vFCPSTRET vIPIDEVOL END_ENTREGA_DIF END_RETIRADA_DIF CPFCNPJ_RETIRADA "
            "LOGRADOURO_RETIRADA "
            "NUMERO_RETIRADA COMPLEMENTO_RETIRADA BAIRRO_RETIRADA MUN_RETIRADA COD_MUN_RETIRADA UF_RETIRADA "
            "COD_UF_RETIRADA "
            "CEP_RETIRADA LOGRADOURO_ENTREGA NUMERO_ENTREGA CEP_ENTREGA COMPLEMENTO_ENTREGA BAIRRO_ENTREGA "
            "CPFCNPJ_ENTREGA "
            "TRANSP_REBOQUE_P1 TRANSP_REBOQUE_P2 TRANSP_UF_P1 TRANSP_UF_P2 VALOR_TOTAL_OUTROS")
            .split(' ');
    return cols;
}

const QStringList &integerColumns()
{
    // Columns that headerValue fills with a whole number. INDPRESS, INDIE_DESTINATARIO and
    // TRANSP_QNT are listed as well, but headerValue answers for them before it consults this
    // list.
    static const QStringList cols =
        QString(
            "COD_EMITENTE COD_CLI_DESTINATARIO TP_NF TIPO_EMIS_NFE FIN_NFE IDDEST INDFINAL INDPRESS UF_EMITENTE_NFE "
            "COD_MUNFG TP_AMB TIPO_IMP_DANFE SITNFE CRT_EMITENTE COD_MUN_EMITENTE COD_UF_EMITENTE COD_PAIS_EMITENTE "
            "INDIE_DESTINATARIO COD_MUN_DESTINATARIO COD_UF_DESTINATARIO COD_PAIS_DESTINATARIO END_RETIRADA_DIF "
            "COD_MUN_RETIRADA COD_UF_RETIRADA COD_PAIS_RETIRADA END_ENTREGA_DIF COD_MUN_ENTREGA COD_UF_ENTREGA "
            "COD_PAIS_ENTREGA TRANSP_QNT")
            .split(' ');
    return cols;
}

// The value a save binds to `column`, as the page would hand it over: texts
// as typed, codes as integers, currency values as decimals, dates as the text
// of the date edit joined with the time picker's.
SqlValue headerValue(const QString &column, int variant)
{
    // Fixed texts for columns where the general pattern will not do. The rules below run from the
    // most special to the most general and the first match wins. This map is consulted only after
    // the number rules, so an entry for a column those rules catch would have no effect. The
    // variant is 0 for the insert and 1 for the update, and these texts are the same for both.
    static const std::map<QString, QString> texts{{"MODELO_NF", "55"},
                                                  {"SERIE_NF", "1"},
                                                  {"SITUACAO_NF", "N"},
                                                  {"UF_EMITENTE", "SP"},
                                                  {"UF_DESTINATARIO", "EX"},
                                                  {"UF_RETIRADA", "SP"},
                                                  {"UF_ENTREGA", "RJ"},
                                                  {"TRANSP_UF", "MG"},
                                                  {"TRANSP_UF_VEICULO", "MG"},
                                                  {"TRANSP_UF_P1", "PR"},
                                                  {"TRANSP_UF_P2", "SC"},
                                                  {"AUTXML_CNPJCPF", "11222333000181"},
                                                  {"CPFCNPJ_RETIRADA", "11222333000181"},
                                                  {"CPFCNPJ_ENTREGA", QString(30, '9')},
                                                  {"TRANSP_FRETE_CONTA", "9"},
                                                  {"NOME_DESTINATARIO", QString(65, QChar(u'ã'))},
                                                  {"NATUREZA_OP", "Venda de mercadoria adquirida de terceiros"},
                                                  // A foreign customer's register document reaches the delivery place
                                                  // of a new invoice; an imported document brings the volumes' kind and
                                                  // brand with up to 60 characters.
                                                  {"TRANSP_ESPECIE", QString(60, QChar(u'é'))},
                                                  {"TRANSP_MARCA", QString(60, QChar(u'ç'))},
                                                  // The volumes' number is text, as nVol.
                                                  {"TRANSP_NRO", "1 a 12"}};
    // The neighbouring literals join with nothing between them, so variant 0 gives
    // "04/09/201814:05:09". The layer has to split date and time itself and read the day first:
    // the result is 4 September 2018, 14:05:09, which invoiceHeader checks.
    if (column == "DATAHORA_EMISSAO")
        return QString(variant ? "05/10/2018"
                                 "09:30:00"
                               : "04/09/2018"
                                 "14:05:09");
    // The same moment for both variants, again without a space between the date and the time.
    if (column == "DATAHORA_SAIDAENTRADA")
        return QString("05/09/2018"
                       "08:00:00");
    // These two keep the value 9 in both variants. The test must come before the integer rule,
    // which would give them a number taken from their position.
    if (column == "INDPRESS" || column == "INDIE_DESTINATARIO")
        return qint64(9);
    // Has to stand before the integer rule, because the column is in integerColumns and would
    // otherwise be bound as a number and not as text.
    if (column == "TRANSP_QNT")
        return QString("3"); // written from the edit's text
    // Stands before the VALOR rule so that the two variants differ in their number of decimals.
    // The four decimals of 1234.5678 come back as 1234.568, while 1234.57 loses nothing.
    if (column == "VALOR_TOTALPRODUTO")
        return variant ? dec("1234.5678") : dec("1234.57"); // the insert rounds, the update does not
    // Carries accents and a line break inside the value, so the round trip must keep both. The
    // variant at the end makes the updated text differ from the inserted one.
    if (column == "INFADFISCO")
        return QString("Informações ao fisco\r\nsegunda linha %1").arg(variant);
    // The position in the column list plus the variant. TP_AMB at position 16 is inserted as 16,
    // and SITNFE at position 18 is inserted as 18 and updated to 19. Two integer columns that were
    // swapped would thus show different numbers from those expected.
    if (integerColumns().contains(column, Qt::CaseInsensitive))
        return qint64(insertColumns().indexOf(column) + variant);
    // Neighbouring columns differ by 7 in the number passed and the two variants by 1, so a
    // swapped column cannot look like an update that did not happen. The lower-case v is matched
    // with its case and catches names such as vFCP and vIPIDEVOL; VTOTTRIB begins with a capital
    // and is therefore named on its own.
    if (column.startsWith("VALOR") || column.startsWith("BASE") || column.startsWith("TRANSP_PESO") ||
        column.startsWith("v", Qt::CaseSensitive) || column == "ICMSUFREMET" || column == "DESCONTO" ||
        column == "VTOTTRIB")
        return Decimal(100000 + insertColumns().indexOf(column) * 7 + variant, 3);
    const auto it = texts.find(column);
    if (it != texts.end())
        return it->second;
    // The remaining text columns get the first eight letters of their name, an accented letter and
    // the variant, eleven characters at most. NOME_EMITENTE becomes "nome_emi ç0" on the insert
    // and "nome_emi ç1" on the update.
    return QString("%1 ç%2").arg(column.left(8).toLower()).arg(variant);
}

// How the load shows a bound value.
QString shown(const QString &column, const SqlValue &v)
{
    // The bound text has no space between date and time, so it cannot be compared directly.
    // Parsing it and formatting it again gives the form in which the layer returns a date. The
    // value must hold text, as headerValue gives for the DATAHORA columns; std::get throws for
    // another type.
    if (column.startsWith("DATAHORA"))
        return SqlText::toText(*SqlText::parseDateTime(std::get<QString>(v)));
    // The expected value is rounded to three decimals like the stored one: 1234.5678 turns into
    // 1234.568 before it is made into text.
    if (column == "VALOR_TOTALPRODUTO" && std::holds_alternative<Decimal>(v))
        return std::get<Decimal>(v).rounded(3).toString();
    return SqlText::toText(v);
}

// Writes one invoice with the variant 0 values and returns its key. It does not commit, so the
// caller's transaction decides whether the row stays.
int insertInvoice(IBTransaction &tr)
{
    // Each parameter has the name of its column with a colon before it. Both lists in the
    // statement come from insertColumns in the same order, so a value cannot drift to a
    // neighbouring column.
    QStringList params;
    for (const QString &c : insertColumns())
        params << ":" + c;
    IBQuery q(tr);
    q.setSQL("Insert into PEDIDOS");
    q.addSQL("(" + insertColumns().join(", ") + ")");
    q.addSQL("values");
    q.addSQL("(" + params.join(", ") + ") returning COD_PEDIDOS");
    for (const QString &c : insertColumns())
        q.ParamByName(c).setValue(headerValue(c, 0));
    q.ExecSQL();
    // COD_PEDIDOS is not among the inserted columns, so the database assigns it. The returning
    // clause makes it readable right after ExecSQL, with no second query and no Open.
    return q.FieldByName("COD_PEDIDOS").AsInteger();
}

// ---- invoice items (the save of the item list)

const QStringList &itemColumns()
{
    // The position of a name gives the decimals that insertItem writes for a numeric column. As in
    // the header lists, the fragments are split at single spaces and need the space at their end.
    static const QStringList cols =
        QString(
            "VALOR_UNIT_COM COD_PEDIDOS COD_PRODUTOS REF_PRODUTOS PRODUTO CEAN NCM APR_UND SUBTOTAL QUANTIDADE "
            "PRC_VENDA "
            "ALIQUOTA_ICMS ALIQUOTA_IPI VALOR_IPI VALOR_DESCONTO NUM_ITEM CFOP PERC_DESCONTO BASE_ICMS VALOR_ICMS "
            "BASE_IPI "
            "VALOR_BC_PIS ALIQ_PIS VALOR_PIS VALOR_BC_COFINS CEANTRIB ALIQ_COFINS VALOR_COFINS S_TRIB CST_IPI CST_PIS "
            "CST_COFINS ORIGEM_MERCADORIA COD_ENQ_IPI UN_TRIB QTD_TRIB VALOR_UNTRIB IND_TOT MODBC_ICMS VTOTTRIB "
            "BASE_II "
            "VALOR_II VALOR_DESP_ADU VALOR_IOF CLASSE_ENQ_IPI ICMSSN_MODBCST ICMSSN_PREDBCST ICMSSN_PMVAST "
            "ICMSSN_VBCST "
            "ICMSSN_PICMSST ICMSSN_VICMSST VALOR_OUTROS CEST")
            .split(' ');
    return cols;
}

// One item as the list holds it: texts with the user's decimal comma.
void insertItem(IBTransaction &tr, int invoice, int number, const QString &cfop, const QString &importDuty = "12,34")
{
    // Columns that get a short text made of the first six letters of their name and the item
    // number: PRODUTO of item 2 is "produt2" and CEAN is "cean2".
    static const QStringList texts =
        QString("REF_PRODUTOS PRODUTO CEAN CEANTRIB NCM APR_UND UN_TRIB COD_ENQ_IPI CLASSE_ENQ_IPI CEST").split(' ');
    QStringList params;
    for (const QString &c : itemColumns())
        params << ":" + c;
    IBQuery q(tr);
    q.setSQL("Insert into PEDIDOS_ITENS (" + itemColumns().join(", ") + ") values (" + params.join(", ") + ")");
    // The invoice key, the item number and the product key are bound as integers and the rest as
    // text, which leaves the conversion to each column's type to the layer. Exact names are tested
    // first, then the text list, and what remains gets an amount with a decimal comma: the item
    // number times ten, then the column's position in two digits. For item 2, SUBTOTAL at position
    // 8 gives "20,08".
    for (const QString &c : itemColumns()) {
        // The product key is 100 plus the item number. workflowStatements relies on this when it
        // looks up item 1 by product 101.
        IBParam &p = q.ParamByName(c);
        if (c == "COD_PEDIDOS")
            p.AsInteger(invoice);
        else if (c == "NUM_ITEM")
            p.AsInteger(number);
        else if (c == "COD_PRODUTOS")
            p.AsInteger(100 + number);
        else if (c == "CFOP")
            p.AsString(cfop);
        else if (c == "ORIGEM_MERCADORIA" || c == "IND_TOT" || c == "ICMSSN_MODBCST")
            p.AsString("1");
        else if (c == "S_TRIB")
            p.AsString("202");
        else if (c == "CST_IPI")
            p.AsString("50 ");
        else if (c == "CST_PIS" || c == "CST_COFINS")
            p.AsString("01");
        else if (c == "MODBC_ICMS")
            p.AsString("-1");
        else if (c == "BASE_II")
            p.AsString(importDuty);
        else if (c == "ICMSSN_PREDBCST")
            p.AsString("33,33");
        else if (c == "QUANTIDADE" || c == "QTD_TRIB")
            p.AsString("2,500");
        else if (texts.contains(c))
            p.AsString(c.left(6).toLower() + QString::number(number));
        else
            p.AsString(QString("%1,%2").arg(number * 10).arg(itemColumns().indexOf(c) % 100, 2, 10, QChar('0')));
    }
    // A text that does not fit its column's type is reported here and not when it is bound, so an
    // item with a bad CFOP passes the loop above and fails on this line. As with the header, the
    // commit is left to the caller.
    q.ExecSQL();
}

// The item columns the duplication copies, by kind.
const QStringList &copiedItemColumns()
{
    // COD_PEDIDOS is left out on purpose, since the copied item has to carry the key of the new
    // invoice, which invoiceDuplication adds as an extra column. The item's own key is absent too,
    // so the database gives each copy a new one.
    static const QStringList cols =
        QString(
            "COD_PRODUTOS CFOP ORIGEM_MERCADORIA NUM_ITEM IND_TOT REF_PRODUTOS PRODUTO CEAN CEANTRIB NCM APR_UND "
            "UN_TRIB "
            "S_TRIB CST_IPI CST_PIS CST_COFINS COD_ENQ_IPI CLASSE_ENQ_IPI MODBC_ICMS ICMSSN_MODBCST QUANTIDADE "
            "QTD_TRIB "
            "PRC_VENDA VALOR_UNIT_COM VALOR_UNTRIB SUBTOTAL PERC_DESCONTO VALOR_DESCONTO BASE_ICMS ALIQUOTA_ICMS "
            "VALOR_ICMS "
            "BASE_IPI ALIQUOTA_IPI VALOR_IPI VALOR_BC_PIS ALIQ_PIS VALOR_PIS VALOR_BC_COFINS ALIQ_COFINS VALOR_COFINS "
            "VTOTTRIB BASE_II VALOR_II VALOR_DESP_ADU VALOR_IOF ICMSSN_PREDBCST ICMSSN_PMVAST ICMSSN_VBCST "
            "ICMSSN_PICMSST "
            "ICMSSN_VICMSST VALOR_OUTROS")
            .split(' ');
    return cols;
}

// The header columns the duplication copies, in the statement's order.
const QStringList &copiedHeaderColumns()
{
    // Built once by the lambda on the first call: a fixed part, then the pick-up and delivery
    // address columns made from one set of patterns, then five more names. NUM_NF, STATUS, SITNFE,
    // CHAVE_NFE, num_Prot and COD_CLI_DESTINATARIO are not included, and invoiceDuplication checks
    // that they are null in the copy.
    static const QStringList cols = [] {
        QStringList c =
            QString(
                "COD_EMITENTE INFADFISCO INFO_COMPLEMENTAR AUTXML_CNPJCPF MODELO_NF SERIE_NF TP_NF TIPO_EMIS_NFE "
                "FIN_NFE "
                "IDDEST UF_EMITENTE INDFINAL INDPRESS NATUREZA_OP COD_MUNFG EMAIL_EMITENTE NOME_EMITENTE "
                "NOME_FANTASIA_EMITENTE CNPJ_EMITENTE IE_EMITENTE IM_EMITENTE CNAE_EMITENTE FONE_EMITENTE "
                "ENDERECO_EMITENTE "
                "NRO_EMITENTE COMPLEMENTO_EMITENTE BAIRRO_EMITENTE CEP_EMITENTE NOME_DESTINATARIO CNPJ_DESTINATARIO "
                "FONE_DESTINATARIO IE_DESTINATARIO EMAIL_DESTINATARIO ENDERECO_DESTINATARIO NRO_DESTINATARIO "
                "CEP_DESTINATARIO COMPLEMENTO_DESTINATARIO BAIRRO_DESTINATARIO TRANSP_NOME TRANSP_PLACA_VEICULO "
                "TRANSP_CNPJ_CPF TRANSP_ENDER TRANSP_MUNICIPIO TRANSP_IE TRANSP_QNT TRANSP_ESPECIE TRANSP_MARCA "
                "VALOR_FRETE "
                "VALOR_ICMS VALOR_ICMS_SUBST BASE_ICMS VALOR_ISENTO_ICMS BASE_ICMS_SUBST BASE_IPI VALOR_ISENTO_IPI "
                "VALOR_IPI "
                "TRANSP_NRO TRANSP_PESO_B TRANSP_PESO_L TRANSP_FRETE_CONTA TRANSP_UF_VEICULO TRANSP_UF PAIS_EMITENTE "
                "CIDADE_EMITENTE UF_EMITENTE_NFE CIDADE_DESTINATARIO UF_DESTINATARIO PAIS_DESTINATARIO "
                "COD_PAIS_EMITENTE "
                "COD_UF_EMITENTE COD_MUN_EMITENTE COD_MUN_DESTINATARIO INDIE_DESTINATARIO COD_UF_DESTINATARIO "
                "COD_PAIS_DESTINATARIO CRT_EMITENTE VALOR_TOTALPRODUTO VALOR_TOTALNF VALOR_PIS VALOR_COFINS DESCONTO "
                "VALOR_TOTAL_II TIPO_IMP_DANFE TP_AMB VTOTTRIB VALOR_TROCO VALOR_ICMS_DESONERADO VFCP VFCPUFDEST "
                "VICMSUFDEST "
                "ICMSUFREMET VFCPST VFCPSTRET VIPIDEVOL")
                .split(' ');
        // Thirteen patterns for two places give 26 names. "END_%1_DIF" becomes END_RETIRADA_DIF
        // and then END_ENTREGA_DIF. A pattern added here adds two columns and changes the 125 that
        // invoiceDuplication expects.
        for (const char *place : {"RETIRADA", "ENTREGA"})
            for (const char *col :
                 {"END_%1_DIF", "CPFCNPJ_%1", "LOGRADOURO_%1", "NUMERO_%1", "COMPLEMENTO_%1", "BAIRRO_%1", "CEP_%1",
                  "MUN_%1", "COD_MUN_%1", "UF_%1", "COD_UF_%1", "PAIS_%1", "COD_PAIS_%1"})
                c << QString(col).arg(place);
        c << "TRANSP_REBOQUE_P1"
          << "TRANSP_REBOQUE_P2"
          << "TRANSP_UF_P1"
          << "TRANSP_UF_P2"
          << "VALOR_TOTAL_OUTROS";
        return c;
    }();
    return cols;
}

} // namespace

// Qt Test calls the private slots as tests in the order of their declaration, with initTestCase
// once before them. Each test creates its own Fixture, so tests can be run alone, reordered or
// added freely. A failing QCOMPARE or QVERIFY returns from the slot at once, before a commit that
// follows it.
class TestDbStatements : public QObject {
    Q_OBJECT
private slots:
    // Only reports which host the remote run uses. The check that a server is configured is made
    // when the first Fixture is built.
    void initTestCase()
    {
        if (remoteMode())
            qInfo("running over TCP through %s", qPrintable(testServer().host));
    }

    // The issuer register: insert (with the parameter named NOME_CIBTRIBUINTE)
    // and update, which keeps the counters.
    void issuerRegister()
    {
        Fixture f;
        TransactionGuard save(f.tr);
        IBQuery qryEmiIns(f.tr);
        // The values are matched to the columns by position: :NOME_CIBTRIBUINTE stands third and
        // so fills NOME_CONTRIBUINTE, the third column. The name used for binding must be the one
        // written in the statement, not the column's.
        qryEmiIns.addSQL("Insert into SINTEGRA_INFO");
        qryEmiIns.addSQL("(PATH_ARQUIVOS, EMAIL, NOME_CONTRIBUINTE, CRT, NOME_FANTASIA, CGC, INSC_EST, CNAE, "
                         "INSC_MUNICIPAL, LOGRADOURO, COMPLEMENTO, NRO, BAIRRO,");
        qryEmiIns.addSQL("CEP, PAIS, UF, MUNICIPIO, TELEFONE, COD_UF, COD_MUNICIPIO, COD_PAIS, SERIE_NF, MODELO_NF, "
                         "LOGO_PATH)");
        qryEmiIns.addSQL(" values ");
        qryEmiIns.addSQL("(:PATH_ARQUIVOS, :EMAIL, :NOME_CIBTRIBUINTE, :CRT, :NOME_FANTASIA, :CGC, :INSC_EST, :CNAE, "
                         ":INSC_MUNICIPAL, :LOGRADOURO,");
        qryEmiIns.addSQL(":COMPLEMENTO, :NRO, :BAIRRO, :CEP, :PAIS, :UF, :MUNICIPIO, :TELEFONE, :COD_UF, "
                         ":COD_MUNICIPIO, :COD_PAIS, :SERIE_NF, :MODELO_NF, :LOGO_PATH)");
        // The same values serve the insert and the later update. They are bound by name, so the
        // map's alphabetical order does not matter. NRO is given as the number 0 although its
        // column holds text, and must read back as "0".
        const std::map<QString, SqlValue> values{{"PATH_ARQUIVOS", QString("/home/empresa/QMS/NFE/Empresa")},
                                                 {"EMAIL", QString("nfe@empresa.com.br")},
                                                 {"NOME_CIBTRIBUINTE", QString("Empresa Exemplo Comércio Ltda")},
                                                 {"CRT", qint64(3)},
                                                 {"NOME_FANTASIA", QString("Exemplo")},
                                                 {"CGC", QString("11.222.333/0001-81")},
                                                 {"INSC_EST", QString("123.456.789.110")},
                                                 {"CNAE", QString("4751201")},
                                                 {"INSC_MUNICIPAL", QString("")},
                                                 {"LOGRADOURO", QString("Rua das Flores")},
                                                 {"COMPLEMENTO", QString("sala 2")},
                                                 {"NRO", qint64(0)},
                                                 {"BAIRRO", QString("Centro")},
                                                 {"CEP", QString("01001-000")},
                                                 {"PAIS", QString("BRASIL")},
                                                 {"UF", QString("SP")},
                                                 {"MUNICIPIO", QString("São Paulo")},
                                                 {"TELEFONE", QString("1133334444")},
                                                 {"COD_UF", qint64(35)},
                                                 {"COD_MUNICIPIO", qint64(3550308)},
                                                 {"COD_PAIS", qint64(1058)},
                                                 {"SERIE_NF", QString("1")},
                                                 {"MODELO_NF", QString("55")},
                                                 {"LOGO_PATH", QString("/home/empresa/logo.bmp")}};
        for (const auto &[name, value] : values)
            qryEmiIns.ParamByName(name).setValue(value);
        qryEmiIns.ExecSQL();

        IBQuery sql1(f.tr);
        // Runs in the transaction that made the insert, so it sees the row before the commit. It
        // also fetches the key, which the insert above does not return.
        sql1.setSQL("select COD_SINTEGRA_INFO, NRO, NUM_PROX_NF, COD_ENVLOTE, COD_ENVLOTE_EVENTO, MODELO_NF, "
                    "NOME_CONTRIBUINTE from SINTEGRA_INFO");
        sql1.Open();
        const int key = sql1.FieldByName("COD_SINTEGRA_INFO").AsInteger();
        QCOMPARE(sql1.FieldByName("NRO").AsString(), QString("0"));
        QCOMPARE(sql1.FieldByName("MODELO_NF").AsInteger(), 55);
        QCOMPARE(sql1.FieldByName("NOME_CONTRIBUINTE").AsString(), QString("Empresa Exemplo Comércio Ltda"));

        IBQuery counters(f.tr);
        // Gives one counter a value that differs from its start, so that the register update below
        // can be shown to leave it alone. The names are in lower case here and in upper case
        // elsewhere, which unquoted SQL names allow.
        counters.setSQL("UPDATE sintegra_info SET cod_envlote = :cod_envlote WHERE cod_sintegra_info = :cod_emitente");
        counters.ParamByName("cod_envlote").AsInteger(41);
        counters.ParamByName("cod_emitente").AsInteger(key);
        counters.ExecSQL();

        // The query object is reused, and addSQL appends. Without this call the update would be
        // added to the end of the insert.
        qryEmiIns.clearSQL();
        // The pieces rely on addSQL to separate them: the first ends with "set" and the next
        // starts directly with EMAIL, with no space in either.
        for (const char *line :
             {"update SINTEGRA_INFO set",
              "EMAIL = :EMAIL, NOME_CONTRIBUINTE = :NOME_CONTRIBUINTE, NOME_FANTASIA = :NOME_FANTASIA, CGC = :CGC,",
              "INSC_EST = :INSC_EST, CNAE = :CNAE, INSC_MUNICIPAL = :INSC_MUNICIPAL,",
              "LOGRADOURO = :LOGRADOURO, COMPLEMENTO = :COMPLEMENTO, NRO = :NRO, ",
              "BAIRRO = :BAIRRO, CEP = :CEP, TELEFONE = :TELEFONE, PAIS = :PAIS, UF = :UF, MUNICIPIO = :MUNICIPIO, "
              "COD_PAIS = :COD_PAIS,",
              "COD_UF = :COD_UF, COD_MUNICIPIO = :COD_MUNICIPIO, CRT = :CRT, SERIE_NF = :SERIE_NF, MODELO_NF = "
              ":MODELO_NF, LOGO_PATH = :LOGO_PATH, PATH_ARQUIVOS = :PATH_ARQUIVOS",
              "where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO"})
            qryEmiIns.addSQL(line);
        // The update names this parameter NOME_CONTRIBUINTE, so the insert's spelling is skipped
        // here and the value is bound separately below.
        for (const auto &[name, value] : values)
            if (name != "NOME_CIBTRIBUINTE")
                qryEmiIns.ParamByName(name).setValue(value);
        qryEmiIns.ParamByName("NOME_CONTRIBUINTE").AsString("Empresa Exemplo Ltda");
        // Replaces the integer 0 bound in the loop, so the last value given to a parameter counts.
        // This time the number is handed over as text.
        qryEmiIns.ParamByName("NRO").AsString("120");
        qryEmiIns.ParamByName("COD_SINTEGRA_INFO").AsInteger(key);
        qryEmiIns.ExecSQL();
        QCOMPARE(qryEmiIns.RowsAffected(), 1);
        save.Commit();

        // The same query is run again after the commit to fetch the new state, without setting its
        // text anew.
        sql1.Open();
        QCOMPARE(sql1.FieldByName("NRO").AsInteger(), 120);
        // Neither the insert nor the updates write NUM_PROX_NF or COD_ENVLOTE_EVENTO, so 1 and 0
        // are the values the schema gives a new issuer. COD_ENVLOTE must still be 41, since the
        // register update does not mention it.
        QCOMPARE(sql1.FieldByName("NUM_PROX_NF").AsInteger(), 1);
        QCOMPARE(sql1.FieldByName("COD_ENVLOTE").AsInteger(), 41);
        // The field is looked up in lower case although the select lists it in upper case, so the
        // lookup must ignore case.
        QCOMPARE(sql1.FieldByName("cod_envlote_evento").AsInteger(), 0);
        QCOMPARE(sql1.FieldByName("NOME_CONTRIBUINTE").AsString(), QString("Empresa Exemplo Ltda"));

        // The issuer search of the invoice page.
        IBQuery search(f.tr);
        // LOGO_PATH and COD_SINTEGRA_INFO are each selected twice, and the layer must accept such
        // a statement. The field checked below, CGC, occurs once.
        search.setSQL("Select PATH_ARQUIVOS, COD_SINTEGRA_INFO, EMAIL, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, "
                      "NRO, NOME_FANTASIA, CNAE, INSC_MUNICIPAL, ");
        search.addSQL("PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, ");
        search.addSQL("COMPLEMENTO, BAIRRO, CEP, TELEFONE, LOGO_PATH, NUM_PROX_NF, SERIE_NF, MODELO_NF, LOGO_PATH, "
                      "COD_SINTEGRA_INFO from SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 ");
        // The parameter's name is the digit 1 and it is bound by that name, not by position.
        // Because both sides go through UPPER, "%exemplo%" finds "Empresa Exemplo Ltda".
        search.addSQL("and UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:1)");
        search.addSQL("order by NOME_CONTRIBUINTE");
        search.ParamByName("1").AsString("%exemplo%");
        search.Open();
        QCOMPARE(search.RecordCount(), 1);
        QCOMPARE(search.FieldByName("CGC").AsString(), QString("11.222.333/0001-81"));
    }

    // The address number is text ("S/N"); the series must be a whole number.
    void issuerSeriesMustBeAWholeNumber()
    {
        // No guard and no commit here: the insert and the read share the fixture's transaction,
        // and the rows are not kept beyond the test.
        Fixture f;
        IBQuery q(f.tr);
        q.setSQL("Insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, NRO, SERIE_NF) values (:NOME, :NRO, :SERIE_NF)");
        q.ParamByName("NOME").AsString("Empresa");
        q.ParamByName("NRO").AsString("S/N");
        q.ParamByName("SERIE_NF").AsString("1A");
        // The invalid series was bound outside the try block, so the test also fixes the moment of
        // the error: binding accepts any text and ExecSQL throws. The error has to be of the
        // conversion kind and name the parameter.
        try {
            q.ExecSQL();
            QFAIL("1A is no number");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Conversion);
            QVERIFY2(e.message().contains("SERIE_NF"), qPrintable(e.message()));
        }
        // Only the series is bound again. The query stays usable after the failed execution, and
        // the name and number bound before it are still in place.
        q.ParamByName("SERIE_NF").AsString("1");
        q.ExecSQL();
        IBQuery leitura(f.tr);
        leitura.setSQL("select NRO from SINTEGRA_INFO");
        leitura.Open();
        QCOMPARE(leitura.FieldByName("NRO").AsString(), QString("S/N"));
    }

    // Customers and carriers share CADASTRO; an update never changes TIPO.
    void customerRegister()
    {
        Fixture f;
        TransactionGuard save(f.tr);
        IBQuery qryCliIns(f.tr);
        for (const char *line :
             {"Insert into CADASTRO",
              "(CGCCPF, INSCEST, FONE, NOME, ENDERECO, REFERENCIA, BAIRRO, CEP, EMAIL, NRO, PAIS, CIDADE, UF, "
              "COD_PAIS, "
              "COD_CIDADE, COD_UF, TIPO, INDIE_CLIENTE)",
              " values ",
              "(:CGCCPF, :INSCEST, :FONE, :NOME, :ENDERECO, :REFERENCIA, :BAIRRO, :CEP, :EMAIL, :NRO, :PAIS, :CIDADE, "
              ":UF, :COD_PAIS, :COD_CIDADE, :COD_UF, :TIPO, :INDIE_CLIENTE)"})
            qryCliIns.addSQL(line);
        // Binds to whichever statement the query holds at the moment, so it serves the insert and
        // the update. UF only decides between two sets of data: "EX" gives Argentina, country 639,
        // city 0 and state code 99, and any other value gives Brazil, 1058, 3304557 and 33.
        const auto fill = [&](const QString &name, const QString &tipo, const QString &uf, int indicator) {
            qryCliIns.ParamByName("CGCCPF").AsString("123.456.789-09");
            qryCliIns.ParamByName("INSCEST").AsString("ISENTO");
            qryCliIns.ParamByName("FONE").AsString("21 2222-3333");
            qryCliIns.ParamByName("NOME").AsString(name);
            qryCliIns.ParamByName("ENDERECO").AsString("Avenida Atlântica");
            qryCliIns.ParamByName("REFERENCIA").AsString("apto 101");
            qryCliIns.ParamByName("BAIRRO").AsString("Copacabana");
            qryCliIns.ParamByName("CEP").AsString("22010-000");
            qryCliIns.ParamByName("EMAIL").AsString("cliente@exemplo.com");
            qryCliIns.ParamByName("NRO").AsString("0");
            qryCliIns.ParamByName("PAIS").AsString(uf == "EX" ? "ARGENTINA" : "BRASIL");
            qryCliIns.ParamByName("CIDADE").AsString(uf == "EX" ? "Exterior" : "Rio de Janeiro");
            qryCliIns.ParamByName("UF").AsString(uf);
            qryCliIns.ParamByName("COD_PAIS").AsInteger(uf == "EX" ? 639 : 1058);
            qryCliIns.ParamByName("COD_CIDADE").AsInteger(uf == "EX" ? 0 : 3304557);
            qryCliIns.ParamByName("COD_UF").AsInteger(uf == "EX" ? 99 : 33);
            // An empty type means that the statement has no :TIPO parameter, as in the update, so
            // nothing may be bound under that name.
            if (!tipo.isEmpty())
                qryCliIns.ParamByName("TIPO").AsString(tipo);
            qryCliIns.ParamByName("INDIE_CLIENTE").AsInteger(indicator);
        };
        // The two rows differ in type but both names contain "Exemplo". In the search below only
        // the condition on TIPO can tell them apart.
        fill("Cliente Exemplo", "C", "RJ", 9);
        qryCliIns.ExecSQL();
        fill("Transportadora Exemplo", "T", "EX", 1);
        qryCliIns.ExecSQL();

        IBQuery qryCliente(f.tr);
        qryCliente.setSQL("Select NOME, ENDERECO, REFERENCIA, BAIRRO, CIDADE, CGCCPF, INSCEST, FONE, CEP, UF, EMAIL,");
        // CIDADE and UF are selected twice, and the check on CIDADE reads one of them by name.
        // Both come from the same column, so either one gives the same value.
        qryCliente.addSQL("NRO, CODCLI, PAIS, UF, CIDADE, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE from CADASTRO "
                          "where CODCLI <> 0 and UPPER(NOME) LIKE UPPER(:1) and TIPO = :TIPO");
        qryCliente.addSQL("order by NOME");
        qryCliente.ParamByName("1").AsString("%EXEMPLO%");
        qryCliente.ParamByName("TIPO").AsString("T");
        qryCliente.Open();
        QCOMPARE(qryCliente.RecordCount(), 1);
        const int carrier = qryCliente.FieldByName("CODCLI").AsInteger();
        QCOMPARE(qryCliente.FieldByName("CIDADE").AsString(), QString("Exterior"));

        qryCliIns.clearSQL();
        for (const char *line :
             {"update CADASTRO set", "CGCCPF = :CGCCPF, INSCEST = :INSCEST, FONE = :FONE,",
              "NOME = :NOME, ENDERECO = :ENDERECO, REFERENCIA = :REFERENCIA,", "BAIRRO = :BAIRRO, CEP = :CEP,",
              "EMAIL = :EMAIL, NRO = :NRO, PAIS = :PAIS, UF = :UF, CIDADE = :CIDADE, COD_PAIS = :COD_PAIS,",
              " COD_UF = :COD_UF, COD_CIDADE = :COD_CIDADE, INDIE_CLIENTE = :INDIE_CLIENTE", "where CODCLI = :CODCLI"})
            qryCliIns.addSQL(line);
        // Moves the carrier from "EX" to "SP", which changes its city code from 0 to 3304557. The
        // empty type leaves TIPO unbound.
        fill("Transportadora Exemplo S.A.", QString(), "SP", 2);
        qryCliIns.ParamByName("CODCLI").AsInteger(carrier);
        qryCliIns.ExecSQL();
        save.Commit();
        // The row must still have type T although the update never mentions it, and must carry the
        // new name, indicator and city code. The count after it shows that the where clause left
        // the customer alone.
        QCOMPARE(f.count("select count(*) from CADASTRO where TIPO = 'T' and NOME = 'Transportadora Exemplo S.A.' "
                         "and INDIE_CLIENTE = 2 and COD_CIDADE = 3304557"),
                 1);
        QCOMPARE(f.count("select count(*) from CADASTRO where TIPO = 'C' and INDIE_CLIENTE = 9"), 1);
    }

    // Inserts a product with its numbers typed as text, finds it by name, updates it by the key
    // found and runs the search again. Input uses a decimal comma, while the layer returns text
    // with a point: "7,6" goes in and "7.6" comes out.
    void productRegister()
    {
        Fixture f;
        TransactionGuard save(f.tr);
        IBQuery qryProdIns(f.tr);
        for (const char *line :
             {"Insert into PRODUTOS",
              "(NOME, REFERENCIA, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS, "
              "ALIQUOTA_COFINS, CEST)",
              " values ",
              "(:NOME, :REFERENCIA, :EAN, :NCM, :APR_UND, :PRC_VENDA, :ALIQUOTA_IPI, :ALIQUOTA_ICMS, "
              ":ALIQUOTA_COFINS, :CEST)"})
            qryProdIns.addSQL(line);
        // Binds the ten parameters that the insert and the update have in common. The update needs
        // only the key in addition, and only the price changes between the two calls.
        const auto fill = [&](const QString &price) {
            qryProdIns.ParamByName("NOME").AsString("Caneta esferográfica azul");
            qryProdIns.ParamByName("REFERENCIA").AsString("CAN-001");
            qryProdIns.ParamByName("EAN").AsString("7891234567895");
            qryProdIns.ParamByName("NCM").AsString("96081000");
            qryProdIns.ParamByName("APR_UND").AsString("UN");
            qryProdIns.ParamByName("PRC_VENDA").AsString(price);
            qryProdIns.ParamByName("ALIQUOTA_IPI").AsString("5");
            qryProdIns.ParamByName("ALIQUOTA_ICMS").AsString("18");
            qryProdIns.ParamByName("ALIQUOTA_COFINS").AsString("7,6");
            qryProdIns.ParamByName("CEST").AsString("1900500");
        };
        fill("2,3456");
        qryProdIns.ExecSQL();

        IBQuery qryProdutos(f.tr);
        qryProdutos.setSQL("Select COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, "
                           "ALIQUOTA_ICMS, ALIQUOTA_COFINS, CEST from PRODUTOS where COD_PRODUTOS <> 0 and "
                           "UPPER(NOME) LIKE UPPER(:1)");
        qryProdutos.ParamByName("1").AsString("%CANETA%");
        qryProdutos.Open();
        const int key = qryProdutos.FieldByName("COD_PRODUTOS").AsInteger();
        // The price must keep all four decimals. The rates compared below as text must come
        // without padding zeros, so 18 reads "18" and not "18.00".
        QCOMPARE(qryProdutos.FieldByName("PRC_VENDA").AsDecimal(), dec("2.3456"));
        QCOMPARE(qryProdutos.FieldByName("ALIQUOTA_ICMS").AsString(), QString("18"));
        QCOMPARE(qryProdutos.FieldByName("ALIQUOTA_IPI").AsString(), QString("5"));
        QCOMPARE(qryProdutos.FieldByName("ALIQUOTA_COFINS").AsString(), QString("7.6"));

        qryProdIns.clearSQL();
        for (const char *line :
             {"update PRODUTOS set", "NOME = :NOME, REFERENCIA = :REFERENCIA, EAN = :EAN,",
              "NCM = :NCM, APR_UND = :APR_UND, PRC_VENDA = :PRC_VENDA, ALIQUOTA_IPI = :ALIQUOTA_IPI,",
              "ALIQUOTA_ICMS = :ALIQUOTA_ICMS, ALIQUOTA_COFINS = :ALIQUOTA_COFINS, CEST = :CEST",
              "where COD_PRODUTOS = :COD_PRODUTOS"})
            qryProdIns.addSQL(line);
        fill("3,10");
        qryProdIns.ParamByName("COD_PRODUTOS").AsInteger(key);
        qryProdIns.ExecSQL();
        save.Commit();
        // Repeats the search with the "%CANETA%" bound earlier. The same key shows that the row
        // was changed and not added again, and "3,10" must equal 3.1 as a decimal.
        qryProdutos.Open();
        QCOMPARE(qryProdutos.FieldByName("COD_PRODUTOS").AsInteger(), key);
        QCOMPARE(qryProdutos.FieldByName("PRC_VENDA").AsDecimal(), dec("3.1"));
    }

    // The invoice header: the insert of a new invoice, the load of its 122
    // columns and the update with its 134 assignments.
    void invoiceHeader()
    {
        Fixture f;
        int key = 0;
        {
            // The braces end the guard's life before the reads start, so what follows works on the
            // committed row.
            TransactionGuard save(f.tr);
            key = insertInvoice(f.tr);
            save.Commit();
        }
        IBQuery sqlPesqPedidos(f.tr);
        sqlPesqPedidos.setSQL("Select " + loadColumns().join(", "));
        sqlPesqPedidos.addSQL("from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
        sqlPesqPedidos.ParamByName("COD_PEDIDOS").AsInteger(key);
        // A select run with ExecSQL, without Open. The fields of its first row must be readable at
        // once.
        sqlPesqPedidos.ExecSQL();
        QCOMPARE(sqlPesqPedidos.FieldCount(), 122);
        for (const QString &c : loadColumns()) {
            // Only columns that the insert wrote have a known value, and the rest are passed over.
            // The comparison ignores case, as the two lists do not have to agree on it for a
            // column to count as written.
            if (!insertColumns().contains(c, Qt::CaseInsensitive))
                continue;
            QCOMPARE(sqlPesqPedidos.FieldByName(c).AsString(), shown(c, headerValue(c, 0)));
        }
        // The insert gives the new invoice no number, so the field stays null until the update
        // below sets it.
        QVERIFY(sqlPesqPedidos.FieldByName("NUM_NF").IsNull());
        QCOMPARE(sqlPesqPedidos.FieldByName("DATAHORA_EMISSAO").AsDateTime(),
                 QDateTime(QDate(2018, 9, 4), QTime(14, 5, 9)));
        QCOMPARE(sqlPesqPedidos.FieldByName("INDPRESS").AsInteger(), 9);
        QCOMPARE(sqlPesqPedidos.FieldByName("TRANSP_QNT").AsInteger(), 3);
        // The length is counted in characters. The 65 accented letters take 130 bytes in UTF-8, so
        // a column or buffer measured in bytes would cut the name.
        QCOMPARE(sqlPesqPedidos.FieldByName("NOME_DESTINATARIO").AsString().size(), 65);

        {
            // The update runs in a second transaction while the select belongs to the fixture's.
            // The repeated read further down must show the new values, so a reader has to see what
            // another transaction commits after its first read.
            IBTransaction command(&f.db);
            TransactionGuard save(command);
            IBQuery qryPedidosIns(command);
            QStringList assignments;
            // The update writes the insert's columns without TIPO_IMP_DANFE and with NUM_NF in
            // addition, which makes 134 - 1 + 1 = 134 assignments.
            for (const QString &c : insertColumns())
                if (c != "TIPO_IMP_DANFE")
                    assignments << c + " = :" + c;
            assignments << "NUM_NF = :NUM_NF";
            QCOMPARE(assignments.size(), 134);
            qryPedidosIns.setSQL("update PEDIDOS set");
            qryPedidosIns.addSQL(assignments.join(", "));
            qryPedidosIns.addSQL("where COD_PEDIDOS = :COD_PEDIDOS");
            for (const QString &c : insertColumns())
                if (c != "TIPO_IMP_DANFE")
                    qryPedidosIns.ParamByName(c).setValue(headerValue(c, 1));
            qryPedidosIns.ParamByName("NUM_NF").AsString("1234");
            qryPedidosIns.ParamByName("COD_PEDIDOS").AsInteger(key);
            qryPedidosIns.ExecSQL();
            QCOMPARE(qryPedidosIns.RowsAffected(), 1);
            save.Commit();
        }
        // The same query with the same key. Comparing against variant 1 shows that each shared
        // column took its new value; TIPO_IMP_DANFE is left out because the update does not write
        // it.
        sqlPesqPedidos.ExecSQL();
        for (const QString &c : loadColumns()) {
            if (!insertColumns().contains(c, Qt::CaseInsensitive) || c == "TIPO_IMP_DANFE")
                continue;
            QCOMPARE(sqlPesqPedidos.FieldByName(c).AsString(), shown(c, headerValue(c, 1)));
        }
        // The update binds 1234.5678 unrounded, so the rounding to 1234.568 happens on the way
        // into the database.
        QCOMPARE(sqlPesqPedidos.FieldByName("VALOR_TOTALPRODUTO").AsDecimal(), dec("1234.568"));
        QCOMPARE(sqlPesqPedidos.FieldByName("NUM_NF").AsString(), QString("1234"));
        // Must still be 17, the column's position and the value of the insert. A change here would
        // mean that the update touched a column it does not list.
        QCOMPARE(sqlPesqPedidos.FieldByName("TIPO_IMP_DANFE").AsInteger(), insertColumns().indexOf("TIPO_IMP_DANFE"));

        // The invoice list, newest first.
        IBQuery qryPedidos(f.tr);
        qryPedidos.setSQL("SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC");
        qryPedidos.Open();
        QCOMPARE(qryPedidos.FieldByName("COD_PEDIDOS").AsInteger(), key);
        // Shows 19: position 18 plus 1 for the updated variant. The field comes from select * and
        // is looked up with a different case than in the column list.
        QCOMPARE(qryPedidos.FieldByName("sitNFe").AsInteger(), insertColumns().indexOf("SITNFE") + 1);
    }

    // Duplication: the header copied inside the database with fresh dates,
    // then each item copied with the new key.
    void invoiceDuplication()
    {
        Fixture f;
        TransactionGuard command(f.tr);
        const int source = insertInvoice(f.tr);
        insertItem(f.tr, source, 1, "5102");
        insertItem(f.tr, source, 2, "5405");
        IBQuery mark(f.tr);
        // Gives the source the marks of an invoice already sent. Without them these four fields
        // would be null in the source as well, and finding them null in the copy would show
        // nothing.
        mark.setSQL("update PEDIDOS set NUM_NF = '77', STATUS = 1, CHAVE_NFE = :K, num_Prot = '135180000000001' "
                    "where COD_PEDIDOS = :C");
        mark.ParamByName("K").AsString(QString(44, '3'));
        mark.ParamByName("C").AsInteger(source);
        mark.ExecSQL();

        const QStringList header = copiedHeaderColumns();
        QCOMPARE(header.size(), 125);
        IBQuery sqlInsert(f.tr);
        sqlInsert.setSQL("Insert into PEDIDOS");
        // The same list names the target columns and the selected ones, so they line up whatever
        // its order. The three columns added at the end must correspond to the three literals of
        // the select: the two dates take Firebird's 'NOW', which it turns into the current time,
        // and the state starts again at 'N'.
        sqlInsert.addSQL("(" + header.join(", ") + ", DATAHORA_EMISSAO, DATAHORA_SAIDAENTRADA, SITUACAO_NF)");
        sqlInsert.addSQL("select");
        sqlInsert.addSQL(header.join(", ") + ", 'NOW', 'NOW', 'N'");
        sqlInsert.addSQL("FROM PEDIDOS WHERE COD_PEDIDOS = :COD_PEDIDOS");
        sqlInsert.ParamByName("COD_PEDIDOS").AsInteger(source);
        sqlInsert.ExecSQL();
        QCOMPARE(sqlInsert.RowsAffected(), 1);
        // Makes the copied header permanent and keeps the transaction going for the items. From
        // this point a failure while copying items no longer removes the header.
        f.tr.CommitRetaining();

        IBQuery sql1(f.tr);
        // The insert from a select returns no key here, so the copy is found as the highest one.
        // That holds because nothing else writes to this test's database.
        sql1.setSQL("select max(cod_pedidos) cod_pedidos");
        sql1.addSQL("from PEDIDOS");
        sql1.ExecSQL();
        const int copy = sql1.FieldByName("cod_pedidos").AsInteger();
        QVERIFY(copy > source);

        IBQuery items(f.tr);
        items.setSQL("select " + copiedItemColumns().join(", ") +
                     " from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS");
        items.ParamByName("COD_PEDIDOS").AsInteger(source);
        items.Open();
        QStringList params;
        for (const QString &c : copiedItemColumns())
            params << ":" + c;
        // Reads the source's items while inserting into the same table. The condition on the
        // source key keeps the new rows, which carry the key of the copy, out of the set being
        // read. A source without items would simply skip the loop.
        for (; !items.Eof(); items.Next()) {
            sqlInsert.setSQL("Insert into PEDIDOS_ITENS (" + copiedItemColumns().join(", ") + ", COD_PEDIDOS)");
            sqlInsert.addSQL("values (" + params.join(", ") + ", :COD_PEDIDOS)");
            sqlInsert.ParamByName("COD_PEDIDOS").AsInteger(copy);
            // The value is passed on as the layer read it, without going through text, so decimals
            // and nulls do not depend on any formatting.
            for (const QString &c : copiedItemColumns())
                sqlInsert.ParamByName(c).setValue(items.FieldByName(c).Value());
            sqlInsert.ExecSQL();
        }
        command.Commit();

        IBQuery check(f.tr);
        check.setSQL("select NUM_NF, STATUS, SITNFE, CHAVE_NFE, num_Prot, SITUACAO_NF, DATAHORA_EMISSAO, TP_AMB, "
                     "NOME_DESTINATARIO, COD_CLI_DESTINATARIO, VALOR_TOTALPRODUTO from PEDIDOS where COD_PEDIDOS = :C");
        check.ParamByName("C").AsInteger(copy);
        check.Open();
        // The source has a value in each of these fields, from the insert or from the mark above,
        // so a null here means that the copy left it out.
        for (const char *empty : {"NUM_NF", "STATUS", "SITNFE", "CHAVE_NFE", "num_Prot", "COD_CLI_DESTINATARIO"})
            QVERIFY2(check.FieldByName(empty).IsNull(), empty);
        QCOMPARE(check.FieldByName("SITUACAO_NF").AsString(), QString("N"));
        // Allows two minutes for the run and for a small difference between the clocks. The
        // source's date is in 2018, so a date copied by mistake would miss the limit by years.
        QVERIFY(check.FieldByName("DATAHORA_EMISSAO").AsDateTime().secsTo(QDateTime::currentDateTime()) < 120);
        QCOMPARE(check.FieldByName("TP_AMB").AsInteger(), insertColumns().indexOf("TP_AMB"));
        QCOMPARE(check.FieldByName("NOME_DESTINATARIO").AsString(), QString(65, QChar(u'ã')));
        QCOMPARE(check.FieldByName("VALOR_TOTALPRODUTO").AsDecimal(), dec("1234.57"));

        QCOMPARE(f.count("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = :C", "C", qint64(copy)), 2);
        // Looks at the stored numbers behind the typed texts: "12,34" must be 12.34, "33,33" must
        // be 33.33 and "2,500" must be 2.5. Both items must match, with their own CFOP each.
        QCOMPARE(f.count("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = :C and BASE_II = 12.34 and "
                         "ICMSSN_PREDBCST = 33.33 and CST_IPI = '50 ' and QUANTIDADE = 2.5 and CFOP in (5102, 5405)",
                         "C", qint64(copy)),
                 2);
    }

    // A command that writes several rows and fails half-way leaves the
    // database as it was: the invoice save, header and items in one
    // transaction, with a CFOP typed with a letter in its third item.
    void failureHalfWayLeavesTheDatabaseAsItWas()
    {
        Fixture f;
        IBTransaction command(&f.db);
        try {
            // The guard lives inside the try block. When an insert throws, its scope ends without
            // a Commit before the handler runs, so the header and the two good items written
            // before the error are given up with it.
            TransactionGuard save(command);
            const int key = insertInvoice(command);
            insertItem(command, key, 1, "5102");
            insertItem(command, key, 2, "5102");
            // The third character is the letter O, not a zero. The items before it are valid, so
            // by then the transaction already holds a header and two items.
            insertItem(command, key, 3, "51O2");
            save.Commit();
            QFAIL("the third item's CFOP is no number");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Conversion);
            QVERIFY2(e.message().contains("CFOP"), qPrintable(e.message()));
        }
        // Counted through a separate transaction, so the result is what other users of the
        // database would find.
        QCOMPARE(f.count("select count(*) from PEDIDOS"), 0);
        QCOMPARE(f.count("select count(*) from PEDIDOS_ITENS"), 0);

        // The same with a failure the database reports (a text too long for its column).
        try {
            // The same transaction object is used again after the failed attempt, so the first
            // failure must have left it fit for new work.
            TransactionGuard save(command);
            const int key = insertInvoice(command);
            insertItem(command, key, 1, "5102");
            IBQuery q(command);
            q.setSQL("update PEDIDOS set SITUACAO_NF = :S where COD_PEDIDOS = :C");
            // Three characters for a column that holds two. The header and an item are written
            // before this update, so there is again earlier work that must not remain. The handler
            // accepts a DbError of whatever kind.
            q.ParamByName("S").AsString("NNN");
            q.ParamByName("C").AsInteger(key);
            q.ExecSQL();
            save.Commit();
            QFAIL("SITUACAO_NF holds two characters");
        } catch (const DbError &) {
        }
        QCOMPARE(f.count("select count(*) from PEDIDOS"), 0);
        QCOMPARE(f.count("select count(*) from PEDIDOS_ITENS"), 0);
    }

    // The statements of the workflow, events, voiding and child tables, with
    // their values as the steps hand them over (many as text).
    void workflowStatements()
    {
        // All steps work on one invoice in one transaction with a single commit near the end.
        // Later statements look for what earlier ones wrote, such as the number 1001, the event's
        // key or the item of product 101, so the order of the steps matters.
        Fixture f;
        TransactionGuard command(f.tr);
        const int key = insertInvoice(f.tr);
        // Runs one statement with a query of its own: the lines are added in order, the values
        // bound by name, and the number of rows changed is returned. The callers expect 1, so a
        // where clause that misses the row, or catches more than one, fails the test.
        const auto run = [&](const QStringList &lines, const std::map<QString, SqlValue> &values) {
            IBQuery q(f.tr);
            for (const QString &l : lines)
                q.addSQL(l);
            for (const auto &[name, value] : values)
                q.ParamByName(name).setValue(value);
            q.ExecSQL();
            return q.RowsAffected();
        };
        const SqlValue invoice = qint64(key);

        QCOMPARE(run({"update PEDIDOS set NUM_NF = :NUM_NF where COD_PEDIDOS = :COD_PEDIDOS"},
                     {{"NUM_NF", QString("1001")}, {"COD_PEDIDOS", invoice}}),
                 1);
        QCOMPARE(
            run({"update PEDIDOS set COD_DV = :COD_DV, CHAVE_NFE = :CHAVE_NFE, COD_NF = :COD_NF where COD_PEDIDOS = "
                 ":COD_PEDIDOS"},
                {{"COD_DV", QString("7")},
                 {"CHAVE_NFE", QString("35180911222333000181550010000010011123456787")},
                 {"COD_NF", qint64(12345678)},
                 {"COD_PEDIDOS", invoice}}),
            1);
        // Each step stores a path in its own column and raises sitNFe by one. The last entry
        // leaves sitNFe at 6, which the read at the end checks.
        const std::vector<std::pair<QString, int>> steps{{"XML", 1},          {"XML_ASSINATURA", 2},
                                                         {"XML_LOTE", 3},     {"XML_TRANSMISSAO", 4},
                                                         {"XML_CONSULTA", 5}, {"XML_RETORNO", 6}};
        // A column name cannot be a bound parameter, so it is put into the text. arg fills both
        // places marked %1, and the first round yields "UPDATE PEDIDOS SET XML = :XML, sitNFe =
        // :sitNFe".
        for (const auto &[column, step] : steps)
            QCOMPARE(run({QString("UPDATE PEDIDOS SET %1 = :%1, sitNFe = :sitNFe").arg(column),
                          " WHERE COD_PEDIDOS = :COD_PEDIDOS "},
                         {{column, QString("092018\\1. Assinar\\NFe_1001_04092018.xml")},
                          {"sitNFe", qint64(step)},
                          {"COD_PEDIDOS", invoice}}),
                     1);
        QCOMPARE(run({"update pedidos set num_Rec = :num_Rec ", "where COD_PEDIDOS = :COD_PEDIDOS"},
                     {{"num_Rec", QString("351000123456789")}, {"COD_PEDIDOS", invoice}}),
                 1);
        // Numbers and times are handed over as text. The status set to 1 here is changed to 2 by a
        // later update, and the authorisation time is what the search popup's query looks for at
        // the end.
        QCOMPARE(run({"update pedidos set num_Prot = :num_Prot, ",
                      "dhrecbto_envnfe = :dhrecbto_envnfe, cStat = :cStat, ", "path = :path, status = :status, ",
                      "DATAHORA_AUTORIZACAO= :DATAHORA_AUTORIZACAO", "where COD_PEDIDOS= :COD_PEDIDOS"},
                     {{"num_Prot", QString("135180000012345")},
                      {"dhrecbto_envnfe", QString("04/09/2018 10:20:30")},
                      {"cStat", QString("104")},
                      {"path", QString("092018\\5. Retorno\\RetornoConsReciNFe_1.xml")},
                      {"status", QString("1")},
                      {"DATAHORA_AUTORIZACAO", QString("04/09/2018 10:20:31")},
                      {"COD_PEDIDOS", invoice}}),
                 1);
        // The invoice key is given as text, unlike in the statements around it, so the layer has
        // to convert it for the log's key column.
        QCOMPARE(run({" INSERT INTO LOGNFE (COD_PEDIDOS, VERSAODLL, FNC_NFE, nNF, STATUS_TRANSMISSAO, STATUS_RETORNO, "
                      "XML_TRANSMISSAO, XML_RETORNO, DATAHORA)",
                      " VALUES (:COD_PEDIDOS, :VERSAODLL, :FNC_NFE, :nNF, :STATUS_TRANSMISSAO, :STATUS_RETORNO, "
                      ":XML_TRANSMISSAO, :XML_RETORNO, :DATAHORA) "},
                     {{"COD_PEDIDOS", QString::number(key)},
                      {"VERSAODLL", QString("4.00")},
                      {"FNC_NFE", QString("fncNfeRetAutorizacaoPath")},
                      {"nNF", QString("1001")},
                      {"STATUS_TRANSMISSAO", QString()},
                      {"STATUS_RETORNO", QString("100")},
                      {"XML_TRANSMISSAO", QString("ConsReciNFe_1.xml")},
                      {"XML_RETORNO", QString("Retorno.xml")},
                      {"DATAHORA", QString("04/09/2018 10:20:32")}}),
                 1);
        QCOMPARE(run({"UPDATE PEDIDOS SET PDF_PATH = :PDF_PATH WHERE COD_PEDIDOS = :COD_PEDIDOS"},
                     {{"PDF_PATH", QString("092018\\DANFE\\NFe_1001.pdf")}, {"COD_PEDIDOS", invoice}}),
                 1);

        // Correction letter, then cancellation.
        const QStringList cce{"insert into EVENTO_NFE ( COD_PEDIDOS, ID, CORGAO_UF, TP_AMB, CPF_CNPJ, CHAVE_NFE, "
                              "DATAHORA_EVENTO,           ",
                              "TP_EVENTO, NSEQEVENTO, VERSAO_EVENTO, DESC_EVENTO, XCORRECAO, XCOND_USO, "
                              "XML_ASSINATURA, XML_RETORNO) values ",
                              "(:COD_PEDIDOS, :ID, :CORGAO_UF, :TP_AMB, :CPF_CNPJ, :CHAVE_NFE, :DATAHORA_EVENTO, "
                              ":TP_EVENTO,                ",
                              ":NSEQEVENTO, :VERSAO_EVENTO,:DESC_EVENTO, :XCORRECAO, :XCOND_USO, :XML_ASSINATURA, "
                              ":XML_RETORNO)             "};
        // The event time is bound as a date and time value, while most other times in this test
        // are texts. The condition of use has 600 characters, so its column must take long texts.
        // The event's own key is not part of the insert.
        QCOMPARE(run(cce, {{"COD_PEDIDOS", invoice},
                           {"ID", QString("ID110110351809112223330001815500100000100111234567870"
                                          "1")},
                           {"CORGAO_UF", qint64(35)},
                           {"TP_AMB", qint64(2)},
                           {"CPF_CNPJ", QString("11.222.333/0001-81")},
                           {"CHAVE_NFE", QString("35180911222333000181550010000010011123456787")},
                           {"DATAHORA_EVENTO", QDateTime(QDate(2018, 9, 5), QTime(9, 0))},
                           {"TP_EVENTO", QString("110110")},
                           {"NSEQEVENTO", qint64(1)},
                           {"VERSAO_EVENTO", QString("1.00")},
                           {"DESC_EVENTO", QString("Carta de Correcao")},
                           {"XCORRECAO", QString("Correcao do endereco de entrega do destinatario")},
                           {"XCOND_USO", QString(600, 'c')},
                           {"XML_ASSINATURA", QString("092018\\CartaCorrecao\\3. Lote_Transmitido\\CCeLote_1.xml")},
                           {"XML_RETORNO", QString("092018\\CartaCorrecao\\4. Retorno\\CCe_NF_1001_05092018_.xml")}}),
                 1);
        IBQuery sql1(f.tr);
        // The highest key belongs to the correction letter only as long as this runs before the
        // cancellation is inserted. The alias gives the computed column a name for FieldByName.
        sql1.setSQL("SELECT MAX(COD_EVENTO_NFE)COD_EVENTO_NFE FROM EVENTO_NFE");
        sql1.ExecSQL();
        const int event = sql1.FieldByName("COD_EVENTO_NFE").AsInteger();
        QCOMPARE(run({"UPDATE EVENTO_NFE SET NUM_PROT_RET_EVENTO = :NUM_PROT_RET_EVENTO, DATAHORA_REGEVENTO = "
                      ":DATAHORA_REGEVENTO",
                      " WHERE COD_EVENTO_NFE = :COD_EVENTO_NFE "},
                     {{"NUM_PROT_RET_EVENTO", QString("135180000099999")},
                      {"DATAHORA_REGEVENTO", QString("05/09/2018 09:00:05")},
                      {"COD_EVENTO_NFE", qint64(event)}}),
                 1);
        QCOMPARE(run({"UPDATE PEDIDOS SET nSeqEvento = :nSeqEvento", " WHERE COD_PEDIDOS = :COD_PEDIDOS "},
                     {{"nSeqEvento", qint64(1)}, {"COD_PEDIDOS", invoice}}),
                 1);
        // The cancellation uses the correction letter's insert with two columns exchanged. Entry 1
        // of the list holds the second half of the column names and entry 3 the matching
        // parameters, so both need the change, and splitting the lines differently would make
        // these positions wrong. The original list stays as it was, since this is a copy.
        QStringList cancel = cce;
        cancel[1].replace("XCORRECAO, XCOND_USO", "XJUSTIFICATIVA, NUM_PROT_NF");
        cancel[3].replace(":XCORRECAO, :XCOND_USO", ":XJUSTIFICATIVA, :NUM_PROT_NF");
        // Same invoice and same sequence number as the letter, but another event type, here with a
        // trailing space in its text. The queries at the end must still find only the letter when
        // they ask for 110110.
        QCOMPARE(run(cancel, {{"COD_PEDIDOS", invoice},
                              {"ID", QString("ID1101113518091122233300018155001000001001112345678701")},
                              {"CORGAO_UF", qint64(35)},
                              {"TP_AMB", qint64(2)},
                              {"CPF_CNPJ", QString("11222333000181")},
                              {"CHAVE_NFE", QString("35180911222333000181550010000010011123456787")},
                              {"DATAHORA_EVENTO", QDateTime::currentDateTime()},
                              {"TP_EVENTO", QString("110111 ")},
                              {"NSEQEVENTO", qint64(1)},
                              {"VERSAO_EVENTO", QString("1.00")},
                              {"DESC_EVENTO", QString("Cancelamento")},
                              {"XJUSTIFICATIVA", QString("Cancelamento por erro na digitacao dos valores")},
                              {"NUM_PROT_NF", QString("135180000012345")},
                              {"XML_ASSINATURA", QString("a.xml")},
                              {"XML_RETORNO", QString("b.xml")}}),
                 1);
        // The state 'S' is written into the statement itself, and only the time of the
        // cancellation is bound. Both are read back after the commit.
        QCOMPARE(run({"UPDATE PEDIDOS SET SITUACAO_NF = 'S', DATAHORA_CANCELAMENTO = :DATAHORA_CANCELAMENTO",
                      " WHERE COD_PEDIDOS = :COD_PEDIDOS "},
                     {{"DATAHORA_CANCELAMENTO", QString("06/09/2018 11:12:13")}, {"COD_PEDIDOS", invoice}}),
                 1);

        // Number voiding, twice by the same issuer.
        const QStringList voiding{
            "insert into INUTILIZACAO_NF (DATAHORA_INUT, NUM_PROT_NF, COD_INUTILIZACAO_NF, TP_AMB, SERVICO, COD_UF, "
            "ANO, "
            "CNPJ, MOD_DOC,",
            "XML_RETORNO, SERIE_NF, NUM_INI, NUM_FIN, JUSTIFICATIVA, ID, XML_ASSINAR, XML_ASSINADAS, STATUS, MOTIVO ) "
            "values                          ",
            "(:DATAHORA_INUT, :NUM_PROT_NF, :COD_INUTILIZACAO_NF, :TP_AMB, :SERVICO, :COD_UF, :ANO, :CNPJ, :MOD_DOC,   "
            "  "
            "              ",
            ":XML_RETORNO, :SERIE_NF, :NUM_INI, :NUM_FIN, :JUSTIFICATIVA, :ID, :XML_ASSINAR, :XML_ASSINADAS, :STATUS, "
            ":MOTIVO)                           "};
        // Both rounds hand over the key 1, and both inserts must succeed. The count of distinct
        // keys at the end expects 2, so the database has to give the rows keys of their own in
        // place of the one supplied.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(
                run(voiding, {{"DATAHORA_INUT", QString("07/09/2018 08:00:00")},
                              {"NUM_PROT_NF", QString("135180000077777")},
                              {"COD_INUTILIZACAO_NF", qint64(1)},
                              {"TP_AMB", QString("2")},
                              {"SERVICO", QString("INUTILIZAR")},
                              {"COD_UF", QString("35")},
                              {"ANO", QString("18")},
                              {"CNPJ", QString("11222333000181")},
                              {"MOD_DOC", QString("55")},
                              {"XML_RETORNO", QString("\\092018\\Inutilizacao\\3. Retorno\\Retorno_Inut_NF_5_6.xml")},
                              {"SERIE_NF", QString("1")},
                              {"NUM_INI", QString("5")},
                              {"NUM_FIN", QString("6")},
                              {"JUSTIFICATIVA", QString("Numeracao pulada por falha do sistema")},
                              {"ID", QString("ID351811222333000181550010000000050000000060")},
                              {"XML_ASSINAR", QString("a.xml")},
                              {"XML_ASSINADAS", QString("b.xml")},
                              {"STATUS", QString("102")},
                              {"MOTIVO", QString("Inutilizacao de numero homologado")}}),
                1);
        // Finds the invoice by its number and not by its key. It changes one row because this
        // database holds a single invoice, numbered 1001 by the first update.
        QCOMPARE(run({"UPDATE PEDIDOS SET status = :status", " WHERE NUM_NF = :NUM_NF            "},
                     {{"status", QString("2")}, {"NUM_NF", QString("1001")}}),
                 1);

        // Child rows of the invoice pages.
        QCOMPARE(run({"Insert into COBRANCA_NFE", "(COD_PEDIDOS, NUM_DUPLICATA, DATA_VENC, VALOR, NUM_ITEM)", "values",
                      "(:COD_PEDIDOS, :NUM_DUPLICATA, :DATA_VENC, :VALOR, :NUM_ITEM)"},
                     {{"COD_PEDIDOS", invoice},
                      {"NUM_DUPLICATA", QString("001")},
                      {"DATA_VENC", QString("05/10/2018")},
                      {"VALOR", QString("617,29")},
                      {"NUM_ITEM", qint64(1)}}),
                 1);
        // The code that starts each description is also stored on its own: "15 - Boleto Bancário
        // " goes with "15", and "1 - Pagamento à Prazo" with "1". FORMA_PAGAMENTO is the name of
        // the table and also of one of its columns. The amount has a decimal comma and no
        // thousands separator.
        QCOMPARE(
            run({"Insert into FORMA_PAGAMENTO",
                 "(COD_PEDIDOS, DESC_FORMA_PAGAMENTO, VALOR_PAGTO, TP_INTEGRACAO, CNPJ_CREDENCIADORA,",
                 "DESC_BANDEIRA_CARTAO, NUM_AUTORIZACAO, FORMA_PAGAMENTO, BANDEIRA_CARTAO, INDPAG,", "COD_INDPAG)",
                 "values", "(:COD_PEDIDOS, :DESC_FORMA_PAGAMENTO, :VALOR_PAGTO, :TP_INTEGRACAO, :CNPJ_CREDENCIADORA,",
                 ":DESC_BANDEIRA_CARTAO, :NUM_AUTORIZACAO, :FORMA_PAGAMENTO, :BANDEIRA_CARTAO, :INDPAG,",
                 ":COD_INDPAG)"},
                {{"COD_PEDIDOS", QString::number(key)},
                 {"DESC_FORMA_PAGAMENTO", QString("15 - Boleto Bancário  ")},
                 {"VALOR_PAGTO", QString("1234,57")},
                 {"TP_INTEGRACAO", QString()},
                 {"CNPJ_CREDENCIADORA", QString()},
                 {"DESC_BANDEIRA_CARTAO", QString()},
                 {"NUM_AUTORIZACAO", QString()},
                 {"FORMA_PAGAMENTO", QString("15")},
                 {"BANDEIRA_CARTAO", QString()},
                 {"INDPAG", QString("1 - Pagamento à Prazo")},
                 {"COD_INDPAG", QString("1")}}),
            1);
        // NUM_NF is the number of the document referred to, here 123, and is independent of the
        // invoice's own number 1001. Codes, month and number are all given as text.
        QCOMPARE(run({"Insert into NOTA_REFERENCIADA",
                      "(COD_PEDIDOS, TIPO_DOC, CHAVE_ACESSO, UF, COD_UF, ANO_MES, CNPJ, MODELO_DOC, SERIE, NUM_NF)",
                      "values",
                      "(:COD_PEDIDOS, :TIPO_DOC, :CHAVE_ACESSO, :UF, :COD_UF, :ANO_MES, :CNPJ, :MODELO_DOC, :SERIE, "
                      ":NUM_NF)"},
                     {{"COD_PEDIDOS", QString::number(key)},
                      {"TIPO_DOC", QString("2")},
                      {"CHAVE_ACESSO", QString()},
                      {"UF", QString("SP")},
                      {"COD_UF", QString("35")},
                      {"ANO_MES", QString("1808")},
                      {"CNPJ", QString("11222333000181")},
                      {"MODELO_DOC", QString("01")},
                      {"SERIE", QString("1")},
                      {"NUM_NF", QString("123")}}),
                 1);
        // Item 1 carries product 101. The import declaration below is tied to it by invoice and
        // product, so the item has to exist before its key is looked up.
        insertItem(f.tr, key, 1, "3102");
        // No value is bound to :COD_IMPORTACAO, and the lookup below expects a key above 0, so the
        // database must assign it. The item key is "0" for now and is replaced once the item's
        // real key is known. The dates are written year first here, a form the layer must accept
        // beside the day-first one.
        QCOMPARE(
            run({"Insert into IMPORTACAO_NFE ",
                 "(COD_IMPORTACAO, COD_PEDIDOS, COD_PEDIDOS_ITENS, COD_PRODUTOS, NUMERO, DATA, COD_EXPORTADOR, "
                 "VALOR_AFRMM, TIPO_IMPORTACAO, UF_ADUANEIRO, COD_UF_ADUANEIRO, ",
                 "LOCAL_ADUANEIRO, DATA_ADUANEIRO, UF_ADQUIRENTE, COD_UF_ADQUIRENTE, CNPJ_ADQUIRENTE, TRANSPORTE, "
                 "COD_TRANSPORTE, COD_TIPO_IMPORTACAO) ",
                 "values ",
                 "(:COD_IMPORTACAO, :COD_PEDIDOS, :COD_PEDIDOS_ITENS, :COD_PRODUTOS, :NUMERO, :DATA, :COD_EXPORTADOR, "
                 ":VALOR_AFRMM, :TIPO_IMPORTACAO, :UF_ADUANEIRO, :COD_UF_ADUANEIRO, :LOCAL_ADUANEIRO, "
                 ":DATA_ADUANEIRO, :UF_ADQUIRENTE, :COD_UF_ADQUIRENTE, :CNPJ_ADQUIRENTE, :TRANSPORTE, "
                 ":COD_TRANSPORTE, :COD_TIPO_IMPORTACAO)"},
                {{"COD_PEDIDOS", QString::number(key)},
                 {"COD_PEDIDOS_ITENS", QString("0")},
                 {"COD_PRODUTOS", QString("101")},
                 {"NUMERO", QString("1812345678")},
                 {"DATA", QString("2018-08-30")},
                 {"COD_EXPORTADOR", QString("EXP01")},
                 {"VALOR_AFRMM", dec("10.5")},
                 {"TIPO_IMPORTACAO", QString("1 - Importação por conta própria")},
                 {"UF_ADUANEIRO", QString("SP")},
                 {"COD_UF_ADUANEIRO", qint64(35)},
                 {"LOCAL_ADUANEIRO", QString("Santos")},
                 {"DATA_ADUANEIRO", QString("2018-09-01")},
                 {"UF_ADQUIRENTE", QString()},
                 {"COD_UF_ADQUIRENTE", qint64(0)},
                 {"CNPJ_ADQUIRENTE", QString()},
                 {"TRANSPORTE", QString("4 - Aérea")},
                 {"COD_TRANSPORTE", qint64(4)},
                 {"COD_TIPO_IMPORTACAO", qint64(1)}}),
            1);
        IBQuery lookup(f.tr);
        // The insert does not return the new key, so the declaration is found by its invoice and
        // product. This pair is unique here because the test adds only one declaration.
        lookup.setSQL("select COD_IMPORTACAO FROM IMPORTACAO_NFE WHERE COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = "
                      ":COD_PRODUTOS");
        lookup.ParamByName("COD_PEDIDOS").AsInteger(key);
        lookup.ParamByName("COD_PRODUTOS").AsInteger(101);
        lookup.Open();
        // The key is read as text and bound as text in the next insert. The check on its number
        // makes sure that a key was really assigned before it is used.
        const QString declaration = lookup.FieldByName("COD_IMPORTACAO").AsString();
        QVERIFY(declaration.toInt() > 0);
        QCOMPARE(
            run({"Insert into ADICAO_IMPORTACAO_NFE ",
                 "(COD_IMPORTACAO, NUMERO, COD_FABRICANTE, DESCONTO, NUMERO_DRAWBACK, NUMERO_IMPORTACAO) ", "values ",
                 "(:COD_IMPORTACAO, :NUMERO, :COD_FABRICANTE, :DESCONTO, :NUMERO_DRAWBACK, :NUMERO_IMPORTACAO) "},
                {{"COD_IMPORTACAO", declaration},
                 {"NUMERO", QString("1")},
                 {"COD_FABRICANTE", QString("FAB")},
                 {"DESCONTO", dec("0")},
                 {"NUMERO_DRAWBACK", QString()},
                 {"NUMERO_IMPORTACAO", QString("1812345678")}}),
            1);
        IBQuery itemKey(f.tr);
        itemKey.setSQL(
            "Select COD_PEDIDOS_ITENS FROM PEDIDOS_ITENS WHERE COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = "
            ":COD_PRODUTOS");
        itemKey.ParamByName("COD_PEDIDOS").AsInteger(key);
        itemKey.ParamByName("COD_PRODUTOS").AsInteger(101);
        itemKey.Open();
        // Replaces the provisional item key 0 by the real one, passed on as it was read. The join
        // at the end finds the declaration's item only after this update.
        QCOMPARE(run({"update IMPORTACAO_NFE set",
                      "COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = "
                      ":COD_PRODUTOS"},
                     {{"COD_PEDIDOS_ITENS", itemKey.FieldByName("COD_PEDIDOS_ITENS").Value()},
                      {"COD_PEDIDOS", invoice},
                      {"COD_PRODUTOS", qint64(101)}}),
                 1);
        // Ends the single transaction of all the steps. It must come before the counts below,
        // because those read in a transaction of their own.
        command.Commit();

        // What the list, the event pages and the search popup read back.
        IBQuery q(f.tr);
        q.setSQL("select * from EVENTO_NFE where TP_EVENTO = '110110' and cod_pedidos = :cod_pedidos");
        q.ParamByName("cod_pedidos").AsInteger(key);
        q.Open();
        QCOMPARE(q.FieldByName("NSEQEVENTO").AsInteger(), 1);
        QCOMPARE(q.FieldByName("DATAHORA_REGEVENTO").AsString(), QString("05/09/2018 09:00:05"));
        // Here the event type is an unquoted number, while the select before it compares with a
        // quoted text. Both forms must find the correction letter and not the cancellation of the
        // same invoice.
        q.setSQL(
            "select COD_PEDIDOS, TP_EVENTO FROM EVENTO_NFE WHERE COD_PEDIDOS = :COD_PEDIDOS and TP_EVENTO = 110110");
        q.ParamByName("COD_PEDIDOS").AsInteger(key);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        // Searches the authorisation time as text, so it must be stored in the day-first form in
        // which it was written for "%04/09/2018%" to match.
        q.setSQL("Select * from PEDIDOS where COD_PEDIDOS <> 0 and UPPER(DATAHORA_AUTORIZACAO) LIKE UPPER(:1)");
        q.ParamByName("1").AsString("%04/09/2018%");
        q.Open();
        // The voiding update was the last to write the status, so 2 has replaced the 1 set with
        // the protocol.
        QCOMPARE(q.FieldByName("STATUS").AsInteger(), 2);
        QCOMPARE(q.FieldByName("SITUACAO_NF").AsString(), QString("S"));
        QCOMPARE(q.FieldByName("sitNFe").AsInteger(), 6);
        QCOMPARE(q.FieldByName("DATAHORA_CANCELAMENTO").AsDateTime(), QDateTime(QDate(2018, 9, 6), QTime(11, 12, 13)));
        QCOMPARE(q.FieldByName("dhrecbto_envnfe").AsString(), QString("04/09/2018 10:20:30"));
        QCOMPARE(q.FieldByName("COD_DV").AsInteger(), 7);
        q.setSQL("Select * from COBRANCA_NFE where COD_PEDIDOS = :COD_PEDIDOS order by DATA_VENC");
        q.ParamByName("COD_PEDIDOS").AsInteger(key);
        q.Open();
        QCOMPARE(q.FieldByName("DATA_VENC").AsString(), QString("05/10/2018"));
        QCOMPARE(q.FieldByName("VALOR").AsDecimal(), dec("617.29"));
        // Distinct keys are counted and not rows, because the point is that the two voidings did
        // not keep the same key.
        QCOMPARE(f.count("select count(distinct COD_INUTILIZACAO_NF) from INUTILIZACAO_NF"), 2);
        QCOMPARE(f.count("select count(*) from LOGNFE where COD_PEDIDOS = :C", "C", invoice), 1);
        // Gives 1 only if both links are right: the addition must point to the declaration's key,
        // and the declaration to the item's real key. With the provisional 0 still in place the
        // last join would find nothing.
        QCOMPARE(f.count("select count(*) from ADICAO_IMPORTACAO_NFE a join IMPORTACAO_NFE i on i.COD_IMPORTACAO = "
                         "a.COD_IMPORTACAO join PEDIDOS_ITENS p on p.COD_PEDIDOS_ITENS = i.COD_PEDIDOS_ITENS"),
                 1);
    }
};

// Supplies a main function with a core application only, so the tests need no display. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestDbStatements)
#include "tst_dbstatements.moc"
