/*
 * Refuses an invoice in two stages, first from its stored rows and then from the XML document. In
 * each stage a Problemas function only returns a list, and a Conferir function throws ErroGeracao
 * through recusar when that list is not empty. The row checks do not stop at the first problem, so
 * the user sees them together; the document stage runs the rules only after the schema has passed.
 */
#include "transmission/geracao/ConferenciaNota.h"

#include "core/notas/ConferenciaItem.h"
#include "core/notas/Contingencia.h"
#include "platform/xml/EsquemaNFe.h"
#include "regras/RegrasNFe.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/MontagemNFe.h"

namespace {

// A list index stored as text or number: -1 for nothing chosen (NULL, empty, "-1").
int indiceLista(const Registro &r, const QString &coluna)
{
    bool ok = false;
    // A failed toInt returns 0, which could pass for a chosen first entry, so `ok` decides and not
    // the value.
    const int i = r.texto(coluna).trimmed().toInt(&ok);
    return ok ? i : -1;
}

// The values of a stored item that ConferirItemNota looks at.
ItemPedido itemDoRegistro(const Registro &r)
{
    ItemPedido i;
    i.referencia = r.texto(col("REF_PRODUTOS")).trimmed();
    i.unidade = r.texto(col("APR_UND"));
    i.ncm = r.texto(col("NCM")).trimmed();
    i.cest = r.texto(col("CEST")).trimmed();
    i.cfop = int(r.inteiro(col("CFOP")));
    i.quantidade = r.decimal(col("QUANTIDADE"));
    i.valorUnitario = r.decimal(col("PRC_VENDA"));
    i.subtotal = r.decimal(col("SUBTOTAL"));
    i.valorDesconto = r.decimal(col("VALOR_DESCONTO"));
    i.origem = indiceLista(r, col("ORIGEM_MERCADORIA"));
    i.sitIcms = r.texto(col("S_TRIB")).trimmed();
    i.modalidadeIcms = indiceLista(r, col("MODBC_ICMS"));
    i.baseIcms = r.decimal(col("BASE_ICMS"));
    i.aliquotaIcms = r.decimal(col("ALIQUOTA_ICMS"));
    i.valorIcms = r.decimal(col("VALOR_ICMS"));
    // The ST values from the columns the document takes them from.
    const bool icms10 = i.sitIcms == QLatin1String("10");
    // Needs sitIcms already filled. With S_TRIB "10", colunaSt picks between the two columns by
    // the record; with any other value, such as "00", the ICMSSN column is read. Keep this in step
    // with the document's own choice, or the check looks at values that are not sent.
    const auto st = [&](const char *normal, const char *simples) {
        return icms10 ? colunaSt(r, normal, simples) : QString(col(simples));
    };
    i.modalidadeIcmsSt = indiceLista(r, st("MODBCST", "ICMSSN_MODBCST"));
    i.baseIcmsSt = r.decimal(st("VALOR_BCST", "ICMSSN_VBCST"));
    i.aliquotaIcmsSt = r.decimal(st("ALIQ_ICMSST", "ICMSSN_PICMSST"));
    i.valorIcmsSt = r.decimal(st("VALOR_ICMSST", "ICMSSN_VICMSST"));
    return i;
}

} // namespace

