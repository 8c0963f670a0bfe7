// The rules on values and their consistency: environment, destination,
// CFOPs, item values and the totals, payment.

#include "regras/ApoioRegras.h"

#include <QRegularExpression>

#include <optional>

using namespace regras;

namespace {

using Saida = SaidaRegra;
using Doc = DocumentoNFe;

// A total checked against the sum of its items, exact: the total passes when
// it equals one of the sums the rule accepts. Each sum is made only when the
// ones before it differ; the message names the first.
using Soma = std::function<Decimal()>;
// The order of somasAceitas matters twice: a later sum is made only if the earlier ones failed,
// and a failure quotes the first one, so the usual way of summing goes first. The sums are lambdas
// that capture by reference. That holds because they are called before this function returns and
// are not kept.
void conferirTotal(const Doc &d, Saida &s, const QString &campo, std::initializer_list<Soma> somasAceitas,
                   const QString &oQueSoma)
{
    const Decimal total = d.valor(QStringLiteral("total/ICMSTot/") + campo);
    // Stays empty until the first sum is made, which tells "no sum yet" apart from a first sum of
    // zero.
    std::optional<Decimal> primeira;
    for (const Soma &somar : somasAceitas) {
        const Decimal soma = somar();
        if (!primeira)
            primeira = soma;
        // No tolerance is passed, unlike in conferirProduto and rule 610, so a total one cent away
        // from each accepted sum fails.
        if (!difere(total, soma))
            return;
    }
    // Item number 0 marks a failure of the note as a whole; the rules that look at one item pass
    // its nItem instead.
    s.falha(0, QStringLiteral("ICMSTot/") + campo,
            QStringLiteral("O total %1 (%2) difere da soma %3 (%4): corrija o total ou os valores dos itens.")
                .arg(campo, reais(total), oQueSoma, reais(primeira.value_or(Decimal()))));
}

// Totals that may sum every item or only those with indTot 1.
void conferirTotalIcms(const Doc &d, Saida &s, const QString &campo, const ValorItem &valor, const QString &oQueSoma)
{
    // With one item of 100.00 under indTot 1 and another of 20.00 outside it, a total of 120.00 or
    // 100.00 passes. A total of 110.00 fails, and the message quotes 120.00, the sum over every
    // item.
    conferirTotal(d, s, campo, {[&] { return somaItens(d, valor); }, [&] { return somaItens(d, valor, indTot1); }},
                  oQueSoma);
}

// The same for an ICMSTot field that may be absent.
void conferirTotalOpcional(const Doc &d, Saida &s, const QString &campo, const ValorItem &valor,
                           const QString &oQueSoma)
{
    // Absence is not an error here, so a note without the field passes even when its items carry
    // the value. When the field is there, only the sum over every item is accepted, with no indTot
    // 1 alternative.
    if (d.tem(QStringLiteral("total/ICMSTot/") + campo))
        conferirTotal(d, s, campo, {[&] { return somaItens(d, valor); }}, oQueSoma);
}

// 629 and 630: vProd against a quantity times a unit value, to the cent.
void conferirProduto(const Doc &d, Saida &s, const QString &qtd, const QString &unit)
{
    // Notes with finNFe 2 or 3 skip the check entirely, before an item is read.
    if (umDe(d.texto(u"ide/finNFe"), {"2", "3"}))
        return;
    for (const ItemNFe &item : d.itens()) {
        const Decimal vProd = item.det->valor(u"prod/vProd");
        const Decimal q = item.det->valor(QStringLiteral("prod/") + qtd);
        const Decimal v = item.det->valor(QStringLiteral("prod/") + unit);
        // The product is brought to two decimal places before the comparison, since qtd and unit
        // may carry more places than vProd. For example, 2.5 x 4.10 gives 10.25: a vProd of 10.25
        // passes and one of 10.27 is 0.02 away and fails.
        const Decimal calculado = q.multipliedBy(v, 2);
        if (difere(vProd, calculado, UmCentavo)) {
            s.falha(item.nItem, QStringLiteral("vProd"),
                    QStringLiteral("O valor do produto (vProd %1) difere de %2 x %3 (%4 x %5 = %6) em mais de "
                                   "R$ 0,01: corrija a quantidade, o valor unitário ou o valor do produto.")
                        .arg(reais(vProd), qtd, unit, q.toString(), v.toString(), reais(calculado)));
        }
    }
}

// One detPag with tPag 90 is enough, even beside other forms of payment. A note with no detPag
// gives false, so rule 865 still runs on it.
bool ehPagamentoSemValor(const Doc &d)
{
    for (const NoNFe *p : d.inf().todos(u"pag/detPag")) {
        if (p->texto(u"tPag") == QLatin1String("90"))
            return true;
    }
    return false;
}

// Adds vPag over the detPag groups as they stand and does not take off the change (vTroco); rule
// 869 subtracts that itself. Without a detPag the result is the initial Decimal.
Decimal somaPagamentos(const Doc &d)
{
    Decimal soma;
    for (const NoNFe *p : d.inf().todos(u"pag/detPag"))
        soma = soma + p->valor(u"vPag");
    return soma;
}

// The sums of the PIS (or COFINS) groups of the items, over every item and
// over those without ISSQN.
// 602 and 603: the total against its items' PIS or COFINS, those with ISSQN
// left out or not.
void conferirPisCofins(const Doc &d, Saida &s, const QString &grupo, const QString &campo, const QString &oQueSoma)
{
    // The two names are captured by copy, so this ValorItem does not depend on the lifetime of the
    // parameters. Both sums below share it and differ only in which items they let in.
    const ValorItem valor = [grupo, campo](const ItemNFe &item) {
        // The value sits one level below the tax group, in a child whose name varies with the kind
        // of taxation. Taking the first child avoids listing those names. An item with no group,
        // or with an empty one, contributes Decimal() and does not stop the sum.
        const NoNFe *g = item.det->no(QStringLiteral("imposto/") + grupo);
        const NoNFe *tipo = g ? g->primeiroFilho() : nullptr;
        return tipo ? tipo->valor(campo) : Decimal();
    };
    // The sum without the ISSQN items comes first and is therefore the one a failure quotes. With
    // PIS of 1.65 on goods and 0.65 on a service item under ISSQN, a total of 1.65 or of 2.30
    // passes.
    conferirTotal(d, s, campo,
                  {[&] { return somaItens(d, valor, [](const ItemNFe &i) { return !temIssqn(i); }); },
                   [&] { return somaItens(d, valor); }},
                  oQueSoma);
}

// vNF as the totals compose it, in every way the authorities accept.
QList<Decimal> valoresNotaAceitos(const Doc &d)
{
    // Shortens the reading of an ICMSTot field; it holds the document by reference and is used
    // only inside this function.
    const auto t = [&d](const char *campo) { return d.valor(QStringLiteral("total/ICMSTot/") + QLatin1String(campo)); };
    // The part of vNF common to each accepted value. The ICMS relief, the ST and the retained
    // single-phase ICMS are left out here because they vary, and the loops at the end combine
    // them. Services come from their own total, vServ, outside ICMSTot.
    Decimal base = t("vProd") - t("vDesc") + t("vFrete") + t("vSeg") + t("vOutro") + t("vII") + t("vIPI") +
                   t("vIPIDevol") + d.valor(u"total/ISSQNtot/vServ");
    // PIS ST and COFINS ST enter the note only for the items that flag them with 1, so they are
    // read item by item instead of from a total. The two flags are independent: an item may add
    // one, both or neither.
    for (const ItemNFe &item : d.itens()) {
        if (item.det->texto(u"imposto/PISST/indSomaPISST") == QLatin1String("1"))
            base = base + item.det->valor(u"imposto/PISST/vPIS");
        if (item.det->texto(u"imposto/COFINSST/indSomaCOFINSST") == QLatin1String("1"))
            base = base + item.det->valor(u"imposto/COFINSST/vCOFINS");
    }
    // The relief of just those items that declare it as deducted (indDeduzDeson 1). An item
    // without an ICMS group is left out by the null test, before its text is read.
    const Decimal desonDeduzida = somaItens(d, noIcms(QStringLiteral("vICMSDeson")), [](const ItemNFe &i) {
        const NoNFe *g = grupoIcms(i);
        return g && g->texto(u"indDeduzDeson") == QLatin1String("1");
    });
    // Three readings of the ICMS relief: the whole total deducted, nothing deducted, or only the
    // items flagged as deducting it. The whole total must stay first, because rule 610 quotes the
    // first combination in its message.
    QList<Decimal> desoneracoes = {t("vICMSDeson"), Decimal(), desonDeduzida};
    // The ordinary case adds the ST together with its FCP. This stays the first entry even when
    // the vehicle case below appends a second one.
    QList<Decimal> st = {t("vST") + t("vFCPST")};
    // New vehicles sold directly: the ST is not added to the note.
    for (const ItemNFe &item : d.itens()) {
        if (item.det->texto(u"prod/veicProd/tpOp") == QLatin1String("2")) {
            // Widens the accepted values without replacing any: the note may still include the ST.
            // One such item is enough, and the break keeps further vehicles from appending the
            // same zero again.
            st.append(Decimal());
            break;
        }
    }
    // Zero comes first so that the combination quoted by rule 610 leaves this amount out, in line
    // with the text of its message.
    const QList<Decimal> monoReten = {Decimal(), t("vICMSMonoReten")};
    QList<Decimal> aceitos;
    // Makes 3 x 1 x 2 = 6 values, or 12 when a vehicle item added the second ST choice. With a
    // base of 1000.00, relief of 50.00 with no item flagged, ST of 30.00 and no retained ICMS, the
    // values are 980.00 and 1030.00, some repeated. Repeats do no harm, since the caller only
    // looks for one match.
    for (const Decimal &deson : desoneracoes) {
        for (const Decimal &vst : st) {
            for (const Decimal &mono : monoReten)
                aceitos.append(base - deson + vst + mono);
        }
    }
    // Never empty, because each of the three lists starts with at least one entry; rule 610 relies
    // on this when it calls first(). The first value is the base less the whole relief plus ST and
    // FCP ST.
    return aceitos;
}

} // namespace

