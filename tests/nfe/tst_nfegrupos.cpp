// The element groups of the NF-e below its head: which class binds which
// element, the classes that serve two elements or share a tag, lists that
// belong to one owner, choices that are not guarded, single children of
// elements that may repeat in a file, and attributes of the groups.

#include "nfe/NFe.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <type_traits>

// Rows whose class has a name of its own or serves more than one element.
static_assert(std::is_same_v<decltype(std::declval<IXMLInfNFe &>().Get_retirada()), std::shared_ptr<IXMLTLocal>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLInfNFe &>().Get_entrega()), std::shared_ptr<IXMLTLocal>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLInfNFe &>().Get_det()), std::shared_ptr<IXMLDetList>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLEmit &>().Get_enderEmit()), std::shared_ptr<IXMLTEnderEmi>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLDest &>().Get_enderDest()), std::shared_ptr<IXMLTEndereco>>);
static_assert(!std::is_base_of_v<IXMLTEnderEmi, TXMLTEndereco> && !std::is_base_of_v<IXMLTEndereco, TXMLTEnderEmi>);
static_assert(std::is_same_v<decltype(std::declval<IXMLProd &>().Get_NVE()), std::shared_ptr<IXMLNVEList>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLNVEList &>().Get_Item(0)), QString>);
static_assert(std::is_same_v<decltype(std::declval<IXMLImposto &>().Get_IPI()), std::shared_ptr<IXMLTIpi>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLImpostoDevol &>().Get_IPI()), std::shared_ptr<IXMLIPI>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLTransp &>().Get_veicTransp()), std::shared_ptr<IXMLTVeiculo>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLTransp &>().Get_reboque()), std::shared_ptr<IXMLTVeiculoList>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLTVeiculoList &>().Add()), std::shared_ptr<IXMLTVeiculo>>);
static_assert(std::is_same_v<decltype(std::declval<IXMLTNFe &>().Get_infNFeSupl()), std::shared_ptr<IXMLInfNFeSupl>>);

namespace {

const QByteArray nfeOpen = R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)";