QStringList ProblemasAntesDoNumero(const NotaGeracao &nota, const QString &versaoXml)
{
    QStringList problemas;
    const Registro &pedido = nota.pedido;
    const QString tpEmis = pedido.texto(col("TIPO_EMIS_NFE")).trimmed();
    // A refused form does not end the check: its text joins the list and the remaining checks
    // still run.
    if (const QString recusa = Contingencia::recusaForma(tpEmis); !recusa.isEmpty())
        problemas << recusa;
    if (Contingencia::comEntrada(tpEmis.toInt())) {
        // Asked and kept when the invoice is first transmitted in that form.
        if (pedido.vazio(col("DHCONT")))
            problemas << QStringLiteral("Falta a data e hora de entrada em contingência.");
        // An empty answer means the justification is accepted; otherwise the answer is itself the
        // problem to show.
        if (const QString j = Contingencia::conferirJustificativa(pedido.texto(col("XJUST"))); !j.isEmpty())
            problemas << j;
    }
    if (nota.itens.empty())
        problemas << QStringLiteral("A nota não tem itens (aba Dados Produtos).");
    // Whether the payments cover the document's total is the rule table's
    // (865, 866, 869), on the total the document states.
    if (versaoXml.trimmed() == QLatin1String("4.00") && nota.pagamentos.empty())
        problemas << QStringLiteral("A nota não tem pagamento (aba Pagamento).");
    // The carrier's state registration is only valid with its state.
    if (pedido.texto(col("TRANSP_FRETE_CONTA")).trimmed() != QLatin1String("9") &&
        !pedido.texto(col("TRANSP_IE")).trimmed().isEmpty() && pedido.texto(col("TRANSP_UF")).trimmed().isEmpty())
        problemas << QStringLiteral("Transportadora: a Inscrição Estadual \"%1\" pede a UF da transportadora (aba "
                                    "Transportadora).")
                         .arg(pedido.texto(col("TRANSP_IE")).trimmed());
    // Numbered from 1 for the user: index 0 is shown as "Item 1". One item can add several lines,
    // one for each problem found in it.
    for (size_t n = 0; n < nota.itens.size(); ++n) {
        const ItemPedido item = itemDoRegistro(nota.itens[n].dados);
        for (const ProblemaItem &p : ConferirItemNota(item))
            problemas << QStringLiteral("Item %1 (%2), %3: %4").arg(n + 1).arg(item.referencia, p.campo, p.motivo);
    }
    return problemas;
}

QStringList ProblemasDoDocumento(_xmlDoc *documento)
{
    // Rules read the document the schema describes: a document the schema
    // refuses is named by the schema alone.
    QStringList problemas = ErrosEsquemaNFe(documento);
    if (!problemas.isEmpty())
        return problemas;
    for (const ViolacaoRegra &v : ConferirRegrasNFe(documento))
        problemas << v.texto();
    return problemas;
}

namespace {

// Never returns. The heading depends on NUM_NF: without one it says that the order was neither
// numbered nor generated, and with one already stored it names the invoice by that number, so the
// user is not told that an existing number is missing.
[[noreturn]] void recusar(const NotaGeracao &nota, const QStringList &problemas)
{
    const Registro &p = nota.pedido;
    const QString nome = p.texto(col("NOME_DESTINATARIO")).trimmed();
    const QString cabecalho =
        p.vazio(col("NUM_NF"))
            ? QStringLiteral("A nota do pedido %1 (%2) não foi numerada nem gerada; corrija e tente novamente:\n")
                  .arg(p.texto(col("COD_PEDIDOS")), nome)
            : QStringLiteral("A nota %1 do pedido %2 (%3) não foi gerada; corrija e tente novamente:\n")
                  .arg(p.texto(col("NUM_NF")).trimmed(), p.texto(col("COD_PEDIDOS")), nome);
    throw ErroGeracao(cabecalho, problemas);
}

} // namespace

// Returns silently when nothing is wrong; going on to take a number is right only after that.
void ConferirAntesDoNumero(const NotaGeracao &nota, const QString &versaoXml)
{
    const QStringList problemas = ProblemasAntesDoNumero(nota, versaoXml);
    if (!problemas.isEmpty())
        recusar(nota, problemas);
}

// Nothing here frees `documento`, and a refusal leaves by exception, so the caller has to release
// it on both paths.
void ConferirDocumentoAntesDoNumero(const NotaGeracao &nota, _xmlDoc *documento)
{
    const QStringList problemas = ProblemasDoDocumento(documento);
    if (!problemas.isEmpty())
        recusar(nota, problemas);
}
