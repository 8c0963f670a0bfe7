// Single rules of the generation on variations of one fixture invoice: the
// number and the key (stored, reused, rebuilt), the series, the conditions of
// single elements, and every failure path with its message, leaving no file.

#include "CaminhoNFe.h"
#include "CenarioGeracao.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "support/xml/ElementTree.h"
#include "transmission/geracao/ChaveAcesso.h"
#include "transmission/geracao/GerarXmlNFe.h"
#include "transmission/geracao/Tratamentos.h"

#include <QDir>
#include <QtTest>

namespace {

const QString nfeNs = "http://www.portalfiscal.inf.br/nfe";
// The time is that of the scenario's fixed clock, which lets the first line of a failure message
// be compared as a literal.
const QString falhaGerar = "10/04/2026 10:00:00 - Erro ao Gerar Nota Fiscal Eletrônica!";
// The fixture invoice: simple national regime, homologation, counter at 15.
const QString caso = "simples-homologacao";
// The SQL texts below spell 101 out themselves, so a change here has to be made there too.
constexpr int pedido = 101;

// The Id attribute holds the access key behind the prefix "NFe", which is why the callers compare
// it with "NFe" + key. Without an Id the result is empty and the comparison fails.
QString idDe(const ElementTree &raiz)
{
    for (const auto &a : raiz.find("infNFe", nfeNs)->attributes) {
        if (a.first == "Id")
            return a.second;
    }
    return {};
}

// Reads through BancoGeracao::valor, so it shows what the generation committed and turns NULL into
// "". The failure tests rely on both: a number or key that was rolled back, or was not written at
// all, compares equal to "".
QString coluna(CenarioGeracao &c, const QString &nome)
{
    return c.banco.valor(QString("select %1 from PEDIDOS where COD_PEDIDOS = %2").arg(nome).arg(pedido));
}

// The fixture invoice as a purchase from a foreign supplier (an entry: this
// program writes no exempt ICMS group an export would need), the supplier's
// columns still holding the Brazilian CNPJ and IE of the fixture.
const QString compraDoExterior =
    "update PEDIDOS set TP_NF = 0, IDDEST = 3, NATUREZA_OP = 'Compra para comercialização - importação', "
    "UF_DESTINATARIO = 'EX', COD_UF_DESTINATARIO = 99, COD_MUN_DESTINATARIO = 9999999, "
    "CIDADE_DESTINATARIO = 'Exterior', CEP_DESTINATARIO = null, PAIS_DESTINATARIO = 'ESTADOS UNIDOS', "
    "COD_PAIS_DESTINATARIO = 2496, INDIE_DESTINATARIO = 9 where COD_PEDIDOS = 101;"
    "update PEDIDOS_ITENS set CFOP = 3102 where COD_PEDIDOS = 101;";

// A folder that does not exist gives an empty list, so "no file" also holds for a generation that
// stopped before creating it. The names come sorted, which segundaGeracao relies on, and hidden
// files are left out, so falhaAoSalvar lists the folder itself.
QStringList arquivosGerados(const CenarioGeracao &c)
{
    return QDir(c.pastaMes() + "/1. Assinar").entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// The tests that generate build a CenarioGeracao of their own, so no data row sees the database,
// counters or files of another. Most follow one pattern: change the fixture by SQL, call gerar,
// then look at the document, the committed columns or the dialog texts.
class TestGeracaoCasos : public QObject {
    Q_OBJECT
private slots:
    // One column changed, one element looked at.
    void elemento_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("esperado");
        // These templates take the assignments as %1. Item key 1011 is PAO-001 and 1012 is
        // BOLO-010, the first and second det of the unchanged invoice. A row must still leave an
        // invoice that passes the checks made before numbering, so rows that alter an amount also
        // alter the change or the payment.
        const QString upd = "update PEDIDOS set %1 where COD_PEDIDOS = 101;";
        const QString updItem = "update PEDIDOS_ITENS set %1 where COD_PEDIDOS_ITENS = 1011;";
        // The issuer's data come from its register when the invoice is generated.
        const QString updEmitente = "update SINTEGRA_INFO set %1 where COD_SINTEGRA_INFO = 1;";
        // The element drops the leading zeros, while the access key carries the series in three
        // digits.
        QTest::newRow("series 001 written 1") << upd.arg("SERIE_NF = '001'") << "ide/serie"
                                              << "1";
        // Items in order of NUM_ITEM, then of key; an item without a number first.
        const QString numeros = "update PEDIDOS_ITENS set NUM_ITEM = %1 where COD_PEDIDOS_ITENS = 1011;"
                                "update PEDIDOS_ITENS set NUM_ITEM = %2 where COD_PEDIDOS_ITENS = 1012;";
        // PAO-001 gets number 7 and BOLO-010 number 3, so BOLO-010 leads although its key is the
        // higher one.
        QTest::newRow("items by number, not by key") << numeros.arg("7", "3") << "det[1]/prod/cProd"
                                                     << "BOLO-010";
        QTest::newRow("items of one number by key") << numeros.arg("3", "3") << "det[1]/prod/cProd"
                                                    << "PAO-001";
        QTest::newRow("item without a number first") << numeros.arg("1", "null") << "det[1]/prod/cProd"
                                                     << "BOLO-010";
        // Compared as text, "10" would come before "9" and PAO-001 would be det[1]. As numbers 9
        // comes first, which puts PAO-001 in det[2].
        QTest::newRow("numbers compared as numbers") << numeros.arg("10", "9") << "det[2]/prod/cProd"
                                                     << "PAO-001";
        // The same empty series becomes 000 in the key, as chaveNova expects.
        QTest::newRow("empty series written 0") << upd.arg("SERIE_NF = null") << "ide/serie"
                                                << "0";
        // CNAE follows IM in the issuer's municipal group: an invoice stored
        // with a CNAE and no municipal registration is generated without it.
        QTest::newRow("CNAE without municipal registration left out")
            << upd.arg("IM_EMITENTE = null, CNAE_EMITENTE = '2599399'") +
                   updEmitente.arg("INSC_MUNICIPAL = null, CNAE = '2599399'")
            << "emit/CNAE"
            << "<ausente>";
        // Invoice and register receive the same registration and CNAE, so the expected value does
        // not depend on which of the two is read.
        QTest::newRow("CNAE after the municipal registration")
            << upd.arg("IM_EMITENTE = '12345', CNAE_EMITENTE = '2599399'") +
                   updEmitente.arg("INSC_MUNICIPAL = '12345', CNAE = '2599399'")
            << "emit/CNAE"
            << "2599399";
        // An empty script means the fixture as it stands: elemento then runs no SQL. The
        // homologation text replaces the recipient's own name.
        QTest::newRow("homologation names the recipient")
            << ""
            << "dest/xNome"
            << "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
        // The kind of document is decided by its digits after the punctuation is removed:
        // 123.456.789-09 leaves 11 of them, so the element is CPF and not CNPJ.
        QTest::newRow("11-digit recipient document is a CPF")
            << upd.arg("CNPJ_DESTINATARIO = '123.456.789-09'") << "dest/CPF"
            << "12345678909";
        // Code and name of the city have separate defaults: a code of 0 alone gives 9999999, and
        // an empty name alone gives "Exterior" in the next row.
        QTest::newRow("recipient city code 0") << upd.arg("COD_MUN_DESTINATARIO = 0") << "dest/enderDest/cMun"
                                               << "9999999";
        QTest::newRow("empty recipient city") << upd.arg("CIDADE_DESTINATARIO = null") << "dest/enderDest/xMun"
                                              << "Exterior";
        // The supplier's row still stores an IE, so the absence shows that the generation leaves
        // it out, not that there was nothing to write.
        QTest::newRow("foreign recipient has no IE") << compraDoExterior << "dest/IE"
                                                     << "<ausente>";
        // The expected "" differs from "<ausente>": em answers "" for an element that is present
        // without text, so this row requires idEstrangeiro to be written, and empty.
        QTest::newRow("foreign recipient: empty idEstrangeiro") << compraDoExterior << "dest/idEstrangeiro"
                                                                << "";
        QTest::newRow("foreign recipient has no CNPJ") << compraDoExterior << "dest/CNPJ"
                                                       << "<ausente>";
        QTest::newRow("no IE unless the indicator is 1") << upd.arg("INDIE_DESTINATARIO = 2") << "dest/IE"
                                                         << "<ausente>";
        QTest::newRow("14-digit downloader") << upd.arg("AUTXML_CNPJCPF = '55666777000181'") << "autXML/CNPJ"
                                             << "55666777000181";
        QTest::newRow("11-digit downloader") << upd.arg("AUTXML_CNPJCPF = '123.456.789-09'") << "autXML/CPF"
                                             << "12345678909";
        // Blanks alone count as no document, so the group is left out instead of being written
        // with an empty CNPJ or CPF.
        QTest::newRow("no downloader, no autXML") << upd.arg("AUTXML_CNPJCPF = '   '") << "autXML"
                                                  << "<ausente>";
        // A street is stored while the flag is 0, so the flag decides and not the presence of an
        // address.
        QTest::newRow("pick-up place only when flagged")
            << upd.arg("END_RETIRADA_DIF = 0, LOGRADOURO_RETIRADA = 'X'") << "retirada"
            << "<ausente>";
        // The suffix %1 occurs in each column name, and one arg call replaces all its occurrences.
        // It is filled in before the text goes into upd, whose own %1 then takes the finished
        // assignments.
        const QString local = "LOGRADOURO_%1 = 'Rua das Flores', NUMERO_%1 = '10', BAIRRO_%1 = 'Centro', "
                              "COD_MUN_%1 = 3550308, MUN_%1 = 'Sao Paulo', UF_%1 = 'SP'";
        QTest::newRow("punctuated pick-up CPF is cleaned")
            << upd.arg("END_RETIRADA_DIF = 1, CPFCNPJ_RETIRADA = '123.456.789-09', " + local.arg("RETIRADA"))
            << "retirada/CPF"
            << "12345678909";
        QTest::newRow("punctuated delivery CNPJ is cleaned")
            << upd.arg("END_ENTREGA_DIF = 1, CPFCNPJ_ENTREGA = '44555666000181', " + local.arg("ENTREGA"))
            << "entrega/CNPJ"
            << "44555666000181";
        // Quantities keep four decimals even when they are zeros, while the unit price in the next
        // row has two.
        QTest::newRow("quantity with four decimals") << ""
                                                     << "det[1]/prod/qCom"
                                                     << "2.5000";
        // An item's value changed changes the invoice's total: the change given
        // out of the 160.00 paid follows it.
        QTest::newRow("price of 10 with two")
            << updItem.arg("PRC_VENDA = 10, VALOR_UNTRIB = 10, SUBTOTAL = 25") + upd.arg("VALOR_TROCO = 16.25")
            << "det[1]/prod/vUnCom"
            << "10.00";
        // 0.125 lies halfway between two cents: rounding half to even would give 0.12. With a
        // discount of 0.13 the total falls from 151.00 to 150.87, and 160.00 - 150.87 = 9.13 is
        // the change that keeps the payment matching.
        QTest::newRow("discount rounds half away from zero")
            << updItem.arg("VALOR_DESCONTO = 0.125") + upd.arg("VALOR_TROCO = 9.13") << "det[1]/prod/vDesc"
            << "0.13";
        // A zero discount of an item is left out, whereas an empty discount total of the invoice
        // is written as 0.00 further down.
        QTest::newRow("zero discount: no vDesc") << updItem.arg("VALOR_DESCONTO = 0") << "det[1]/prod/vDesc"
                                                 << "<ausente>";
        // The invoice's total follows the item, or the difference would be split over the items.
        QTest::newRow("other expenses below 1 kept")
            << updItem.arg("VALOR_OUTROS = 0.4") + upd.arg("VALOR_TOTAL_OUTROS = 0.4, VALOR_TROCO = 9.1")
            << "det[1]/prod/vOutro"
            << "0.40";
        QTest::newRow("single-blank CEST left out") << updItem.arg("CEST = ' '") << "det[1]/prod/CEST"
                                                    << "<ausente>";
        // The code is padded to two digits before the group is chosen: "1" has to reach COFINSAliq
        // just as "01" does.
        QTest::newRow("one-digit COFINS code padded")
            << updItem.arg("CST_COFINS = '1'") << "det[1]/imposto/COFINS/COFINSAliq/CST"
            << "01";
        // CST 10 is accepted under CRT 3, so the regime is changed both in the invoice and in the
        // issuer's register. The second item then needs a CST as well, since the CSOSN it had
        // would be refused under that regime. The ST base of 77 exists just in the ICMSSN column,
        // so finding it in vBCST proves the fallback.
        QTest::newRow("ICMS 10 takes the simple-national ST columns when its own are empty")
            << updItem.arg("S_TRIB = '10', MODBC_ICMS = '3', ICMSSN_MODBCST = 4, ICMSSN_VBCST = 77, "
                           "ICMSSN_PICMSST = 18") +
                   upd.arg("CRT_EMITENTE = '3'") + updEmitente.arg("CRT = 3") +
                   "update PEDIDOS_ITENS set S_TRIB = '00', MODBC_ICMS = '3' where COD_PEDIDOS_ITENS = 1012;"
            << "det[1]/imposto/ICMS/ICMS10/vBCST"
            << "77.00";
        // The credit amount of 3.20 is enough to bring the pair: the rate is then written as 0.00
        // instead of being dropped for being zero.
        QTest::newRow("CSOSN 900 credit amount alone brings its rate")
            << updItem.arg("S_TRIB = '900', ICMSSN_PCREDSN = 0, ICMSSN_VCREDICMSSN = 3.2")
            << "det[1]/imposto/ICMS/ICMSSN900/pCredSN"
            << "0.00";
        // For CSOSN 101 the credit comes from ALIQUOTA_ICMS and VALOR_ICMS, not from the ICMSSN
        // credit columns used by the CSOSN 900 row. Rounding this rate to two decimals would turn
        // 2.4199 into 2.42.
        QTest::newRow("CSOSN 101 credit rate keeps four decimals")
            << updItem.arg("S_TRIB = '101', ALIQUOTA_ICMS = 2.4199, VALOR_ICMS = 2.05")
            << "det[1]/imposto/ICMS/ICMSSN101/pCredSN"
            << "2.4199";
        // Trailing zeros are kept up to two decimals and no further: 3 becomes "3.00", not "3" or
        // "3.0000".
        QTest::newRow("CSOSN 101 credit rate with at least two decimals")
            << updItem.arg("S_TRIB = '101', ALIQUOTA_ICMS = 3, VALOR_ICMS = 2.05")
            << "det[1]/imposto/ICMS/ICMSSN101/pCredSN"
            << "3.00";
        QTest::newRow("CSOSN 101 credit amount")
            << updItem.arg("S_TRIB = '101', ALIQUOTA_ICMS = 2.4199, VALOR_ICMS = 2.05")
            << "det[1]/imposto/ICMS/ICMSSN101/vCredICMSSN"
            << "2.05";
        // The words must not go through the digit cleaning used for documents, which would leave
        // nothing of them. Both columns are set, because rules 885 and 886 refuse a GTIN given on
        // one side only.
        QTest::newRow("product without GTIN keeps SEM GTIN")
            << updItem.arg("CEAN = 'SEM GTIN', CEANTRIB = 'SEM GTIN'") << "det[1]/prod/cEAN"
            << "SEM GTIN";
        QTest::newRow("taxable unit without GTIN keeps SEM GTIN")
            << updItem.arg("CEAN = 'SEM GTIN', CEANTRIB = 'SEM GTIN'") << "det[1]/prod/cEANTrib"
            << "SEM GTIN";
        // A base mode of '-1' stands for none chosen. The base of 10 stays in its column but is
        // not written without a mode.
        QTest::newRow("CSOSN 900 without base mode has no base")
            << updItem.arg("S_TRIB = '900', MODBC_ICMS = '-1', BASE_ICMS = 10") << "det[1]/imposto/ICMS/ICMSSN900/vBC"
            << "<ausente>";
        // An empty PIS code just omits the group, unlike an empty ICMS code, which codigoSemGrupo
        // expects to be refused.
        QTest::newRow("no PIS code, no PIS") << updItem.arg("CST_PIS = null") << "det[1]/imposto/PIS"
                                             << "<ausente>";
        QTest::newRow("item without declaration has no II") << ""
                                                            << "det[1]/imposto/II"
                                                            << "<ausente>";
        QTest::newRow("empty discount total is 0.00") << upd.arg("DESCONTO = null") << "total/ICMSTot/vDesc"
                                                      << "0.00";
        QTest::newRow("empty FCP-ST total is 0.00") << upd.arg("VFCPST = null") << "total/ICMSTot/vFCPST"
                                                    << "0.00";
        // Freight code '9' keeps the carrier's data out of the document, whatever the invoice
        // stores about it.
        QTest::newRow("no transport: only modFrete") << upd.arg("TRANSP_FRETE_CONTA = '9'") << "transp/transporta"
                                                     << "<ausente>";
        QTest::newRow("carrier with punctuation is cleaned")
            << upd.arg("TRANSP_FRETE_CONTA = '0', TRANSP_CNPJ_CPF = '987.654.321-00'") << "transp/transporta/CPF"
            << "98765432100";
        QTest::newRow("weights with three decimals")
            << upd.arg("TRANSP_FRETE_CONTA = '1', TRANSP_PESO_B = 12.5") << "transp/vol/pesoB"
            << "12.500";
        // Without a volume count the whole vol group goes, weights included.
        QTest::newRow("no volume count, no vol")
            << upd.arg("TRANSP_FRETE_CONTA = '1', TRANSP_QNT = null") << "transp/vol"
            << "<ausente>";
        // Trailer groups are numbered by what is written, not by column: with just the second
        // trailer filled in, its state MG is found in reboque[1].
        QTest::newRow("second trailer alone takes the first place")
            << upd.arg("TRANSP_FRETE_CONTA = '1', TRANSP_REBOQUE_P2 = 'AAA1111', TRANSP_UF_P2 = 'MG'")
            << "transp/reboque[1]/UF"
            << "MG";
        // The payment follows the change, so that it still makes the invoice's total of 151.00.
        const QString pago = "update FORMA_PAGAMENTO set VALOR_PAGTO = %1 where COD_PEDIDOS = 101;";
        // Payment less change has to equal the invoice's total: here 151 - 0 = 151.
        QTest::newRow("change converting to 0 is left out")
            << upd.arg("VALOR_TROCO = 0") + pago.arg("151") << "pag/vTroco"
            << "<ausente>";
        // 151.50 - 0.50 = 151.00 keeps the balance. A test for zero made on the whole part of the
        // number would lose this half real.
        QTest::newRow("change below 1 is kept") << upd.arg("VALOR_TROCO = 0.5") + pago.arg("151.5") << "pag/vTroco"
                                                << "0.50";
        // The acquirer's CNPJ is filled in on purpose: the integration type of 0 alone has to
        // suppress the card group.
        QTest::newRow("card type 0: no card")
            << "update FORMA_PAGAMENTO set TP_INTEGRACAO = '0', CNPJ_CREDENCIADORA = '01027058000191' "
               "where COD_FORMA_PAGAMENTO = 1;"
            << "pag/detPag/card"
            << "<ausente>";
        QTest::newRow("no billing, no cobr") << ""
                                             << "cobr"
                                             << "<ausente>";
        // The unchanged fixture has no cobr, as the row before shows, so a header discount of 0.30
        // is enough to create the group.
        QTest::newRow("billing header amounts below 1 are kept")
            << upd.arg("VALOR_DESCONTO_FATURA = 0.3") << "cobr/fat/vDesc"
            << "0.30";
        // The installment equals the total of 151 and falls due after the emission of 2026-04-08,
        // which keeps rule 900 satisfied.
        QTest::newRow("installment due date")
            << "insert into COBRANCA_NFE (COD_PEDIDOS, DATA_VENC, VALOR) values (101, '2026-05-08', 151);"
            << "cobr/dup/dVenc"
            << "2026-05-08";
        QTest::newRow("no additional information, no infAdic") << upd.arg("INFO_COMPLEMENTAR = null") << "infAdic"
                                                               << "<ausente>";
        // Document type 1 does not bring an element of its own: the stored 44-digit key goes out
        // in refNFe.
        QTest::newRow("referenced CT-e written as refNFe")
            << "update NOTA_REFERENCIADA set TIPO_DOC = 1 where COD_NOTA_REFERENCIADA = 1;"
            << "ide/NFref/refNFe"
            << "35260311222333000181550010000000121000000128";
    }
    // Applies one variation, generates, and reads the one element back from the file on disk, so
    // the row covers the path from the database to the saved XML.
    void elemento()
    {
        QFETCH(QString, sql);
        QFETCH(QString, caminho);
        QFETCH(QString, esperado);
        CenarioGeracao c(caso);
        if (!sql.isEmpty())
            c.banco.executar(sql);
        const QString nome = c.gerar(pedido);
        // An empty name means the generation was refused. The dialog texts are then printed, so a
        // row that breaks one of the checks tells which one.
        QVERIFY2(!nome.isEmpty(), qPrintable(c.mensagens().join('\n')));
        const ElementTree raiz = parseElementTree(readAll(c.arquivoGerado(nome)));
        QCOMPARE(em(raiz, caminho), esperado);
    }

    // The key: fields of the invoice, its series padded, the number of the
    // issuer's counter for that series, and what happens to a stored key.
    void chaveNova()
    {
        CenarioGeracao c(caso);
        // An empty series shows both forms at once: 000 inside the key and "0" in ide/serie.
        c.banco.executar("update PEDIDOS set SERIE_NF = null where COD_PEDIDOS = 101;");
        const QString nome = c.gerar(pedido);
        const ElementTree raiz = parseElementTree(readAll(c.arquivoGerado(nome)));
        // 35 | 2604 (emission, not today) | CNPJ | 55 | 000 | 000000001 | 1 | 12345678 | digit:
        // series 0 has no counter of its own yet and starts at 1.
        const QString semDigito = "3526041122233300018155000000000001112345678";
        QCOMPARE(idDe(raiz), "NFe" + semDigito + CalcularDigitoChave(semDigito));
        QCOMPARE(em(raiz, "ide/serie"), "0");
        // The digit is stored with the invoice too, so document and database have to agree.
        QCOMPARE(coluna(c, "COD_DV"), CalcularDigitoChave(semDigito));
    }

    void chaveGuardada_data()
    {
        QTest::addColumn<QString>("chaveGuardada");
        QTest::addColumn<QString>("codNf");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("chaveEsperadaSemDigito");
        // The 35 digits before the numeric code: 35, 2604, the issuer's CNPJ, 55, series 001,
        // number 000000042 and emission type 1. A stored key below adds the 8-digit code and one
        // check digit, so "000005557" is code 00000555 followed by 7.
        const QString campos = "35260411222333000181550010000000421";
        QTest::newRow("fields still match: reused") << campos + "000005557"
                                                    << "555"
                                                    << "1" << campos + "00000555";
        // The stored key belongs to series 1 while the invoice now says 2. The series digits
        // become 002 and the check digit follows, but the code 00000555 stays.
        QTest::newRow("series changed: rebuilt with its code") << campos + "000005557"
                                                               << "555"
                                                               << "2"
                                                               << "35260411222333000181550020000000421"
                                                                  "00000555";
        // With COD_NF empty, the code is taken out of the stored key, 00000777, and not drawn
        // anew: the scenario's random source would have given 12345678.
        QTest::newRow("no stored code: the key's own") << campos + "000007770"
                                                       << ""
                                                       << "1" << campos + "00000777";
        // Ten digits cannot be split into fields, so the key is built from the invoice and the
        // code comes from COD_NF.
        QTest::newRow("stored key too short: rebuilt, code kept") << "3526041122"
                                                                  << "555"
                                                                  << "1" << campos + "00000555";
    }
    void chaveGuardada()
    {
        QFETCH(QString, chaveGuardada);
        QFETCH(QString, codNf);
        QFETCH(QString, serie);
        QFETCH(QString, chaveEsperadaSemDigito);
        CenarioGeracao c(caso);
        // The code goes in unquoted so that the word null can take its place. COD_DV starts at 0,
        // so a digit left unwritten would be noticed wherever the right one is not 0.
        c.banco.executar(QString("update PEDIDOS set NUM_NF = '42', SERIE_NF = '%1', CHAVE_NFE = '%2', COD_NF = %3, "
                                 "COD_DV = 0 where COD_PEDIDOS = 101;")
                             .arg(serie, chaveGuardada, codNf.isEmpty() ? "null" : codNf));
        const QString nome = c.gerar(pedido);
        // The check digit is calculated here from the 43 expected digits; the last digit of the
        // stored key plays no part in what is expected.
        const QString chave = chaveEsperadaSemDigito + CalcularDigitoChave(chaveEsperadaSemDigito);
        // The date in the name is the day of the generation by the clock, 10042026, whereas the
        // key holds the year and month of the emission.
        QCOMPARE(nome, "NFe_42_10042026_" + chave + "_homologacao.xml");
        const ElementTree raiz = parseElementTree(readAll(c.arquivoGerado(nome)));
        QCOMPARE(idDe(raiz), "NFe" + chave);
        // The code takes the 36th to 43rd digits of the key, and the check digit is the 44th.
        QCOMPARE(em(raiz, "ide/cNF"), chave.mid(35, 8));
        QCOMPARE(em(raiz, "ide/cDV"), chave.right(1));
        QCOMPARE(coluna(c, "CHAVE_NFE"), chave);
        // The column holds a number, so the leading zeros are dropped before comparing: 00000555
        // is read back as 555.
        QCOMPARE(coluna(c, "COD_NF"), QString::number(chave.mid(35, 8).toInt()));
        QCOMPARE(coluna(c, "COD_DV"), chave.right(1));
        // The settings counter is not touched by an invoice that has a number.
        QCOMPARE(c.numeroNotaAtual, "42");
    }

    // A second generation on another day: same number, key, code and digit; a new file.
    void segundaGeracao()
    {
        CenarioGeracao c(caso);
        const QString primeiro = c.gerar(pedido);
        const QString chave = coluna(c, "CHAVE_NFE");
        // Random source and day both change, so a code drawn again or a name without the new date
        // would show in the comparisons.
        c.fonte.valor = 999;
        c.relogio.set(QDateTime(QDate(2026, 4, 11), QTime(9, 0)));
        const QString segundo = c.gerar(pedido);
        QCOMPARE(primeiro, "NFe_15_10042026_" + chave + "_homologacao.xml");
        QCOMPARE(segundo, "NFe_15_11042026_" + chave + "_homologacao.xml");
        // Both files remain, and the order of the list is that of the names: the 10th sorts before
        // the 11th.
        QCOMPARE(arquivosGerados(c), QStringList({primeiro, segundo}));
        QCOMPARE(coluna(c, "CHAVE_NFE"), chave);
        QCOMPARE(coluna(c, "NUM_NF"), "15");
        // The first file still parses and its root has a single child, so the second run neither
        // emptied it nor added to it.
        QCOMPARE(parseElementTree(readAll(c.arquivoGerado(primeiro))).children.size(), 1u);
        QCOMPARE(em(parseElementTree(readAll(c.arquivoGerado(segundo))), "ide/nNF"), "15");
        QVERIFY(c.mensagens().isEmpty());
    }

    // Invoices the document cannot carry stop before they take a number.
    void codigoSemGrupo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("motivo");
        // Most rows spoil the second item alone, so the message has to name item 2: the check must
        // go past a first item that is in order.
        const QString item2 = "update PEDIDOS_ITENS set %1 where COD_PEDIDOS_ITENS = 1012;";
        QTest::newRow("ICMS 20") << item2.arg("S_TRIB = '20'")
                                 << "Item 2 (BOLO-010): a situação tributária do ICMS \"20\" não tem grupo na NF-e "
                                    "gerada por este programa.";
        QTest::newRow("CSOSN 500") << item2.arg("S_TRIB = '500'")
                                   << "Item 2 (BOLO-010): a situação tributária do ICMS \"500\" não tem grupo na NF-e "
                                      "gerada por este programa.";
        // A missing code is reported as an empty pair of quotes, through the same message as a
        // code without a group.
        QTest::newRow("no ICMS code") << item2.arg("S_TRIB = null")
                                      << "Item 2 (BOLO-010): a situação tributária do ICMS \"\" não tem grupo na NF-e "
                                         "gerada por este programa.";
        // The issuer's regime decides between CST and CSOSN.
        const QString crt = "update PEDIDOS set CRT_EMITENTE = '%1' where COD_PEDIDOS = 101;"
                            "update SINTEGRA_INFO set CRT = %1 where COD_SINTEGRA_INFO = 1;";
        // The base mode is supplied along with CST 00, because its absence would be a reason for
        // refusal of its own. That leaves the regime as the only objection.
        QTest::newRow("CST under CRT 1") << item2.arg("S_TRIB = '00', MODBC_ICMS = '3'")
                                         << "Item 2 (BOLO-010): a situação tributária do ICMS \"00\" é um CST, mas o "
                                            "regime tributário do emitente (CRT 1) emite com CSOSN.";
        // One arg call fills both updates, as text in the invoice and as a number in the register.
        // The items keep their codes, so it is the first one, with CSOSN 102, that no longer suits
        // the regime. CRT 2 is treated like 3 here: both want a CST.
        QTest::newRow("CSOSN under CRT 2") << crt.arg(2)
                                           << "Item 1 (PAO-001): a situação tributária do ICMS \"102\" é um CSOSN, mas "
                                              "o regime tributário do emitente (CRT 2) emite com CST.";
        QTest::newRow("CSOSN under CRT 3") << crt.arg(3)
                                           << "Item 1 (PAO-001): a situação tributária do ICMS \"102\" é um CSOSN, mas "
                                              "o regime tributário do emitente (CRT 3) emite com CST.";
        // The framework code is given in this row and the next, so the refusal can only concern
        // the CST. The row with CST 50 turns this round: the code is what is missing.
        QTest::newRow("IPI 05") << item2.arg("CST_IPI = '05', COD_ENQ_IPI = '999'")
                                << "Item 2 (BOLO-010): o CST do IPI \"05\" não tem grupo na NF-e gerada por este "
                                   "programa.";
        QTest::newRow("IPI 52") << item2.arg("CST_IPI = '52', COD_ENQ_IPI = '999'")
                                << "Item 2 (BOLO-010): o CST do IPI \"52\" não tem grupo na NF-e gerada por este "
                                   "programa.";
        QTest::newRow("IPI without framework code") << item2.arg("CST_IPI = '50', COD_ENQ_IPI = null")
                                                    << "Item 2 (BOLO-010): o IPI (CST \"50\") não tem código de "
                                                       "enquadramento.";
        QTest::newRow("PIS 07") << item2.arg("CST_PIS = '07'")
                                << "Item 2 (BOLO-010): o CST do PIS \"07\" não tem grupo na NF-e gerada por este "
                                   "programa.";
        QTest::newRow("COFINS 02") << item2.arg("CST_COFINS = '02'")
                                   << "Item 2 (BOLO-010): o CST do COFINS \"02\" não tem grupo na NF-e gerada por "
                                      "este programa.";
    }
    void codigoSemGrupo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, motivo);
        CenarioGeracao c(caso);
        c.banco.executar(sql);
        // A refusal has three visible sides: an empty file name, exactly one dialog with the full
        // reason, and no trace in the folder or in the invoice row.
        QCOMPARE(c.gerar(pedido), "");
        QCOMPARE(c.mensagens(), QStringList{falhaGerar + "\n" + motivo});
        QVERIFY(arquivosGerados(c).isEmpty());
        QCOMPARE(coluna(c, "NUM_NF"), "");
        QCOMPARE(coluna(c, "CHAVE_NFE"), "");
        // The caller's current-number text stays empty too, so a refused invoice does not announce
        // a number it was not given.
        QCOMPARE(c.numeroNotaAtual, "");
    }

    // What the item page checks of an item, and what the invoice needs, is
    // checked again before the number: a refusal names the invoice, the item
    // and the field, and neither counter moves.
    void conferidaAntesDoNumero_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("codPedidos");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("motivo");
        const QString itemPao = "update PEDIDOS_ITENS set %1 where COD_PEDIDOS_ITENS = 1011;";
        QTest::newRow("no payment") << caso << pedido << "delete from FORMA_PAGAMENTO where COD_PEDIDOS = 101;"
                                    << "A nota não tem pagamento (aba Pagamento).";
        QTest::newRow("no items") << caso << pedido << "delete from PEDIDOS_ITENS where COD_PEDIDOS = 101;"
                                  << "A nota não tem itens (aba Dados Produtos).";
        // The product value is set to 0 together with the quantity, so that the two agree and the
        // quantity is the only thing to refuse.
        QTest::newRow("quantity 0") << caso << pedido << itemPao.arg("QUANTIDADE = 0, SUBTOTAL = 0")
                                    << "Item 1 (PAO-001), Quantidade: deve ser maior que zero.";
        // The fixture's 32,25 is raised by two cents, and the message shows both the stored value
        // and the recalculated one.
        QTest::newRow("product value off") << caso << pedido << itemPao.arg("SUBTOTAL = 32.27")
                                           << "Item 1 (PAO-001), Subtotal Produtos: 32,27 difere de Quantidade × "
                                              "Valor Un Produto (32,25).";
        QTest::newRow("discount above the item") << caso << pedido << itemPao.arg("VALOR_DESCONTO = 40")
                                                 << "Item 1 (PAO-001), Desconto (R$): 40,00 deve estar entre zero e o "
                                                    "valor do produto (32,25).";
        QTest::newRow("no origin") << caso << pedido << itemPao.arg("ORIGEM_MERCADORIA = null")
                                   << "Item 1 (PAO-001), Origem: escolha a origem da mercadoria.";
        // Uses another fixture because CST 00 needs an issuer outside the simple national regime.
        // The value '-1' again stands for no mode chosen.
        QTest::newRow("ICMS 00 without base mode")
            << "normal-producao" << 104 << "update PEDIDOS_ITENS set MODBC_ICMS = '-1' where COD_PEDIDOS_ITENS = 1041;"
            << "Item 1 (VIG-6M), Modalidade (ICMS): a situação tributária 00 pede a modalidade de determinação da "
               "base de cálculo do ICMS.";
        // The registration is stored between blanks and quoted without them. An empty state
        // matters here because a registration number was given.
        QTest::newRow("carrier's registration without its state")
            << caso << pedido
            << "update PEDIDOS set TRANSP_FRETE_CONTA = '0', TRANSP_NOME = 'Carreteiro', TRANSP_IE = ' 123456 ', "
               "TRANSP_UF = '' where COD_PEDIDOS = 101;"
            << QString::fromUtf8("Transportadora: a Inscrição Estadual \"123456\" pede a UF da transportadora (aba "
                                 "Transportadora).");
        // The ST base mode is a field apart from the ICMS one, so the message names its own label
        // and the second item.
        QTest::newRow("CSOSN 202 without ST base mode")
            << "simples-st-cobranca" << 102
            << "update PEDIDOS_ITENS set ICMSSN_MODBCST = null where COD_PEDIDOS_ITENS = 1022;"
            << "Item 2 (REF-350), Modalidade BC ICMS ST: a situação tributária 202 pede a modalidade de "
               "determinação da base de cálculo do ICMS ST.";
        // The document itself, as the authority would judge it.
        QTest::newRow("schema: recipient without document")
            << caso << pedido << "update PEDIDOS set CNPJ_DESTINATARIO = null where COD_PEDIDOS = 101;"
            << "Esquema da NF-e, dest/xNome: o leiaute pede um de CNPJ, CPF, idEstrangeiro antes deste elemento";
        // The schema check names the element at which it stumbled, tpImp, and then the one it
        // wanted before it, cMunFG. The path in the message is therefore not that of the missing
        // element.
        QTest::newRow("schema: no place of the taxable event")
            << caso << pedido << "update PEDIDOS set COD_MUNFG = null where COD_PEDIDOS = 101;"
            << "Esquema da NF-e, ide/tpImp: o leiaute pede cMunFG antes deste elemento";
        // The authorities' rules, on what the pages can store.
        QTest::newRow("rule 885: a GTIN in one field only")
            << caso << pedido << itemPao.arg("CEANTRIB = null")
            << "Regra 885, item 1, cEANTrib: O produto tem GTIN (cEAN) mas não o GTIN da unidade tributável "
               "(cEANTrib): informe os dois ou SEM GTIN nos dois.";
        // The mirror of rule 885: the words SEM GTIN on one side count as no GTIN, so they cannot
        // stand beside a real one on the other.
        QTest::newRow("rule 886: a GTIN of the taxable unit only")
            << caso << pedido << itemPao.arg("CEAN = 'SEM GTIN'")
            << "Regra 886, item 1, cEAN: O produto tem GTIN da unidade tributável (cEANTrib) mas não o GTIN (cEAN): "
               "informe os dois ou SEM GTIN nos dois.";
        // A foreign recipient's IE is never written (728, not 792), and abroad is no contributor.
        QTest::newRow("rules 728, 790: foreign recipient as a contributor")
            << caso << pedido << compraDoExterior + "update PEDIDOS set INDIE_DESTINATARIO = 1 where COD_PEDIDOS = 101;"
            << "Regra 728, dest/IE: Destinatário contribuinte (indIEDest 1) sem inscrição estadual: informe a IE do "
               "destinatário ou mude o indicador (2 isento, 9 não contribuinte).\n"
               "Regra 790, dest/indIEDest: Operação com o exterior (idDest 3) com destinatário de indIEDest 1: o "
               "destinatário no exterior é não contribuinte (indIEDest 9).";
        // This is the fixture recipient's own CNPJ. The same column with another CNPJ is accepted
        // in elemento_data.
        QTest::newRow("rule 324: the recipient authorised to download")
            << caso << pedido << "update PEDIDOS set AUTXML_CNPJCPF = '44555666000181' where COD_PEDIDOS = 101;"
            << "Regra 324, autXML/CNPJ: O CNPJ 44555666000181 autorizado a obter o XML é o do próprio destinatário, "
               "que já tem acesso: retire-o da lista.";
        // The due date is one day before the emission. The amount equals the total of 151, so the
        // date is the only thing wrong.
        QTest::newRow("rule 900: installment due before the emission")
            << caso << pedido
            << "insert into COBRANCA_NFE (COD_PEDIDOS, DATA_VENC, VALOR) values (101, '2026-04-07', 151);"
            << "Regra 900, dVenc: A parcela 001 vence em \"2026-04-07\", antes da emissão (2026-04-08) ou sem data: "
               "informe um vencimento a partir da data de emissão.";
        // These totals come from the invoice row and no item carries them. They
        // enter vNF (151.00 - 1.00 + 0.50 + 0.25), which the payment less the
        // change matches: the refusal is theirs alone.
        QTest::newRow("rules 795, 862, 863: relieved ICMS, FCP-ST and returned IPI of the row only")
            << caso << pedido
            << "update PEDIDOS set VALOR_ICMS_DESONERADO = 1, VFCPST = 0.5, VIPIDEVOL = 0.25, VALOR_TROCO = 9.25 "
               "where COD_PEDIDOS = 101;"
            << "Regra 795, ICMSTot/vICMSDeson: O total vICMSDeson (R$ 1,00) difere da soma do ICMS desonerado dos "
               "itens (R$ 0,00): corrija o total ou os valores dos itens.\n"
               "Regra 862, ICMSTot/vFCPST: O total vFCPST (R$ 0,50) difere da soma do FCP ST dos itens (R$ 0,00): "
               "corrija o total ou os valores dos itens.\n"
               "Regra 863, ICMSTot/vIPIDevol: O total vIPIDevol (R$ 0,25) difere da soma do IPI devolvido dos itens "
               "(R$ 0,00): corrija o total ou os valores dos itens.";
        // Without an emission type no key could be made once numbered.
        QTest::newRow("schema: no emission type, homologation")
            << caso << pedido << "update PEDIDOS set TIPO_EMIS_NFE = null where COD_PEDIDOS = 101;"
            << "Esquema da NF-e, ide/tpEmis: o valor \"\" não está entre os que o leiaute admite";
        // Repeats the refusal for an invoice that would take its number from the production
        // counter.
        QTest::newRow("schema: no emission type, production")
            << "normal-producao" << 104 << "update PEDIDOS set TIPO_EMIS_NFE = null where COD_PEDIDOS = 104;"
            << "Esquema da NF-e, ide/tpEmis: o valor \"\" não está entre os que o leiaute admite";
    }
    void conferidaAntesDoNumero()
    {
        QFETCH(QString, fixture);
        QFETCH(int, codPedidos);
        QFETCH(QString, sql);
        QFETCH(QString, motivo);
        CenarioGeracao c(fixture);
        c.banco.executar(sql);
        // Joins the next numbers of the issuers and the homologation counters into one text, so a
        // move of either is seen whatever the environment. LIST over no rows gives NULL, and NULL
        // would swallow the whole concatenation, hence the coalesce. RDB$DATABASE serves as
        // Firebird's one-row table.
        const QString contadores = "select (select list(NUM_PROX_NF) from SINTEGRA_INFO) || '/' || "
                                   "coalesce((select list(PROX_NF) from NUMERACAO_HOMOLOGACAO), '') from RDB$DATABASE";
        // Compared with its earlier value instead of with "", so the test also holds for a fixture
        // whose invoice already has a number or key. The coalesce keeps an empty column from
        // turning the pair into NULL.
        const QString identidade = QString("select coalesce(NUM_NF, '') || '/' || coalesce(CHAVE_NFE, '') from "
                                           "PEDIDOS where COD_PEDIDOS = %1")
                                       .arg(codPedidos);
        const QString antes = c.banco.valor(contadores), identidadeAntes = c.banco.valor(identidade);
        QCOMPARE(c.gerar(codPedidos), "");
        // Several broken rules still make a single dialog: their reasons are lines of one message,
        // as in the row of rules 795, 862 and 863.
        QCOMPARE(c.mensagens().size(), 1);
        const QString mensagem = c.mensagens().first();
        QVERIFY2(mensagem.startsWith(falhaGerar + "\nA nota "), qPrintable(mensagem));
        // The second line identifies the invoice by its order code; the reasons start on the line
        // after it.
        QVERIFY2(mensagem.section('\n', 1, 1).contains(QString("do pedido %1 (").arg(codPedidos)),
                 qPrintable(mensagem));
        QVERIFY2(mensagem.endsWith("\n" + motivo), qPrintable(mensagem));
        QVERIFY(arquivosGerados(c).isEmpty());
        QCOMPARE(c.banco.valor(identidade), identidadeAntes);
        QCOMPARE(c.banco.valor(contadores), antes);
    }

    void ambienteInvalido()
    {
        CenarioGeracao c(caso);
        // In the NF-e itself 2 means homologation, but the settings count 0 and 1. The value has
        // to be refused and not taken over into the document.
        c.configurar("AmbieteDestino", "2");
        QCOMPARE(c.gerar(pedido), "");
        QCOMPARE(c.mensagens(), QStringList{falhaGerar + "\nO ambiente de destino das configurações "
                                                         "([NFe] AmbieteDestino = 2) deve ser 0 (produção) ou 1 "
                                                         "(homologação)."});
        QVERIFY(arquivosGerados(c).isEmpty());
        QCOMPARE(coluna(c, "NUM_NF"), "");
        QCOMPARE(coluna(c, "CHAVE_NFE"), "");
    }

    // A failure while building comes before the invoice takes its number: no
    // number, no key, the counter as it was, no file.
    void falhaNaMontagem_data()
    {
        // Both rows leave a date empty that the document has to format.
        QTest::addColumn<QString>("sql");
        QTest::newRow("no exit date") << "update PEDIDOS set DATAHORA_SAIDAENTRADA = null where COD_PEDIDOS = 101;";
        QTest::newRow("installment without due date")
            << "insert into COBRANCA_NFE (COD_PEDIDOS, DATA_VENC, VALOR) values (101, null, 10);";
    }
    void falhaNaMontagem()
    {
        QFETCH(QString, sql);
        CenarioGeracao c(caso);
        c.banco.executar(sql);
        QCOMPARE(c.gerar(pedido), "");
        QCOMPARE(c.mensagens().size(), 1);
        // Only the heading is compared, so the wording of the reason is left open in this test.
        QVERIFY2(c.mensagens().first().startsWith(falhaGerar), qPrintable(c.mensagens().first()));
        QVERIFY(arquivosGerados(c).isEmpty());
        QCOMPARE(coluna(c, "NUM_NF"), "");
        QCOMPARE(coluna(c, "CHAVE_NFE"), "");
        QCOMPARE(c.numeroNotaAtual, "");
        // The fixture's homologation counter starts at 15 and must still be there, or the refused
        // invoice would leave a gap in the numbering.
        QCOMPARE(c.banco.valor("select PROX_NF from NUMERACAO_HOMOLOGACAO"), "15");
    }

    void emissaoSemData()
    {
        CenarioGeracao c(caso);
        // The key holds the year and month of the emission, 2604 in the fixture, and without the
        // date there is nothing to take them from.
        c.banco.executar("update PEDIDOS set DATAHORA_EMISSAO = null where COD_PEDIDOS = 101;");
        QCOMPARE(c.gerar(pedido), "");
        // value(0) gives an empty text when no dialog was shown, so the test fails here instead of
        // stopping on an index out of range.
        QVERIFY(c.mensagens().value(0).startsWith(falhaGerar));
        // The key could not be made: what was written before it is rolled back.
        QCOMPARE(coluna(c, "CHAVE_NFE"), "");
        QVERIFY(arquivosGerados(c).isEmpty());
    }

    void notaInexistente()
    {
        CenarioGeracao c(caso);
        // No invoice has this code, so the message can name just the code asked for and not a
        // number or a series.
        QCOMPARE(c.gerar(999), "");
        QCOMPARE(c.mensagens(), QStringList{falhaGerar + "\nA nota de código 999 não existe no banco de dados."});
    }

    // The file cannot be written: the save failure, and nothing half-written.
    void falhaAoSalvar()
    {
        CenarioGeracao c(caso);
        // A folder where the file should go: no file system lets a file replace it.
        const QString nome = c.gerar(pedido);
        // The first run gives the invoice its number and key, so the second one, on the same day,
        // arrives at the same file name. The file makes way for a folder of that name.
        QVERIFY(QFile::remove(c.arquivoGerado(nome)));
        QVERIFY(QDir().mkpath(c.arquivoGerado(nome)));
        QCOMPARE(c.gerar(pedido), "");
        // Why, naming the file, with the system's text on the last line.
        const QStringList mensagens = c.mensagens();
        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(mensagens[0].startsWith("10/04/2026 10:00:00 - Erro ao Salvar Nota Fiscal Eletrônica!\n"
                                         "Não foi possível gravar o arquivo XML \"" +
                                         c.arquivoGerado(nome) + "\""),
                 qPrintable(mensagens[0]));
        QVERIFY2(mensagens[0].section('\n', -1).startsWith("Detalhe: "), qPrintable(mensagens[0]));
        // Hidden files are listed as well, so a temporary file left behind would be found. The
        // folder put in the way is not a file and does not count.
        QCOMPARE(QDir(c.pastaMes() + "/1. Assinar").entryList(QDir::Files | QDir::Hidden), QStringList());
        // The number taken in the first run survives the failed save, so a later attempt can use
        // it again.
        QCOMPARE(coluna(c, "NUM_NF"), "15");
    }

    void pastasCriadas()
    {
        CenarioGeracao c(caso);
        // Makes sure the month folder is not part of the scenario, so its presence afterwards is
        // the generation's work.
        QVERIFY(!QDir(c.pastaMes()).exists());
        QVERIFY(!c.gerar(pedido).isEmpty());
        QVERIFY(QDir(c.pastaMes() + "/1. Assinar").exists());
    }

    void tratamentos()
    {
        // The comma is read as the decimal separator and a point is written. 1,005 is an exact
        // half, so it goes up to 1.01; held in a binary double it would lie slightly below and
        // give 1.00.
        QCOMPARE(Tratamento::decimal(*Decimal::parse("1,005"), 2), "1.01");
        QCOMPARE(Tratamento::decimal(*Decimal::parse("1234,56"), 2), "1234.56");
        QCOMPARE(Tratamento::decimal(*Decimal::parse("2.5"), 4), "2.5000");
        QCOMPARE(Tratamento::decimal(*Decimal::parse("12.5"), 3), "12.500");
        // One digit is padded to two, and surrounding blanks are removed before the length counts,
        // so "99 " stays "99".
        QCOMPARE(Tratamento::cst("1"), "01");
        QCOMPARE(Tratamento::cst("99 "), "99");
        QCOMPARE(Tratamento::cst("00"), "00");
        // Accents are reduced to plain letters and the blanks, tab and line break at the ends are
        // removed, while the parentheses stay.
        QCOMPARE(Tratamento::texto("  Ação (teste)\t\n", 60), "Acao (teste)");
        // Cut inside a word boundary leaves no blank at the end.
        QCOMPARE(Tratamento::texto("abc def", 4), "abc");
        // Keeps the digits and drops the rest; the second argument is the greatest length, which
        // these 10 digits do not reach.
        QCOMPARE(Tratamento::numero("(11) 3333-4444", 14), "1133334444");
        // The decimal comma goes as well, so 1234,56 becomes 123456: amounts belong in decimal,
        // not here.
        QCOMPARE(Tratamento::numero("1234,56", 15), "123456");
        // The offset of the moment itself: Brazil kept summer time until 2019.
        QCOMPARE(Tratamento::dataHora(QDateTime(QDate(2018, 9, 4), QTime(14, 5, 9))), "2018-09-04T14:05:09-03:00");
        // December 2018 fell in summer time, so the offset is one hour less than in September. A
        // constant -03:00 would satisfy the September date but not this one.
        QCOMPARE(Tratamento::dataHora(QDateTime(QDate(2018, 12, 1), QTime(12, 0))), "2018-12-01T12:00:00-02:00");
    }
};

QTEST_GUILESS_MAIN(TestGeracaoCasos)
#include "tst_geracaocasos.moc"
