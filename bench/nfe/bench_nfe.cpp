// Builds a 990-item NF-e through the bindings (as the generation step fills an
// invoice: header, parties, every item with product and taxes, totals,
// transport, billing, payment, additional information) and saves it; then
// opens the file again and reads every value through the binding rows.
// Prints time per phase and peak memory. Run on demand:
//   build/bench/bin/bench_nfe [iterations] [items]
#include "nfe/NFe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Memoria.h"
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString dinheiro(int cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

void preencherItem(IXMLDet &det, int numero)
{
    det.Set_nItem(QString::number(numero));
    auto prod = det.Get_prod();
    prod->Set_cProd(QStringLiteral("P%1").arg(numero, 6, 10, QLatin1Char('0')));
    prod->Set_cEAN(QStringLiteral("SEM GTIN"));
    prod->Set_xProd(QStringLiteral("PRODUTO DE TESTE NUMERO %1").arg(numero));
    prod->Set_NCM(QStringLiteral("84713012"));
    prod->Set_CFOP(QStringLiteral("5102"));
    prod->Set_uCom(QStringLiteral("UN"));
    prod->Set_qCom(QStringLiteral("1.0000"));
    prod->Set_vUnCom(QStringLiteral("10.00"));
    prod->Set_vProd(QStringLiteral("10.00"));
    prod->Set_cEANTrib(QStringLiteral("SEM GTIN"));
    prod->Set_uTrib(QStringLiteral("UN"));
    prod->Set_qTrib(QStringLiteral("1.0000"));
    prod->Set_vUnTrib(QStringLiteral("10.00"));
    prod->Set_indTot(QStringLiteral("1"));

    auto imposto = det.Get_imposto();
    imposto->Set_vTotTrib(QStringLiteral("3.50"));
    auto icms = imposto->Get_ICMS()->Get_ICMS00();
    icms->Set_orig(QStringLiteral("0"));
    icms->Set_CST(QStringLiteral("00"));
    icms->Set_modBC(QStringLiteral("3"));
    icms->Set_vBC(QStringLiteral("10.00"));
    icms->Set_pICMS(QStringLiteral("18.00"));
    icms->Set_vICMS(QStringLiteral("1.80"));
    auto ipi = imposto->Get_IPI();
    ipi->Set_cEnq(QStringLiteral("999"));
    auto ipiTrib = ipi->Get_IPITrib();
    ipiTrib->Set_CST(QStringLiteral("50"));
    ipiTrib->Set_vBC(QStringLiteral("10.00"));
    ipiTrib->Set_pIPI(QStringLiteral("5.00"));
    ipiTrib->Set_vIPI(QStringLiteral("0.50"));
    auto pis = imposto->Get_PIS()->Get_PISAliq();
    pis->Set_CST(QStringLiteral("01"));
    pis->Set_vBC(QStringLiteral("10.00"));
    pis->Set_pPIS(QStringLiteral("1.65"));
    pis->Set_vPIS(QStringLiteral("0.17"));
    auto cofins = imposto->Get_COFINS()->Get_COFINSAliq();
    cofins->Set_CST(QStringLiteral("01"));
    cofins->Set_vBC(QStringLiteral("10.00"));
    cofins->Set_pCOFINS(QStringLiteral("7.60"));
    cofins->Set_vCOFINS(QStringLiteral("0.76"));
    det.Set_infAdProd(QStringLiteral("ITEM %1").arg(numero));
}

std::shared_ptr<IXMLTNFe> construir(int itens)
{
    auto nfe = CriarDocumentoNFe();
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    auto inf = nfe->Get_infNFe();
    inf->Set_versao(QStringLiteral("4.00"));
    inf->Set_Id(QStringLiteral("NFe35240511222333000181550010000001231123456780"));
    auto ide = inf->Get_ide();
    ide->Set_cUF(QStringLiteral("35"));
    ide->Set_cNF(QStringLiteral("12345678"));
    ide->Set_natOp(QStringLiteral("VENDA DE MERCADORIA"));
    ide->Set_mod(QStringLiteral("55"));
    ide->Set_serie(QStringLiteral("1"));
    ide->Set_nNF(QStringLiteral("123"));
    ide->Set_dhEmi(QStringLiteral("2024-05-10T10:00:00-03:00"));
    ide->Set_tpNF(QStringLiteral("1"));
    ide->Set_idDest(QStringLiteral("1"));
    ide->Set_cMunFG(QStringLiteral("3550308"));
    ide->Set_tpImp(QStringLiteral("1"));
    ide->Set_tpEmis(QStringLiteral("1"));
    ide->Set_cDV(QStringLiteral("0"));
    ide->Set_tpAmb(QStringLiteral("2"));
    ide->Set_finNFe(QStringLiteral("1"));
    ide->Set_indFinal(QStringLiteral("0"));
    ide->Set_indPres(QStringLiteral("1"));
    ide->Set_procEmi(QStringLiteral("0"));
    ide->Set_verProc(QStringLiteral("VO_DUv 1.0"));

    auto emitente = inf->Get_emit();
    emitente->Set_CNPJ(QStringLiteral("11222333000181"));
    emitente->Set_xNome(QStringLiteral("EMPRESA DE TESTE LTDA"));
    auto enderEmit = emitente->Get_enderEmit();
    enderEmit->Set_xLgr(QStringLiteral("RUA DAS FLORES"));
    enderEmit->Set_nro(QStringLiteral("100"));
    enderEmit->Set_xBairro(QStringLiteral("CENTRO"));
    enderEmit->Set_cMun(QStringLiteral("3550308"));
    enderEmit->Set_xMun(QStringLiteral("SAO PAULO"));
    enderEmit->Set_UF(QStringLiteral("SP"));
    enderEmit->Set_CEP(QStringLiteral("01001000"));
    emitente->Set_IE(QStringLiteral("123456789012"));
    emitente->Set_CRT(QStringLiteral("3"));

    auto dest = inf->Get_dest();
    dest->Set_CNPJ(QStringLiteral("11222333000181"));
    dest->Set_xNome(QStringLiteral("CLIENTE DE TESTE LTDA"));
    auto enderDest = dest->Get_enderDest();
    enderDest->Set_xLgr(QStringLiteral("AVENIDA CENTRAL"));
    enderDest->Set_nro(QStringLiteral("200"));
    enderDest->Set_xBairro(QStringLiteral("CENTRO"));
    enderDest->Set_cMun(QStringLiteral("3550308"));
    enderDest->Set_xMun(QStringLiteral("SAO PAULO"));
    enderDest->Set_UF(QStringLiteral("SP"));
    dest->Set_indIEDest(QStringLiteral("1"));
    dest->Set_IE(QStringLiteral("123456789012"));

    auto dets = inf->Get_det();
    for (int i = 1; i <= itens; ++i)
        preencherItem(*dets->Add(), i);

    auto tot = inf->Get_total()->Get_ICMSTot();
    for (auto set :
         {&IXMLICMSTot::Set_vBC, &IXMLICMSTot::Set_vICMS, &IXMLICMSTot::Set_vICMSDeson, &IXMLICMSTot::Set_vFCP,
          &IXMLICMSTot::Set_vBCST, &IXMLICMSTot::Set_vST, &IXMLICMSTot::Set_vFCPST, &IXMLICMSTot::Set_vFCPSTRet,
          &IXMLICMSTot::Set_vProd, &IXMLICMSTot::Set_vFrete, &IXMLICMSTot::Set_vSeg, &IXMLICMSTot::Set_vDesc,
          &IXMLICMSTot::Set_vII, &IXMLICMSTot::Set_vIPI, &IXMLICMSTot::Set_vIPIDevol, &IXMLICMSTot::Set_vPIS,
          &IXMLICMSTot::Set_vCOFINS, &IXMLICMSTot::Set_vOutro, &IXMLICMSTot::Set_vNF})
        ((*tot).*set)(dinheiro(itens * 1000));

    auto transp = inf->Get_transp();
    transp->Set_modFrete(QStringLiteral("0"));
    transp->Get_transporta()->Set_xNome(QStringLiteral("TRANSPORTADORA"));
    auto vol = transp->Get_vol()->Add();
    vol->Set_qVol(QString::number(itens));
    vol->Set_esp(QStringLiteral("CAIXA"));

    auto cobr = inf->Get_cobr();
    cobr->Get_fat()->Set_nFat(QStringLiteral("123"));
    for (int i = 1; i <= 3; ++i) {
        auto dup = cobr->Get_dup()->Add();
        dup->Set_nDup(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        dup->Set_dVenc(QStringLiteral("2024-0%1-10").arg(5 + i));
        dup->Set_vDup(dinheiro(itens * 1000 / 3));
    }
    auto pag = inf->Get_pag()->Get_detPag()->Add();
    pag->Set_tPag(QStringLiteral("15"));
    pag->Set_vPag(dinheiro(itens * 1000));
    inf->Get_infAdic()->Set_infCpl(QStringLiteral("DOCUMENTO DE TESTE"));
    return nfe;
}

// Reads every attribute and element of the document through the binding rows;
// returns how many values were read.
long lerTudo(IXMLNode &node)
{
    long read = 0;
    auto *bound = dynamic_cast<TXMLNode *>(&node);
    for (const XmlBindingRow &row : bound->BindingRows()) {
        const QString name = QLatin1String(row.name);
        switch (row.kind) {
        case XmlRowKind::Attribute:
            if (node.HasAttribute(name)) {
                read += !row.get(node).isNull();
            }
            break;
        case XmlRowKind::Text:
            if (node.FindChildNode(name))
                read += !row.get(node).isNull();
            break;
        case XmlRowKind::Child:
            if (node.FindChildNode(name))
                read += lerTudo(*row.child(node));
            break;
        case XmlRowKind::List: {
            auto list = row.list(node);
            for (int i = 0, n = list->Count(); i < n; ++i)
                read += lerTudo(*list->Nodes(i));
            break;
        }
        case XmlRowKind::TextList: {
            auto list = row.list(node);
            for (int i = 0, n = list->Count(); i < n; ++i)
                read += !list->Nodes(i)->Text().isNull();
            break;
        }
        }
    }
    return read;
}

struct Tempos {
    std::vector<double> construir, salvar, abrir, ler;
};

double mediana(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double milissegundos(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int itens = argc > 2 ? std::max(1, atoi(argv[2])) : 990;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nfe.xml"));

    const long rssStart = picoMemoriaKb();
    Tempos t;
    long values = 0;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            auto nfe = construir(itens);
            t.construir.push_back(milissegundos(timer));
            nfe->OwnerDocument()->SaveToFile(file);
            t.salvar.push_back(milissegundos(timer));
        }
        timer.restart();
        auto opened = AbrirDocumentoNFe(file);
        t.abrir.push_back(milissegundos(timer));
        values = lerTudo(*opened);
        t.ler.push_back(milissegundos(timer));
        if (opened->Get_infNFe()->Get_det()->Count() != itens) {
            std::fprintf(stderr, "the saved document does not hold %d items\n", itens);
            return 1;
        }
    }
    const long rssEnd = picoMemoriaKb();

    std::printf("document: %d items, %lld bytes, %ld values read back; %d iterations\n", itens,
                static_cast<long long>(QFileInfo(file).size()), values, iterations);
    std::printf("%-36s %10.2f ms (median)\n", "build through the bindings", mediana(t.construir));
    std::printf("%-36s %10.2f ms\n", "save (atomic write)", mediana(t.salvar));
    std::printf("%-36s %10.2f ms\n", "open (AbrirDocumentoNFe)", mediana(t.abrir));
    std::printf("%-36s %10.2f ms\n", "read every value through the rows", mediana(t.ler));
    std::printf("%-36s %10ld kB (+%ld kB over start)\n", "peak RSS", rssEnd, rssEnd - rssStart);
    return 0;
}
