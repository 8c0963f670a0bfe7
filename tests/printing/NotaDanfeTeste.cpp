/*
 * Builds an NF-e with fixed test data, shaped by the options, and saves it as XML, signed on
 * request. chaveTeste() computes the access key first, and the identification fields repeat its
 * parts. criarNotaTeste() then fills the document in layers: ordinary values, the long texts of
 * `hostil`, and last the widest values of `maximos`, so a later layer overwrites an earlier one.
 * textoLongo() supplies texts of an exact length to both of these layers. The file is saved before
 * signing, because the signing step is given its path.
 */
#include "NotaDanfeTeste.h"

#include "nfe/NFe.h"
#include "support/certs/TestCerts.h"

#include <QDir>

// `numero` is padded to nine digits, which makes the base 43 digits and the key 44; a number of
// ten digits would make the key too long.
QString chaveTeste(int numero)
{
    // state, YYMM, CNPJ, model 55, series 001, number, emission 1, code 00000042
    const QString base = QStringLiteral("35") + "2604" + "12345678000195" + "55" + "001" +
                         QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + "1" + "00000042";
    // Modulo 11 check digit: weights 2 to 9 run from the rightmost digit and start again at 2. For
    // number 1 the sum is 495, which leaves 0, so the digit is 0. Number 2 adds 3 to the sum, 498
    // leaves 3, and the digit is 8.
    int soma = 0, peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += base.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

namespace {

// `base` repeated and cut to exactly `tamanho` characters.
QString textoLongo(const QString &base, int tamanho)
{
    // `base` must not be empty, or the loop would not end, and `tamanho` must be at least 1.
    // Length is counted in UTF-16 units, so an emoji takes two.
    QString s;
    while (s.size() < tamanho)
        s += base;
    s.truncate(tamanho);
    // The cut may fall inside a surrogate pair; the half left over would be invalid text in the
    // XML.
    if (s.at(s.size() - 1).isHighSurrogate())
        s[s.size() - 1] = u'X';
    // Blanks at the ends are replaced by Z at the end, so trimming by a reader does not shorten
    // the text. "1-3 " cut to 60 ends in a blank and becomes 59 characters plus one Z.
    return s.trimmed().size() == s.size() ? s : s.trimmed() + QString(tamanho - s.trimmed().size(), u'Z');
}

} // namespace

NotaTeste criarNotaTeste(const QString &pasta, const QString &nome, const OpcoesNota &op, bool assinar, QString *erro)
{
    NotaTeste r;
    // The key encodes state, month, CNPJ, model, series, number, emission type and code. The
    // literals set below for these fields repeat the ones in chaveTeste(), so a change in one
    // place needs the same change in the other.
    r.chave = chaveTeste(op.numero);
    r.arquivo = QDir(pasta).filePath(nome);
    auto nfe = CriarDocumentoNFe();
    auto inf = nfe->Get_infNFe();
    inf->Set_versao("4.00");
    inf->Set_Id("NFe" + r.chave);
    auto ide = inf->Get_ide();
    ide->Set_cUF("35");
    ide->Set_cNF("00000042");
    ide->Set_natOp("VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS");
    ide->Set_mod("55");
    ide->Set_serie("1");
    ide->Set_nNF(QString::number(op.numero));
    ide->Set_dhEmi("2026-04-10T10:00:00-03:00");
    ide->Set_dhSaiEnt("2026-04-11T08:30:15-03:00");
    ide->Set_tpNF("1");
    ide->Set_tpEmis("1");
    // The check digit is taken from the key, not computed again.
    ide->Set_cDV(r.chave.right(1));
    ide->Set_tpAmb("2");
    auto emitente = inf->Get_emit();
    emitente->Set_CNPJ("12345678000195");
    emitente->Set_xNome("EMPRESA EMITENTE DE TESTE LTDA");
    auto ender = emitente->Get_enderEmit();
    ender->Set_xLgr("RUA DA CONCEIÇÃO");
    ender->Set_nro("100");
    ender->Set_xCpl("SALA 2");
    ender->Set_xBairro("CENTRO");
    ender->Set_xMun("SÃO PAULO");
    ender->Set_UF("SP");
    ender->Set_CEP("01001000");
    ender->Set_fone("1133334444");
    emitente->Set_IE("111111111111");
    // Goes together with the ICMS groups chosen for the items below, which depend on the same
    // option.
    emitente->Set_CRT(op.simplesNacional ? "1" : "3");
    auto dest = inf->Get_dest();
    // The recipient is identified by one of the two numbers, not both.
    if (op.destinatarioCpf)
        dest->Set_CPF("12345678909");
    else
        dest->Set_CNPJ("11222333000181");
    dest->Set_xNome("CLIENTE DESTINATÁRIO DE TESTE");
    auto enderDest = dest->Get_enderDest();
    enderDest->Set_xLgr("AVENIDA BRASIL");
    enderDest->Set_xBairro("JARDIM AMÉRICA");
    enderDest->Set_xMun("CAMPINAS");
    enderDest->Set_UF("SP");
    enderDest->Set_CEP("13010000");
    enderDest->Set_fone(op.foneDestinatario);
    dest->Set_IE("222222222222");
    // One place has a CNPJ and the other a CPF, so both kinds of identification occur in one
    // document.
    if (op.locais) {
        auto ret = inf->Get_retirada();
        ret->Set_CNPJ("99888777000166");
        ret->Set_xLgr("RUA DA RETIRADA");
        ret->Set_nro("10");
        ret->Set_xBairro("BAIRRO R");
        ret->Set_xMun("SANTOS");
        ret->Set_UF("SP");
        auto ent = inf->Get_entrega();
        ent->Set_CPF("98765432100");
        ent->Set_xLgr("RUA DA ENTREGA");
        ent->Set_nro("20");
        ent->Set_xBairro("BAIRRO E");
        ent->Set_xMun("SOROCABA");
        ent->Set_UF("SP");
    }
    auto dets = inf->Get_det();
    for (int i = 1; i <= op.itens; ++i) {
        auto det = dets->Add();
        det->Set_nItem(QString::number(i));
        auto prod = det->Get_prod();
        // The item number comes first in the long code, so codes stay distinct after the cut:
        // "C1-C1-..." and "C2-C2-...".
        const QString codigo = op.hostil ? textoLongo(QStringLiteral("C%1-").arg(i), 60)
                                         : QStringLiteral("COD%1").arg(i, 5, 10, QLatin1Char('0'));
        r.codigos.append(codigo);
        prod->Set_cProd(codigo);
        if (op.hostil) {
            // Some descriptions carry characters no printing font has.
            const QString extra = i % 7 == 0 ? QStringLiteral(" \U0001F600 漢字 ") : QString();
            // The item number and the extra characters are part of the repeated text, so they
            // recur along the 120 characters. Items 7, 14 and so on get the extras.
            prod->Set_xProd(
                textoLongo(QStringLiteral("PRÓTESE %1 PARA QUADRIL COM GENTAMICINA%2 ").arg(i).arg(extra), 120));
            det->Set_infAdProd(textoLongo(QStringLiteral("LOTE %1 VALIDADE 12/2030 ").arg(i), 80));
        } else {
            // `descricaoLonga` takes effect only without `hostil`, whose branch sets its own
            // descriptions.
            prod->Set_xProd(i == 1 && !op.descricaoLonga.isEmpty()
                                ? op.descricaoLonga
                                : QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(i));
        }
        prod->Set_NCM("09012100");
        prod->Set_CFOP("5102");
        prod->Set_uCom("UN");
        prod->Set_qCom("2.5000");
        prod->Set_vUnCom(i == 1 ? op.valorUnitario : QStringLiteral("10.1234"));
        // Runs after the `hostil` branch, so a given `infAdProd` replaces the long text of item 1.
        if (i == 1 && !op.infAdProd.isEmpty())
            det->Set_infAdProd(op.infAdProd);
        // 2.5 times 10.1234, rounded. It stays the same when `valorUnitario` gives item 1 another
        // price.
        prod->Set_vProd("25.31");
        auto icms = det->Get_imposto()->Get_ICMS();
        if (op.simplesNacional) {
            // Odd items carry no amounts and even ones carry base, rate and tax, so two items are
            // needed to get both layouts.
            if (i % 2) {
                auto sn = icms->Get_ICMSSN102();
                sn->Set_orig("0");
                sn->Set_CSOSN("102");
            } else {
                auto sn = icms->Get_ICMSSN900();
                sn->Set_orig("0");
                sn->Set_CSOSN("900");
                sn->Set_vBC("25.31");
                sn->Set_pICMS("18.00");
                sn->Set_vICMS("4.56");
            }
        } else if (i % 3 == 0) {
            // Items 3, 6, 9 and so on are without ICMS amounts and without IPI; a note of one or
            // two items has none of these.
            auto g = icms->Get_ICMS40();
            g->Set_orig("0");
            g->Set_CST("40");
        } else {
            auto g = icms->Get_ICMS00();
            g->Set_orig("0");
            g->Set_CST("00");
            g->Set_modBC("3");
            g->Set_vBC("25.31");
            g->Set_pICMS("18.00");
            // 18% of 25.31, rounded; the IPI below is 5% of the same base, 1.27.
            g->Set_vICMS("4.56");
            auto ipi = det->Get_imposto()->Get_IPI();
            ipi->Set_cEnq("999");
            auto trib = ipi->Get_IPITrib();
            trib->Set_CST("50");
            trib->Set_vBC("25.31");
            trib->Set_pIPI("5.00");
            trib->Set_vIPI("1.27");
        }
    }
    // Fixed totals, not summed from the items, so they do not follow `itens`. They agree among
    // themselves: 1234.50 + 10.00 freight + 12.70 IPI = 1257.20, and 18% of 1234.50 is 222.21.
    auto tot = inf->Get_total()->Get_ICMSTot();
    tot->Set_vBC("1234.5");
    tot->Set_vICMS("222.21");
    tot->Set_vBCST("0.00");
    tot->Set_vST("0.00");
    tot->Set_vProd("1234.50");
    tot->Set_vFrete("10.00");
    tot->Set_vSeg("0.00");
    tot->Set_vDesc("0.00");
    tot->Set_vIPI("12.70");
    tot->Set_vOutro("0.00");
    tot->Set_vNF("1257.20");
    auto transp = inf->Get_transp();
    transp->Set_modFrete(op.transporte ? "0" : "9");
    if (op.transporte) {
        auto t = transp->Get_transporta();
        t->Set_CNPJ("33444555000172");
        t->Set_xNome("TRANSPORTADORA DE TESTE");
        t->Set_IE("333333333333");
        t->Set_xEnder(op.hostil ? textoLongo(QStringLiteral("RODOVIA DOS TESTES KM 1 "), 60)
                                : QStringLiteral("RODOVIA DOS TESTES KM 1"));
        t->Set_xMun("JUNDIAÍ");
        t->Set_UF("SP");
        auto v = transp->Get_veicTransp();
        v->Set_placa("ABC1D23");
        v->Set_UF("SP");
        v->Set_RNTC("12345678");
        // Two trailers with different plates and states, so that a mix-up between them can be
        // noticed.
        auto r1 = transp->Get_reboque()->Add();
        r1->Set_placa("REB0A01");
        r1->Set_UF("PR");
        auto r2 = transp->Get_reboque()->Add();
        r2->Set_placa("REB0B02");
        r2->Set_UF("SC");
        auto vol = transp->Get_vol()->Add();
        vol->Set_qVol("3");
        vol->Set_esp(op.hostil ? textoLongo(QStringLiteral("CAIXA DE PAPELÃO "), 60) : QStringLiteral("CAIXA"));
        vol->Set_marca(op.hostil ? textoLongo(QStringLiteral("MARCA LONGA "), 60) : QStringLiteral("MARCA T"));
        vol->Set_nVol(op.hostil ? textoLongo(QStringLiteral("1-3 "), 60) : QStringLiteral("1-3"));
        vol->Set_pesoL("120.5");
        if (!op.semPesoB)
            vol->Set_pesoB("125.75");
    }
    if (op.cobranca) {
        auto cobr = inf->Get_cobr();
        auto fat = cobr->Get_fat();
        fat->Set_nFat("FAT-77");
        if (!op.semVOrig)
            fat->Set_vOrig("1257.20");
        fat->Set_vDesc("0.00");
        fat->Set_vLiq("1257.20");
        // The 120 duplicates of `hostil` appear only when `cobranca` is set as well.
        for (int i = 1; i <= (op.hostil ? 120 : 3); ++i) {
            auto dup = cobr->Get_dup()->Add();
            dup->Set_nDup(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
            // Months 05, 06 and 07 in turn: i = 3 gives 4 + 2 + 1 = 07, and i = 4 starts again at
            // 05.
            dup->Set_dVenc(QStringLiteral("2026-%1-10").arg(4 + (i - 1) % 3 + 1, 2, 10, QLatin1Char('0')));
            // The first three add up to the invoice: 419.07 + 419.07 + 419.06 = 1257.20. With 120
            // duplicates the sum no longer matches.
            dup->Set_vDup(i < 3 ? "419.07" : "419.06");
        }
    }
    auto pag = inf->Get_pag()->Get_detPag()->Add();
    pag->Set_tPag("01");
    pag->Set_vPag("1257.20");
    auto adic = inf->Get_infAdic();
    adic->Set_infAdFisco(op.hostil ? textoLongo(QStringLiteral("USO DO FISCO "), 2000)
                                   : QStringLiteral("USO DO FISCO"));
    adic->Set_infCpl(op.hostil ? textoLongo(QStringLiteral("INFORMAÇÃO COMPLEMENTAR DE TESTE ✓ 💡 "), 5000)
                               : QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE TESTE"));
    // Replaces ordinary values set above, so this block has to stay after them.
    if (op.hostil) {
        ide->Set_natOp(textoLongo(QStringLiteral("NATUREZA LONGA "), 60));
        enderDest->Set_xBairro(textoLongo(QStringLiteral("DISTRITO "), 60));
        enderDest->Set_xMun(textoLongo(QStringLiteral("MUNICÍPIO "), 60));
        enderDest->Set_xLgr(textoLongo(QStringLiteral("AVENIDA DOS BANDEIRANTES "), 60));
        enderDest->Set_nro(textoLongo(QStringLiteral("1234 FUNDOS "), 60));
        enderDest->Set_xCpl(textoLongo(QStringLiteral("BLOCO B APTO 12 "), 60));

        emitente->Set_IM(QStringLiteral("12345678"));
    }
    // Comes after every other option and overwrites what they set. It does not depend on
    // `transporte` or `cobranca`: carrier, vehicle, volume and billing are filled here even when
    // those are off.
    if (op.maximos) {
        const auto w = [](int n) { return QString(n, u'W'); };
        const QString nove = QStringLiteral("9999999999999.99");
        ide->Set_natOp(w(60));
        emitente->Set_xNome(w(60));
        emitente->Set_xFant(w(60));
        ender->Set_xLgr(w(60));
        ender->Set_nro(w(60));
        ender->Set_xCpl(w(60));
        ender->Set_xBairro(w(60));
        ender->Set_xMun(w(60));
        ender->Set_fone(QString(14, u'9'));
        emitente->Set_IE(QString(14, u'9'));
        emitente->Set_IEST(QString(14, u'9'));
        emitente->Set_IM(w(15));
        dest->Set_xNome(w(60));
        dest->Set_IE(QString(14, u'9'));
        enderDest->Set_xLgr(w(60));
        enderDest->Set_nro(w(60));
        enderDest->Set_xCpl(w(60));
        enderDest->Set_xBairro(w(60));
        enderDest->Set_xMun(w(60));
        enderDest->Set_fone(QString(14, u'9'));
        // Goes through the setters as member function pointers to give all these totals the same
        // widest amount; they no longer add up, as only their width counts here.
        for (auto definir :
             {&IXMLICMSTot::Set_vBC, &IXMLICMSTot::Set_vICMS, &IXMLICMSTot::Set_vBCST, &IXMLICMSTot::Set_vST,
              &IXMLICMSTot::Set_vProd, &IXMLICMSTot::Set_vFrete, &IXMLICMSTot::Set_vSeg, &IXMLICMSTot::Set_vDesc,
              &IXMLICMSTot::Set_vIPI, &IXMLICMSTot::Set_vOutro, &IXMLICMSTot::Set_vNF})
            ((*tot).*definir)(nove);
        for (int i = 0; i < dets->Count(); ++i) {
            auto prod = dets->Get_Item(i)->Get_prod();
            prod->Set_cProd(w(60));
            prod->Set_xProd(w(120));
            prod->Set_uCom(w(6));
            prod->Set_qCom(QStringLiteral("99999999999.9999"));
            // The widest unit price the amounts hold (18 digits).
            prod->Set_vUnCom(QStringLiteral("99999999.9999999999"));
            prod->Set_vProd(nove);
        }
        auto t = transp->Get_transporta();
        t->Set_xNome(w(60));
        t->Set_xEnder(w(60));
        t->Set_xMun(w(60));
        t->Set_IE(QString(14, u'9'));
        t->Set_UF("SP");
        transp->Get_veicTransp()->Set_placa(w(7));
        transp->Get_veicTransp()->Set_RNTC(w(20));
        transp->Get_veicTransp()->Set_UF("SP");
        // Reuses the volume that `transporte` added, so that the document still has one volume and
        // not two.
        auto vol = transp->Get_vol()->Count() ? transp->Get_vol()->Get_Item(0) : transp->Get_vol()->Add();
        vol->Set_qVol(QString(15, u'9'));
        vol->Set_esp(w(60));
        vol->Set_marca(w(60));
        vol->Set_nVol(w(60));
        vol->Set_pesoL(QStringLiteral("999999999999.999"));
        vol->Set_pesoB(QStringLiteral("999999999999.999"));
        auto cobr = inf->Get_cobr();
        auto fat = cobr->Get_fat();
        fat->Set_nFat(w(60));
        fat->Set_vOrig(nove);
        fat->Set_vDesc(nove);
        fat->Set_vLiq(nove);
        // Tops up to twelve: three duplicates from `cobranca` get nine more, none get twelve, and
        // the 120 of `hostil` stay as they are.
        while (cobr->Get_dup()->Count() < 12)
            cobr->Get_dup()->Add();
        for (int i = 0; i < cobr->Get_dup()->Count(); ++i) {
            auto dup = cobr->Get_dup()->Get_Item(i);
            // The last letter tells the numbers apart, A to L for twelve duplicates, while the
            // length stays at 60.
            dup->Set_nDup(w(59) + QChar(u'A' + int(i)));
            dup->Set_dVenc(QStringLiteral("2026-12-31"));
            dup->Set_vDup(nove);
        }
        // Words of sixty capitals, as long as the fields hold.
        adic->Set_infCpl(textoLongo(w(60) + u' ', 5000));
        adic->Set_infAdFisco(textoLongo(w(60) + u' ', 2000));
    }
    nfe->OwnerDocument()->SaveToFile(r.arquivo);

    // Signing works on the saved file, so later changes to `nfe` would not reach it. The return
    // value is dropped because the caller looks at `erro`.
    if (assinar)
        (void)signWithFirstCertificate(r.arquivo, erro);
    return r;
}