// Builds the table of rules and runs none of them. Each row pairs a code and a description with a
// check that reads the document and reports through Saida; a check that reports nothing has
// passed. The checks outlive this call, so they must not capture its locals by reference.
QList<LinhaRegra> RegrasDeValores()
{
    QList<LinhaRegra> t;

    t.append({{"598", "Homologação: o nome do destinatário é o texto fixo do ambiente de testes"},
              [](const Doc &d, Saida &s) {
                  // The comparison is exact, so a difference in case, spacing or accents fails the
                  // rule.
                  const QString texto = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
                  // Applies only to model 55 notes in the test environment that have a recipient
                  // group; without dest there is no name to check.
                  if (d.texto(u"ide/tpAmb") == QLatin1String("2") && d.texto(u"ide/mod") == QLatin1String("55") &&
                      d.tem(u"dest") && d.texto(u"dest/xNome") != texto)
                      s.falha(0, QStringLiteral("dest/xNome"),
                              QStringLiteral("Em homologação (tpAmb 2) o nome do destinatário deve ser \"%1\": "
                                             "troque o nome ou emita em produção.")
                                  .arg(texto));
              }});

    t.append({{"727", "idDest 3 (exterior) exige destinatário com UF EX"}, [](const Doc &d, Saida &s) {
                  // A note with no recipient passes. If there is a recipient, anything other than
                  // EX fails, an empty UF included.
                  if (d.texto(u"ide/idDest") == QLatin1String("3") && d.tem(u"dest") &&
                      ufDest(d) != QLatin1String("EX"))
                      s.falha(0, QStringLiteral("idDest"),
                              QStringLiteral("Operação com o exterior (idDest 3) para destinatário com UF %1: "
                                             "use UF EX no destinatário ou mude o destino da operação.")
                                  .arg(ufDest(d)));
              }});
    t.append({{"771", "idDest 2 (interestadual) com destinatário de UF EX"}, [](const Doc &d, Saida &s) {
                  // No test for dest is needed here: the rule fires only when the recipient's UF
                  // is exactly EX.
                  if (d.texto(u"ide/idDest") == QLatin1String("2") && ufDest(d) == QLatin1String("EX"))
                      s.falha(0, QStringLiteral("idDest"),
                              QStringLiteral("Operação interestadual (idDest 2) para destinatário no exterior (UF EX): "
                                             "use idDest 3 ou corrija a UF do destinatário."));
              }});
    t.append({{"772", "idDest 2 (interestadual) com destinatário da UF do emitente"}, [](const Doc &d, Saida &s) {
                  // Leaves at once unless the note is interstate and both parties are in the same
                  // state. The exceptions that follow can then each excuse it.
                  if (d.texto(u"ide/idDest") != QLatin1String("2") || !d.tem(u"dest") || ufDest(d) != ufEmit(d))
                      return;
                  // The goods may still cross a border: delivered or picked up in another state.
                  if ((d.tem(u"entrega") && d.texto(u"entrega/UF") != ufEmit(d)) ||
                      (d.tem(u"retirada") && d.texto(u"retirada/UF") != ufEmit(d)))
                      return;
                  // A party is identified by a CNPJ or by a CPF, so joining the two fields gives
                  // whichever is present without having to ask which. The same is done for the
                  // recipient.
                  const QString cnpjEmit = d.texto(u"emit/CNPJ") + d.texto(u"emit/CPF");
                  const QString cnpjDest = d.texto(u"dest/CNPJ") + d.texto(u"dest/CPF");
                  // A note from the issuer to itself is let through. The empty test is needed
                  // because two parties without an identification would otherwise compare equal
                  // and be excused.
                  if (!cnpjEmit.isEmpty() && cnpjEmit == cnpjDest)
                      return;
                  s.falha(0, QStringLiteral("idDest"),
                          QStringLiteral("Operação interestadual (idDest 2) para destinatário da mesma UF do emitente "
                                         "(%1): use idDest 1 ou corrija a UF do destinatário.")
                              .arg(ufEmit(d)));
              }});
    t.append({{"773", "idDest 1 (interna) com destinatário de outra UF"}, [](const Doc &d, Saida &s) {
                  // An unknown recipient UF is not reported here, and indPres 1 excuses the note
                  // whatever the UF. A recipient in EX does fail, since EX differs from the
                  // issuer's state; that is why the message also offers idDest 3.
                  if (d.texto(u"ide/idDest") != QLatin1String("1") || !d.tem(u"dest") || ufDest(d).isEmpty() ||
                      ufDest(d) == ufEmit(d) || d.texto(u"ide/indPres") == QLatin1String("1"))
                      return;
                  s.falha(0, QStringLiteral("idDest"),
                          QStringLiteral("Operação interna (idDest 1) para destinatário de outra UF (%1, emitente em "
                                         "%2): use idDest 2 (ou 3 para o exterior) ou corrija a UF do destinatário.")
                              .arg(ufDest(d), ufEmit(d)));
              }});

    t.append({{"728", "indIEDest 1 (contribuinte) exige a IE do destinatário"}, [](const Doc &d, Saida &s) {
                  if (d.texto(u"dest/indIEDest") == QLatin1String("1") && d.texto(u"dest/IE").isEmpty())
                      s.falha(
                          0, QStringLiteral("dest/IE"),
                          QStringLiteral("Destinatário contribuinte (indIEDest 1) sem inscrição estadual: informe "
                                         "a IE do destinatário ou mude o indicador (2 isento, 9 não contribuinte)."));
              }});
    t.append({{"791", "indIEDest 2 (isento) com IE do destinatário"}, [](const Doc &d, Saida &s) {
                  if (d.texto(u"dest/indIEDest") == QLatin1String("2") && d.tem(u"dest/IE"))
                      s.falha(0, QStringLiteral("dest/IE"),
                              QStringLiteral("Destinatário isento de inscrição (indIEDest 2) com IE informada: retire "
                                             "a IE ou use indIEDest 1."));
              }});
    t.append({{"696", "indIEDest 9 (não contribuinte) exige indFinal 1"}, [](const Doc &d, Saida &s) {
                  // Foreign operations are excepted because rule 790 demands indIEDest 9 for them.
                  // Without the exception, each note abroad with a recipient would also be forced
                  // to indFinal 1.
                  if (d.texto(u"dest/indIEDest") == QLatin1String("9") &&
                      d.texto(u"ide/indFinal") != QLatin1String("1") && d.texto(u"ide/idDest") != QLatin1String("3"))
                      s.falha(0, QStringLiteral("indFinal"),
                              QStringLiteral("Destinatário não contribuinte (indIEDest 9) numa operação que não é com "
                                             "consumidor final (indFinal 0): marque consumidor final ou corrija o "
                                             "indicador de IE do destinatário."));
              }});
    t.append({{"790", "idDest 3 (exterior) exige indIEDest 9"}, [](const Doc &d, Saida &s) {
                  // A recipient with no indIEDest fails too, as its text is not 9; the message
                  // then shows an empty indicator.
                  if (d.texto(u"ide/idDest") == QLatin1String("3") && d.tem(u"dest") &&
                      d.texto(u"dest/indIEDest") != QLatin1String("9"))
                      s.falha(0, QStringLiteral("dest/indIEDest"),
                              QStringLiteral("Operação com o exterior (idDest 3) com destinatário de indIEDest %1: o "
                                             "destinatário no exterior é não contribuinte (indIEDest 9).")
                                  .arg(d.texto(u"dest/indIEDest")));
              }});

    t.append({{"777", "NCM com 8 dígitos ou 00"}, [](const Doc &d, Saida &s) {
                  for (const ItemNFe &item : d.itens()) {
                      const QString ncm = item.det->texto(u"prod/NCM");
                      // Static, so the pattern is compiled the first time an item gets here and
                      // reused for later items and notes. The anchors make it match the whole
                      // code: seven or nine digits fail, as does a code with dots.
                      static const QRegularExpression oito(QStringLiteral("^[0-9]{8}$"));
                      // The two characters 00 are compared exactly and accepted. An empty NCM is
                      // neither 00 nor eight digits, so it is reported.
                      if (ncm != QLatin1String("00") && !oito.match(ncm).hasMatch())
                          s.falha(item.nItem, QStringLiteral("NCM"),
                                  QStringLiteral("NCM \"%1\" não tem 8 dígitos: informe o NCM completo do produto "
                                                 "(ou 00 para serviço).")
                                      .arg(ncm));
                  }
              }});
    t.append({{"778", "NCM de capítulo existente (01 a 97, exceto 77)"}, [](const Doc &d, Saida &s) {
                  for (const ItemNFe &item : d.itens()) {
                      const QString ncm = item.det->texto(u"prod/NCM");
                      // Codes of another length, 00 included, are left to rule 777, so the same
                      // item is not reported twice for one mistake.
                      if (ncm.size() != 8)
                          continue;
                      bool ok = false;
                      const int capitulo = ncm.left(2).toInt(&ok);
                      // When the first two characters are not a number, ok is false and the item
                      // is skipped, as rule 777 already reports it. The code 00123456 passes rule
                      // 777 but fails here, because its chapter is 0; 77011000 and 98011000 fail
                      // as well.
                      if (ok && (capitulo < 1 || capitulo > 97 || capitulo == 77))
                          s.falha(item.nItem, QStringLiteral("NCM"),
                                  QStringLiteral("NCM %1 é de um capítulo que não existe (%2): corrija o NCM do "
                                                 "produto.")
                                      .arg(ncm, ncm.left(2)));
                  }
              }});

    t.append({{"518", "Nota de saída com CFOP de entrada"}, [](const Doc &d, Saida &s) {
                  if (d.texto(u"ide/tpNF") != QLatin1String("1"))
                      return;
                  for (const ItemNFe &item : d.itens()) {
                      // Only the first digit tells the direction: 1, 2 and 3 are incoming, 5, 6
                      // and 7 outgoing. The whole CFOP goes into the message, and each offending
                      // item gets its own failure.
                      if (umDe(cfop(item).left(1), {"1", "2", "3"}))
                          s.falha(item.nItem, QStringLiteral("CFOP"),
                                  QStringLiteral("Nota de saída (tpNF 1) com CFOP de entrada %1: use um CFOP iniciado "
                                                 "por 5, 6 ou 7, ou emita uma nota de entrada.")
                                      .arg(cfop(item)));
                  }
              }});
    t.append({{"519", "Nota de entrada com CFOP de saída"}, [](const Doc &d, Saida &s) {
                  if (d.texto(u"ide/tpNF") != QLatin1String("0"))
                      return;
                  for (const ItemNFe &item : d.itens()) {
                      // Mirror of rule 518 with the two sets of digits exchanged. As tpNF has to
                      // be 1 there and 0 here, a note can fail only one of the two.
                      if (umDe(cfop(item).left(1), {"5", "6", "7"}))
                          s.falha(item.nItem, QStringLiteral("CFOP"),
                                  QStringLiteral("Nota de entrada (tpNF 0) com CFOP de saída %1: use um CFOP iniciado "
                                                 "por 1, 2 ou 3, ou emita uma nota de saída.")
                                      .arg(cfop(item)));
                  }
              }});

    // Makes the check for one destination from its two first digits, the incoming and the outgoing
    // one, and the idDest they demand.
    const auto cfopDestino = [](const char *primeiros1, const char *primeiros2, const char *idDest, const char *oQue) {
        // Must capture by copy, because the check runs after this lambda's parameters are gone.
        // The copies are pointers, so the arguments have to be string literals, which live as long
        // as the program.
        return [=](const Doc &d, Saida &s) {
            for (const ItemNFe &item : d.itens()) {
                const QString c = cfop(item).left(1);
                // Items with other first digits are ignored here. With idDest 1 and CFOP 6102,
                // only rule 732 fails, since 6 is not among the digits of 731 or 733.
                if ((c == QLatin1String(primeiros1) || c == QLatin1String(primeiros2)) &&
                    d.texto(u"ide/idDest") != QLatin1String(idDest))
                    s.falha(item.nItem, QStringLiteral("CFOP"),
                            QStringLiteral("CFOP %1 é de operação %2, mas o destino da operação é idDest %3: use "
                                           "idDest %4 ou um CFOP do destino informado.")
                                .arg(cfop(item), QLatin1String(oQue), d.texto(u"ide/idDest"), QLatin1String(idDest)));
            }
        };
    };
    // The three rows split the digits 1, 2, 3, 5, 6 and 7 among them with no overlap, so an item
    // can fail at most one. A note mixing destinations fails for the items that do not match its
    // single idDest.
    t.append({{"731", "CFOP 3xxx/7xxx exige idDest 3"}, cfopDestino("3", "7", "3", "com o exterior")});
    t.append({{"732", "CFOP 2xxx/6xxx exige idDest 2"}, cfopDestino("2", "6", "2", "interestadual")});
    t.append({{"733", "CFOP 1xxx/5xxx exige idDest 1"}, cfopDestino("1", "5", "1", "interna")});

    t.append({{"629", "vProd = qCom x vUnCom (R$ 0,01 de tolerância)"},
              [](const Doc &d, Saida &s) { conferirProduto(d, s, QStringLiteral("qCom"), QStringLiteral("vUnCom")); }});
    // The same vProd must also agree with the quantity and price in the taxable unit, which may
    // differ from the commercial ones. Ten boxes at 12.00 and 120 units at 1.00 both give 120.00.
    t.append({{"630", "vProd = qTrib x vUnTrib (R$ 0,01 de tolerância)"}, [](const Doc &d, Saida &s) {
                  conferirProduto(d, s, QStringLiteral("qTrib"), QStringLiteral("vUnTrib"));
              }});

    // noIcms reads the field from the item's ICMS group, while noItem, used further down, takes a
    // path from the item itself.
    t.append({{"531", "vBC total = soma das bases do ICMS dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vBC"), noIcms(QStringLiteral("vBC")),
                                    QStringLiteral("das bases de cálculo do ICMS dos itens"));
              }});
    t.append({{"532", "vICMS total = soma do ICMS dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vICMS"), noIcms(QStringLiteral("vICMS")),
                                    QStringLiteral("do ICMS dos itens"));
              }});
    // Calls conferirTotal directly to accept one sum only, over every item; the indTot 1
    // alternative that rules 531 and 532 allow does not apply.
    t.append({{"795", "vICMSDeson total = soma do ICMS desonerado dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotal(d, s, QStringLiteral("vICMSDeson"),
                                {[&] { return somaItens(d, noIcms(QStringLiteral("vICMSDeson"))); }},
                                QStringLiteral("do ICMS desonerado dos itens"));
              }});
    t.append({{"798", "vFCPUFDest total = soma dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalOpcional(d, s, QStringLiteral("vFCPUFDest"),
                                        noItem(QStringLiteral("imposto/ICMSUFDest/vFCPUFDest")),
                                        QStringLiteral("do FCP da UF de destino dos itens"));
              }});
    t.append({{"799", "vICMSUFDest total = soma dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalOpcional(d, s, QStringLiteral("vICMSUFDest"),
                                        noItem(QStringLiteral("imposto/ICMSUFDest/vICMSUFDest")),
                                        QStringLiteral("do ICMS da UF de destino dos itens"));
              }});
    // The share of the sender's state is stored in the item's ICMSUFDest group too, next to the
    // two values read by rules 798 and 799.
    t.append({{"800", "vICMSUFRemet total = soma dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalOpcional(d, s, QStringLiteral("vICMSUFRemet"),
                                        noItem(QStringLiteral("imposto/ICMSUFDest/vICMSUFRemet")),
                                        QStringLiteral("do ICMS da UF do remetente dos itens"));
              }});
    t.append({{"861", "vFCP total = soma do FCP dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vFCP"), noIcms(QStringLiteral("vFCP")),
                                    QStringLiteral("do FCP dos itens"));
              }});
    t.append({{"533", "vBCST total = soma das bases do ICMS ST dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vBCST"), noIcms(QStringLiteral("vBCST")),
                                    QStringLiteral("das bases do ICMS ST dos itens"));
              }});
    // The names differ on the two sides: the total is vST and the item field is vICMSST. Using one
    // name for both would read the wrong field on one side.
    t.append({{"534", "vST total = soma do ICMS ST dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vST"), noIcms(QStringLiteral("vICMSST")),
                                    QStringLiteral("do ICMS ST dos itens (vICMSST)"));
              }});
    t.append({{"862", "vFCPST total = soma do FCP ST dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vFCPST"), noIcms(QStringLiteral("vFCPST")),
                                    QStringLiteral("do FCP ST dos itens"));
              }});
    t.append({{"859", "vFCPSTRet total = soma do FCP ST retido dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalIcms(d, s, QStringLiteral("vFCPSTRet"), noIcms(QStringLiteral("vFCPSTRet")),
                                    QStringLiteral("do FCP ST retido anteriormente dos itens"));
              }});
    t.append(
        {{"564", "vProd total = soma dos vProd dos itens com indTot 1"}, [](const Doc &d, Saida &s) {
             const ValorItem vProd = noItem(QStringLiteral("prod/vProd"));
             // Here the sum over every item is not accepted: both alternatives require indTot 1.
             // The second also leaves out the items under ISSQN, whose value may be in vServ
             // instead. With goods of 100.00 and a service of 40.00, both with indTot 1, a vProd
             // of 140.00 or 100.00 passes.
             conferirTotal(
                 d, s, QStringLiteral("vProd"),
                 {[&] { return somaItens(d, vProd, indTot1); },
                  [&] { return somaItens(d, vProd, [](const ItemNFe &i) { return indTot1(i) && !temIssqn(i); }); }},
                 QStringLiteral("dos valores dos produtos que compõem o total (indTot 1)"));
         }});

    // Serves the fields that have the same name in ICMSTot and in the item's prod group, so one
    // name gives both paths.
    const auto somaProd = [](const char *campo, const char *oQue) {
        // Copies the two literal pointers, for the same reason as cfopDestino. The inner lambda
        // may use references, since conferirTotal calls it before the check returns.
        return [=](const Doc &d, Saida &s) {
            conferirTotal(d, s, QLatin1String(campo),
                          {[&] { return somaItens(d, noItem(QStringLiteral("prod/") + QLatin1String(campo))); }},
                          QStringLiteral("%1 dos itens").arg(QLatin1String(oQue)));
        };
    };
    t.append({{"535", "vFrete total = soma do frete dos itens"}, somaProd("vFrete", "do frete")});
    t.append({{"536", "vSeg total = soma do seguro dos itens"}, somaProd("vSeg", "do seguro")});
    t.append({{"537", "vDesc total = soma dos descontos dos itens"}, somaProd("vDesc", "dos descontos")});
    t.append({{"604", "vOutro total = soma das outras despesas dos itens"}, somaProd("vOutro", "das outras despesas")});

    t.append({{"601", "vII total = soma do imposto de importação dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotal(d, s, QStringLiteral("vII"),
                                {[&] { return somaItens(d, noItem(QStringLiteral("imposto/II/vII"))); }},
                                QStringLiteral("do imposto de importação dos itens"));
              }});
    t.append({{"538", "vIPI total = soma do IPI dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotal(d, s, QStringLiteral("vIPI"),
                                {[&] { return somaItens(d, noItem(QStringLiteral("imposto/IPI/IPITrib/vIPI"))); }},
                                QStringLiteral("do IPI dos itens"));
              }});
    // The returned IPI is read from impostoDevol, a group beside imposto in the item and not
    // inside it as in rule 538.
    t.append({{"863", "vIPIDevol total = soma do IPI devolvido dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotal(d, s, QStringLiteral("vIPIDevol"),
                                {[&] { return somaItens(d, noItem(QStringLiteral("impostoDevol/IPI/vIPIDevol"))); }},
                                QStringLiteral("do IPI devolvido dos itens"));
              }});
    t.append({{"602", "vPIS total = soma do PIS dos itens"}, [](const Doc &d, Saida &s) {
                  conferirPisCofins(d, s, QStringLiteral("PIS"), QStringLiteral("vPIS"),
                                    QStringLiteral("do PIS dos itens"));
              }});
    t.append({{"603", "vCOFINS total = soma da COFINS dos itens"}, [](const Doc &d, Saida &s) {
                  conferirPisCofins(d, s, QStringLiteral("COFINS"), QStringLiteral("vCOFINS"),
                                    QStringLiteral("da COFINS dos itens"));
              }});

    t.append({{"610", "vNF = produtos - descontos + impostos e despesas (R$ 0,50 de tolerância)"},
              [](const Doc &d, Saida &s) {
                  // A single item with a CFOP starting with 3 excuses the whole note, not just
                  // that item, because vNF is one figure for all of them.
                  for (const ItemNFe &item : d.itens()) {
                      if (cfop(item).startsWith(u'3'))
                          return; // imports add taxes the totals do not show
                  }
                  const Decimal vNF = d.valor(u"total/ICMSTot/vNF");
                  const QList<Decimal> aceitos = valoresNotaAceitos(d);
                  // It is enough to be near one of the values. With accepted values of 980.00 and
                  // 1030.00, a vNF of 980.30 passes and one of 1000.00 fails.
                  for (const Decimal &v : aceitos) {
                      if (!difere(vNF, v, Decimal(50, 2)))
                          return;
                  }
                  // Quotes the first accepted value, which is not always the one closest to vNF.
                  s.falha(
                      0, QStringLiteral("ICMSTot/vNF"),
                      QStringLiteral("O valor da nota (vNF %1) difere do que os totais compõem (%2: produtos - "
                                     "descontos - ICMS desonerado + ST + FCP ST + frete + seguro + outras despesas "
                                     "+ II + IPI + IPI devolvido + serviços) em mais de R$ 0,50: corrija o valor da "
                                     "nota ou os totais.")
                          .arg(reais(vNF), reais(aceitos.first())));
              }});
    t.append({{"685", "vTotTrib total = soma dos tributos aproximados dos itens"}, [](const Doc &d, Saida &s) {
                  conferirTotalOpcional(d, s, QStringLiteral("vTotTrib"), noItem(QStringLiteral("imposto/vTotTrib")),
                                        QStringLiteral("dos tributos aproximados dos itens"));
              }});

    t.append({{"868", "Operação interestadual com veículo ou reboque no transporte"}, [](const Doc &d, Saida &s) {
                  // Either group is enough, and a note with both still gets a single failure.
                  if (d.texto(u"ide/idDest") == QLatin1String("2") &&
                      (d.tem(u"transp/veicTransp") || d.tem(u"transp/reboque")))
                      s.falha(0, QStringLiteral("veicTransp"),
                              QStringLiteral("Operação interestadual (idDest 2) com os grupos de veículo ou reboque do "
                                             "transporte, que só valem em operação interna: retire a placa do veículo "
                                             "e do reboque."));
              }});
    t.append(
        {{"871", "Nota de ajuste ou devolução: forma de pagamento 90 (sem pagamento)"}, [](const Doc &d, Saida &s) {
             if (!umDe(d.texto(u"ide/finNFe"), {"3", "4"}))
                 return;
             // Each payment has to be form 90, but the first that is not ends the check, so the
             // note gets one failure however many are wrong. A note with no detPag passes.
             for (const NoNFe *p : d.inf().todos(u"pag/detPag")) {
                 if (p->texto(u"tPag") != QLatin1String("90")) {
                     s.falha(0, QStringLiteral("tPag"),
                             QStringLiteral("Nota de ajuste ou devolução (finNFe %1) com forma de pagamento %2: "
                                            "use a forma 90 (sem pagamento).")
                                 .arg(d.texto(u"ide/finNFe"), p->texto(u"tPag")));
                     return;
                 }
             }
         }});
    t.append({{"865", "Soma dos pagamentos menor que o valor da nota"}, [](const Doc &d, Saida &s) {
                  // These notes are expected to carry form 90, which rule 871 demands for finNFe 3
                  // and 4, so their payments need not cover vNF.
                  if (umDe(d.texto(u"ide/finNFe"), {"3", "4"}) || ehPagamentoSemValor(d))
                      return;
                  const Decimal pago = somaPagamentos(d);
                  const Decimal vNF = d.valor(u"total/ICMSTot/vNF");
                  // Equal amounts pass, and an excess is left to rules 866 and 869. The sum is
                  // before change: payments of 110.00 with change of 20.00 pass here for a note of
                  // 100.00, and rule 869 catches the 90.00 that remains.
                  if (pago < vNF)
                      s.falha(0, QStringLiteral("vPag"),
                              QStringLiteral("Os pagamentos somam %1, menos que o valor da nota (%2): informe "
                                             "pagamentos que cubram o valor da nota.")
                                  .arg(reais(pago), reais(vNF)));
              }});
    t.append({{"866", "Pagamentos acima do valor da nota sem troco"}, [](const Doc &d, Saida &s) {
                  const Decimal pago = somaPagamentos(d);
                  const Decimal vNF = d.valor(u"total/ICMSTot/vNF");
                  // Only the presence of vTroco is tested; whether its amount is right is for rule
                  // 869. There is no exception by finNFe or form of payment as in rule 865.
                  if (pago > vNF && !d.tem(u"pag/vTroco"))
                      s.falha(0, QStringLiteral("vTroco"),
                              QStringLiteral("Os pagamentos somam %1, mais que o valor da nota (%2), sem troco: "
                                             "informe o troco (vTroco) ou corrija os pagamentos.")
                                  .arg(reais(pago), reais(vNF)));
              }});
    t.append({{"869", "Pagamentos menos o troco = valor da nota"}, [](const Doc &d, Saida &s) {
                  // Without change there is nothing to subtract, and rules 865 and 866 already
                  // compare the plain sum with vNF from both sides.
                  if (!d.tem(u"pag/vTroco"))
                      return;
                  const Decimal troco = d.valor(u"pag/vTroco");
                  const Decimal pago = somaPagamentos(d);
                  const Decimal vNF = d.valor(u"total/ICMSTot/vNF");
                  // Exact, with no tolerance. For a note of 120.00 paid with 150.00, change of
                  // 30.00 passes; change of 20.00 leaves 130.00 and fails.
                  if (difere(pago - troco, vNF))
                      s.falha(0, QStringLiteral("vTroco"),
                              QStringLiteral("Pagamentos (%1) menos o troco (%2) dão %3, diferente do valor da nota "
                                             "(%4): corrija o troco ou os pagamentos.")
                                  .arg(reais(pago), reais(troco), reais(pago - troco), reais(vNF)));
              }});
    return t;
}