// The element's markup, without the namespace declaration of the root.
QString xmlDe(const std::shared_ptr<IXMLNode> &node)
{
    return QString::fromUtf8(node->XML()).remove(R"( xmlns="http://www.portalfiscal.inf.br/nfe")");
}

std::shared_ptr<IXMLTNFe> abrir(const QTemporaryDir &dir, const QByteArray &infNFe)
{
    const QString path = dir.filePath("nfe.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(nfeOpen + infNFe + "</NFe>") <= 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    return AbrirDocumentoNFe(path);
}

} // namespace

class TestNFeGrupos : public QObject {
    Q_OBJECT

private slots:
    void retiradaEEntregaSaoElementosSeparados();
    void primeiroDeElementosRepetidos_data();
    void primeiroDeElementosRepetidos();
    void listasVaziasNaoCriamElementos_data();
    void listasVaziasNaoCriamElementos();
    void listasPertencemAoSeuDono();
    void itensNaoSaoNumerados();
    void alternativasNaoSaoGuardadas_data();
    void alternativasNaoSaoGuardadas();
    void ipiDoImpostoEIpiDaDevolucao();
    void ordemDoPrimeiroToque();
    void atributosDosGrupos();
    void textoGuardadoComoRecebido();
};

void TestNFeGrupos::retiradaEEntregaSaoElementosSeparados()
{
    auto inf = CriarDocumentoNFe()->Get_infNFe();
    inf->Get_entrega()->Set_xLgr("RUA B");
    QVERIFY(!inf->FindChildNode("retirada"));
    inf->Get_retirada()->Set_xLgr("RUA A");
    QCOMPARE(xmlDe(inf), QString("<infNFe><entrega><xLgr>RUA B</xLgr></entrega>"
                                 "<retirada><xLgr>RUA A</xLgr></retirada></infNFe>"));
    QCOMPARE(inf->Get_retirada()->Get_xLgr(), QString("RUA A"));
    QCOMPARE(inf->Get_entrega()->Get_xLgr(), QString("RUA B"));
}

// Elements a file may repeat where the model has one child: the getter reaches
// the first, writes go to the first, the others are kept as they were.
void TestNFeGrupos::primeiroDeElementosRepetidos_data()
{
    QTest::addColumn<QByteArray>("infNFe");
    QTest::addColumn<QString>("element");
    QTest::addColumn<std::function<QString(IXMLInfNFe &, const QString *)>>("access");
    using Access = std::function<QString(IXMLInfNFe &, const QString *)>;
    QTest::newRow("autXML")
        << QByteArray("<infNFe><autXML><CPF>1</CPF></autXML><autXML><CPF>2</CPF></autXML><autXML><CPF>3</CPF></autXML>"
                      "</infNFe>")
        << "autXML" << Access([](IXMLInfNFe &inf, const QString *write) {
               if (write)
                   inf.Get_autXML()->Set_CPF(*write);
               return inf.Get_autXML()->Get_CPF();
           });
    QTest::newRow("obsCont")
        << QByteArray(
               R"(<infNFe><infAdic><obsCont xCampo="A"><xTexto>1</xTexto></obsCont>)"
               R"(<obsCont xCampo="B"><xTexto>2</xTexto></obsCont><obsCont xCampo="C"><xTexto>3</xTexto></obsCont>)"
               "</infAdic></infNFe>")
        << "obsCont" << Access([](IXMLInfNFe &inf, const QString *write) {
               if (write)
                   inf.Get_infAdic()->Get_obsCont()->Set_xTexto(*write);
               return inf.Get_infAdic()->Get_obsCont()->Get_xCampo() + inf.Get_infAdic()->Get_obsCont()->Get_xTexto();
           });
    QTest::newRow("obsFisco") << QByteArray(R"(<infNFe><infAdic><obsFisco xCampo="A"><xTexto>1</xTexto></obsFisco>)"
                                            R"(<obsFisco xCampo="B"><xTexto>2</xTexto></obsFisco></infAdic></infNFe>)")
                              << "obsFisco" << Access([](IXMLInfNFe &inf, const QString *write) {
                                     if (write)
                                         inf.Get_infAdic()->Get_obsFisco()->Set_xTexto(*write);
                                     return inf.Get_infAdic()->Get_obsFisco()->Get_xCampo() +
                                            inf.Get_infAdic()->Get_obsFisco()->Get_xTexto();
                                 });
    QTest::newRow("procRef")
        << QByteArray("<infNFe><infAdic><procRef><nProc>1</nProc></procRef><procRef><nProc>2</nProc></procRef>"
                      "</infAdic></infNFe>")
        << "procRef" << Access([](IXMLInfNFe &inf, const QString *write) {
               if (write)
                   inf.Get_infAdic()->Get_procRef()->Set_nProc(*write);
               return inf.Get_infAdic()->Get_procRef()->Get_nProc();
           });
    QTest::newRow("deduc")
        << QByteArray("<infNFe><cana><deduc><xDed>1</xDed></deduc><deduc><xDed>2</xDed></deduc></cana></infNFe>")
        << "deduc" << Access([](IXMLInfNFe &inf, const QString *write) {
               if (write)
                   inf.Get_cana()->Get_deduc()->Set_xDed(*write);
               return inf.Get_cana()->Get_deduc()->Get_xDed();
           });
}

void TestNFeGrupos::primeiroDeElementosRepetidos()
{
    QFETCH(QByteArray, infNFe);
    QFETCH(QString, element);
    QFETCH(std::function<QString(IXMLInfNFe &, const QString *)>, access);
    QTemporaryDir dir;
    auto nfe = abrir(dir, infNFe);
    const QString first = access(*nfe->Get_infNFe(), nullptr);
    QVERIFY(first.endsWith('1'));
    const QString changed = "9";
    QVERIFY(access(*nfe->Get_infNFe(), &changed).endsWith('9'));

    QString expected = QString::fromUtf8(infNFe);
    const int at = expected.indexOf('<' + element);
    const int one = expected.indexOf(">1<", at);
    expected.replace(one, 3, ">9<");
    QCOMPARE(xmlDe(nfe->Get_infNFe()), expected);
}

void TestNFeGrupos::listasVaziasNaoCriamElementos_data()
{
    QTest::addColumn<std::function<std::shared_ptr<IXMLNodeCollection>(IXMLInfNFe &)>>("list");
    QTest::addColumn<QString>("item");
    using List = std::function<std::shared_ptr<IXMLNodeCollection>(IXMLInfNFe &)>;
    // The first item, DI or volume, added on the first call only.
    auto prod = [](IXMLInfNFe &inf) {
        auto dets = inf.Get_det();
        return (dets->Count() ? dets->Get_Item(0) : dets->Add())->Get_prod();
    };
    QTest::newRow("det") << List([](IXMLInfNFe &inf) { return inf.Get_det(); }) << "det";
    QTest::newRow("NVE") << List([=](IXMLInfNFe &inf) { return prod(inf)->Get_NVE(); }) << "NVE";
    QTest::newRow("DI") << List([=](IXMLInfNFe &inf) { return prod(inf)->Get_DI(); }) << "DI";
    QTest::newRow("adi") << List([=](IXMLInfNFe &inf) {
        auto dis = prod(inf)->Get_DI();
        return (dis->Count() ? dis->Get_Item(0) : dis->Add())->Get_adi();
    }) << "adi";
    QTest::newRow("detExport") << List([=](IXMLInfNFe &inf) { return prod(inf)->Get_detExport(); }) << "detExport";
    QTest::newRow("rastro") << List([=](IXMLInfNFe &inf) { return prod(inf)->Get_rastro(); }) << "rastro";
    QTest::newRow("arma") << List([=](IXMLInfNFe &inf) { return prod(inf)->Get_arma(); }) << "arma";
    QTest::newRow("reboque") << List([](IXMLInfNFe &inf) { return inf.Get_transp()->Get_reboque(); }) << "reboque";
    QTest::newRow("vol") << List([](IXMLInfNFe &inf) { return inf.Get_transp()->Get_vol(); }) << "vol";
    QTest::newRow("lacres") << List([](IXMLInfNFe &inf) {
        auto vols = inf.Get_transp()->Get_vol();
        return (vols->Count() ? vols->Get_Item(0) : vols->Add())->Get_lacres();
    }) << "lacres";
    QTest::newRow("dup") << List([](IXMLInfNFe &inf) { return inf.Get_cobr()->Get_dup(); }) << "dup";
    QTest::newRow("detPag") << List([](IXMLInfNFe &inf) { return inf.Get_pag()->Get_detPag(); }) << "detPag";
    QTest::newRow("forDia") << List([](IXMLInfNFe &inf) { return inf.Get_cana()->Get_forDia(); }) << "forDia";
}

void TestNFeGrupos::listasVaziasNaoCriamElementos()
{
    QFETCH(std::function<std::shared_ptr<IXMLNodeCollection>(IXMLInfNFe &)>, list);
    QFETCH(QString, item);
    auto nfe = CriarDocumentoNFe();
    auto items = list(*nfe->Get_infNFe());
    QCOMPARE(items->Count(), 0);
    QVERIFY(!xmlDe(nfe).contains('<' + item + '>') && !xmlDe(nfe).contains('<' + item + "/>"));
    QCOMPARE(list(*nfe->Get_infNFe()).get(), items.get());
}

void TestNFeGrupos::listasPertencemAoSeuDono()
{
    auto inf = CriarDocumentoNFe()->Get_infNFe();
    auto prod = inf->Get_det()->Add()->Get_prod();
    // Each import declaration has its own additions.
    auto di1 = prod->Get_DI()->Add();
    auto di2 = prod->Get_DI()->Add();
    di2->Get_adi()->Add()->Set_nAdicao("1");
    di2->Get_adi()->Add()->Set_nAdicao("2");
    di1->Get_adi()->Add()->Set_nAdicao("3");
    QCOMPARE(di1->Get_adi()->Count(), 1);
    QCOMPARE(di2->Get_adi()->Count(), 2);
    QCOMPARE(prod->Get_DI()->Get_Item(1)->Get_adi()->Get_Item(1)->Get_nAdicao(), QString("2"));
    // Each volume has its own seals; trailers are items, the vehicle is not.
    auto transp = inf->Get_transp();
    transp->Get_veicTransp()->Set_placa("AAA0000");
    transp->Get_reboque()->Add()->Set_placa("BBB1111");
    transp->Get_reboque()->Add()->Set_placa("CCC2222");
    transp->Get_vol()->Add()->Set_qVol("1");
    transp->Get_vol()->Add()->Get_lacres()->Add()->Set_nLacre("L2");
    QCOMPARE(transp->Get_reboque()->Count(), 2);
    QCOMPARE(transp->Get_reboque()->Get_Item(1)->Get_placa(), QString("CCC2222"));
    QCOMPARE(transp->Get_vol()->Get_Item(0)->Get_lacres()->Count(), 0);
    QCOMPARE(transp->Get_vol()->Get_Item(1)->Get_lacres()->Get_Item(0)->Get_nLacre(), QString("L2"));
    QCOMPARE(xmlDe(transp),
             QString("<transp><veicTransp><placa>AAA0000</placa></veicTransp>"
                     "<reboque><placa>BBB1111</placa></reboque><reboque><placa>CCC2222</placa></reboque>"
                     "<vol><qVol>1</qVol></vol><vol><lacres><nLacre>L2</nLacre></lacres></vol></transp>"));
    // Card data of one payment only.
    auto pag = inf->Get_pag();
    pag->Get_detPag()->Add()->Set_tPag("01");
    pag->Get_detPag()->Add()->Get_card();
    QCOMPARE(xmlDe(pag), QString("<pag><detPag><tPag>01</tPag></detPag><detPag><card/></detPag></pag>"));
}

void TestNFeGrupos::itensNaoSaoNumerados()
{
    auto inf = CriarDocumentoNFe()->Get_infNFe();
    inf->Get_total()->Get_ICMSTot()->Set_vNF("1.00");
    auto det = inf->Get_det()->Add();
    QVERIFY(!det->HasAttribute("nItem"));
    det->Set_nItem("07");
    QCOMPARE(inf->Get_det()->Count(), 1);
    QCOMPARE(inf->Get_det()->Get_Item(0)->Get_nItem(), QString("07"));
    // Added after total, the item stays after it.
    QCOMPARE(xmlDe(inf),
             QString(R"(<infNFe><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total><det nItem="07"/></infNFe>)"));
    // NVE after CFOP; an empty NVE reads empty.
    auto prod = det->Get_prod();
    prod->Set_CFOP("5102");
    prod->Get_NVE()->Add("AA0001");
    prod->Get_NVE()->Add("");
    QCOMPARE(prod->Get_NVE()->Count(), 2);
    QCOMPARE(prod->Get_NVE()->Get_Item(0), QString("AA0001"));
    QCOMPARE(prod->Get_NVE()->Get_Item(1), QString());
    QCOMPARE(xmlDe(prod), QString("<prod><CFOP>5102</CFOP><NVE>AA0001</NVE><NVE></NVE></prod>"));
}

// Touching two alternatives of a choice leaves both, in the order touched.
void TestNFeGrupos::alternativasNaoSaoGuardadas_data()
{
    QTest::addColumn<std::function<std::shared_ptr<IXMLNode>(IXMLDet &)>>("touch");
    QTest::addColumn<QString>("expected");
    using Touch = std::function<std::shared_ptr<IXMLNode>(IXMLDet &)>;
    QTest::newRow("ICMS normal e simples") << Touch([](IXMLDet &det) {
        auto icms = det.Get_imposto()->Get_ICMS();
        icms->Get_ICMS00()->Set_CST("00");
        icms->Get_ICMSSN101()->Set_CSOSN("101");
        icms->Get_ICMS00()->Get_pICMS(); // reading adds it, empty
        return icms;
    }) << "<ICMS><ICMS00><CST>00</CST><pICMS/></ICMS00><ICMSSN101><CSOSN>101</CSOSN></ICMSSN101></ICMS>";
    QTest::newRow("IPI") << Touch([](IXMLDet &det) {
        auto ipi = det.Get_imposto()->Get_IPI();
        ipi->Get_IPINT()->Set_CST("53");
        ipi->Get_IPITrib()->Get_CST();
        return ipi;
    }) << "<IPI><IPINT><CST>53</CST></IPINT><IPITrib><CST/></IPITrib></IPI>";
    QTest::newRow("PIS") << Touch([](IXMLDet &det) {
        auto pis = det.Get_imposto()->Get_PIS();
        pis->Get_PISAliq()->Set_vPIS("1.00");
        pis->Get_PISAliq()->Set_CST("01"); // filled out of table order: written as touched
        pis->Get_PISOutr();
        return pis;
    }) << "<PIS><PISAliq><vPIS>1.00</vPIS><CST>01</CST></PISAliq><PISOutr/></PIS>";
    QTest::newRow("COFINS") << Touch([](IXMLDet &det) {
        auto cofins = det.Get_imposto()->Get_COFINS();
        cofins->Get_COFINSNT()->Set_CST("07");
        cofins->Get_COFINSQtde()->Set_CST("03");
        return cofins;
    }) << "<COFINS><COFINSNT><CST>07</CST></COFINSNT><COFINSQtde><CST>03</CST></COFINSQtde></COFINS>";
    QTest::newRow("produtos específicos")
        << Touch([](IXMLDet &det) {
               auto prod = det.Get_prod();
               prod->Get_veicProd()->Set_chassi("X");
               prod->Get_med()->Set_vPMC("1.00");
               prod->Get_arma()->Add()->Set_tpArma("0");
               prod->Get_comb()->Get_CIDE(); // before UFCons: comes first
               prod->Get_comb()->Set_UFCons("SP");
               prod->Set_nRECOPI("1");
               return prod;
           })
        << "<prod><veicProd><chassi>X</chassi></veicProd><med><vPMC>1.00</vPMC></med><arma><tpArma>0</tpArma></arma>"
           "<comb><CIDE/><UFCons>SP</UFCons></comb><nRECOPI>1</nRECOPI></prod>";
    QTest::newRow("imposto com ICMS e ISSQN")
        << Touch([](IXMLDet &det) {
               auto imposto = det.Get_imposto();
               imposto->Get_ISSQN()->Set_vBC("1.00");
               imposto->Get_ICMS();
               imposto->Get_PISST()->Set_vPIS("2.00");
               imposto->Get_COFINSST()->Set_vCOFINS("3.00");
               return imposto;
           })
        << "<imposto><ISSQN><vBC>1.00</vBC></ISSQN><ICMS/><PISST><vPIS>2.00</vPIS></PISST>"
           "<COFINSST><vCOFINS>3.00</vCOFINS></COFINSST></imposto>";
}

void TestNFeGrupos::alternativasNaoSaoGuardadas()
{
    QFETCH(std::function<std::shared_ptr<IXMLNode>(IXMLDet &)>, touch);
    QFETCH(QString, expected);
    auto det = CriarDocumentoNFe()->Get_infNFe()->Get_det()->Add();
    QCOMPARE(xmlDe(touch(*det)), expected);
}

// Two classes bind elements named IPI: imposto's (with its alternatives) and
// impostoDevol's (the returned amount), in new and in loaded documents.
void TestNFeGrupos::ipiDoImpostoEIpiDaDevolucao()
{
    QTemporaryDir dir;
    auto loaded = abrir(dir, "<infNFe><det nItem=\"1\"><imposto><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
                             "</imposto><impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>2.00</vIPIDevol></IPI>"
                             "</impostoDevol></det></infNFe>");
    for (const auto &nfe : {loaded, CriarDocumentoNFe()}) {
        auto det = nfe->Get_infNFe()->Get_det()->Count() ? nfe->Get_infNFe()->Get_det()->Get_Item(0)
                                                         : nfe->Get_infNFe()->Get_det()->Add();
        auto imposto = det->Get_imposto()->ChildNode("IPI");
        auto devolucao = det->Get_impostoDevol()->ChildNode("IPI");
        QVERIFY(std::dynamic_pointer_cast<IXMLTIpi>(imposto) && !std::dynamic_pointer_cast<IXMLIPI>(imposto));
        QVERIFY(std::dynamic_pointer_cast<IXMLIPI>(devolucao) && !std::dynamic_pointer_cast<IXMLTIpi>(devolucao));
    }
    auto det = loaded->Get_infNFe()->Get_det()->Get_Item(0);
    QCOMPARE(det->Get_imposto()->Get_IPI()->Get_IPINT()->Get_CST(), QString("53"));
    QCOMPARE(det->Get_impostoDevol()->Get_pDevol(), QString("50.00"));
    QCOMPARE(det->Get_impostoDevol()->Get_IPI()->Get_vIPIDevol(), QString("2.00"));
}

void TestNFeGrupos::ordemDoPrimeiroToque()
{
    auto nfe = CriarDocumentoNFe();
    auto inf = nfe->Get_infNFe();
    auto emitente = inf->Get_emit();
    emitente->Set_IE("123");
    emitente->Get_enderEmit()->Set_UF("SP");
    emitente->Set_CNPJ("1");
    emitente->Set_CPF("2"); // alternatives: both written, in the order set
    QCOMPARE(xmlDe(emitente),
             QString("<emit><IE>123</IE><enderEmit><UF>SP</UF></enderEmit><CNPJ>1</CNPJ><CPF>2</CPF></emit>"));

    // vTroco set before the payments is written before them.
    auto pag = inf->Get_pag();
    pag->Set_vTroco("0.00");
    pag->Get_detPag()->Add()->Set_vPag("1.00");
    QCOMPARE(xmlDe(pag), QString("<pag><vTroco>0.00</vTroco><detPag><vPag>1.00</vPag></detPag></pag>"));

    // Additions first, cExportador afterwards: cExportador is written after them.
    auto di = inf->Get_det()->Add()->Get_prod()->Get_DI()->Add();
    di->Set_nDI("1");
    di->Get_adi()->Add()->Set_nAdicao("1");
    di->Set_cExportador("X");
    QCOMPARE(xmlDe(di), QString("<DI><nDI>1</nDI><adi><nAdicao>1</nAdicao></adi><cExportador>X</cExportador></DI>"));

    // An absent exportInd is created inside its detExport.
    auto detExport = inf->Get_det()->Get_Item(0)->Get_prod()->Get_detExport()->Add();
    detExport->Get_exportInd()->Set_nRE("1");
    QCOMPARE(xmlDe(detExport), QString("<detExport><exportInd><nRE>1</nRE></exportInd></detExport>"));

    // infNFeSupl is a child of NFe, after infNFe here.
    QCOMPARE(nfe->Get_infNFeSupl()->Get_qrCode(), QString());
    QVERIFY(xmlDe(nfe).endsWith("</infNFe><infNFeSupl><qrCode/></infNFeSupl></NFe>"));
}

void TestNFeGrupos::atributosDosGrupos()
{
    auto inf = CriarDocumentoNFe()->Get_infNFe();
    auto obs = inf->Get_infAdic()->Get_obsCont();
    QCOMPARE(obs->Get_xCampo(), QString()); // reading adds the attribute, empty
    obs->Set_xTexto("T");
    inf->Get_infAdic()->Get_obsFisco()->Set_xCampo("F");
    auto cana = inf->Get_cana();
    auto dia1 = cana->Get_forDia()->Add();
    dia1->Set_dia("1");
    dia1->Set_qtde("10.0000");
    auto dia2 = cana->Get_forDia()->Add();
    dia2->Set_qtde("20.0000");
    QCOMPARE(dia2->Get_dia(), QString());
    dia1->Set_dia("01");
    QCOMPARE(cana->Get_forDia()->Count(), 2);
    QCOMPARE(xmlDe(inf),
             QString(R"(<infNFe><infAdic><obsCont xCampo=""><xTexto>T</xTexto></obsCont>)"
                     R"(<obsFisco xCampo="F"/></infAdic><cana><forDia dia="01"><qtde>10.0000</qtde></forDia>)"
                     R"(<forDia dia=""><qtde>20.0000</qtde></forDia></cana></infNFe>)"));
}

void TestNFeGrupos::textoGuardadoComoRecebido()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nfe.xml");
    const QString complementar = QString::fromUtf8("Informação à Receita\nlinha 2 & <fim>");
    {
        auto nfe = CriarDocumentoNFe();
        nfe->OwnerDocument()->SetEncoding("UTF-8");
        auto inf = nfe->Get_infNFe();
        inf->Get_infAdic()->Set_infCpl(complementar);
        inf->Get_total()->Get_ICMSTot()->Set_vNF("1.234,56");
        inf->Get_total()->Get_ISSQNtot()->Set_vBC("-1");
        inf->Get_det()->Add()->Get_imposto()->Get_PIS()->Get_PISAliq()->Set_pPIS("");
        nfe->OwnerDocument()->SaveToFile(path);
    }
    auto inf = AbrirDocumentoNFe(path)->Get_infNFe();
    QCOMPARE(inf->Get_infAdic()->Get_infCpl(), complementar);
    QCOMPARE(inf->Get_total()->Get_ICMSTot()->Get_vNF(), QString("1.234,56"));
    QCOMPARE(inf->Get_total()->Get_ISSQNtot()->Get_vBC(), QString("-1"));
    QCOMPARE(inf->Get_total()->Get_ICMSTot()->Get_vBC(), QString());
    QCOMPARE(inf->Get_det()->Get_Item(0)->Get_imposto()->Get_PIS()->Get_PISAliq()->Get_pPIS(), QString());
}

QTEST_GUILESS_MAIN(TestNFeGrupos)
#include "tst_nfegrupos.moc"
