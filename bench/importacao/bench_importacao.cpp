// Import of a 990-item NF-e (the most an NF-e takes), every product new:
// LerImportacaoNFe (open, check, convert) and AplicarImportacaoNFe (the
// parties, carrier and 990 products registered, the invoice with its items,
// payment and installment stored in one transaction) on a fresh embedded
// database per run. Then the public NF-e samples of $VO_SHARED_DIR/samples/nfe
// imported one after the other into one fresh database per run (the files
// the import refuses count with their refusal). Reports the medians and the
// peak memory of the process.
//
//   VO_SHARED_DIR=... build/bench/bin/bench_importacao [runs]

#include "importacao/ImportacaoNFe.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include "Medida.h"
#include "Memoria.h"

namespace {

constexpr int Itens = 990;

// Answers every question with its default button, silently.
class Respostas final : public Dialogs {
public:
    Button messageBox(const QString &, const QString &, Icon, Buttons, Button padrao) override { return padrao; }
    void showMessage(const QString &) override {}
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
};

QByteArray documento()
{
    QString dets;
    for (int n = 1; n <= Itens; ++n) {
        const QString ref = QStringLiteral("REF%1").arg(n);
        dets += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN>"
                               "<xProd>Produto de teste numero %1</xProd><NCM>96081000</NCM><CFOP>5102</CFOP>"
                               "<uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>12.3400000000</vUnCom><vProd>24.68</vProd>"
                               "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
                               "<vUnTrib>12.3400000000</vUnTrib><vDesc>0.68</vDesc><indTot>1</indTot></prod>"
                               "<imposto><vTotTrib>3.00</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
                               "<modBC>3</modBC><vBC>24.00</vBC><pICMS>18.00</pICMS><vICMS>4.32</vICMS></ICMS00>"
                               "</ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>24.00</vBC><pIPI>5.00</pIPI>"
                               "<vIPI>1.20</vIPI></IPITrib></IPI><PIS><PISAliq><CST>01</CST><vBC>24.00</vBC>"
                               "<pPIS>1.65</pPIS><vPIS>0.40</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
                               "<vBC>24.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.82</vCOFINS></COFINSAliq></COFINS>"
                               "</imposto></det>")
                    .arg(n)
                    .arg(ref);
    }
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<infNFe versao=\"4.00\" Id=\"NFe29260411222333000181550010000000151123456780\"><ide><cUF>29</cUF>"
                "<cNF>12345678</cNF><natOp>Venda</natOp><mod>55</mod><serie>1</serie><nNF>15</nNF>"
                "<dhEmi>2026-04-10T09:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>2927408</cMunFG>"
                "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
                "<indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1</verProc></ide>"
                "<emit><CNPJ>11222333000181</CNPJ><xNome>Fornecedor Exemplo Ltda</xNome><enderEmit>"
                "<xLgr>Rua A</xLgr><nro>100</nro><xBairro>Centro</xBairro><cMun>2927408</cMun><xMun>Salvador</xMun>"
                "<UF>BA</UF><CEP>40000000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>123456789</IE>"
                "<CRT>3</CRT></emit><dest><CNPJ>99888777000166</CNPJ><xNome>Cliente SA</xNome><enderDest>"
                "<xLgr>Av B</xLgr><nro>55</nro><xBairro>Boa Vista</xBairro><cMun>2611606</cMun><xMun>Recife</xMun>"
                "<UF>PE</UF><CEP>50000000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest>"
                "<indIEDest>1</indIEDest><IE>0321</IE></dest>")
            + dets
            + QStringLiteral(
                "<total><ICMSTot><vFrete>15.00</vFrete></ICMSTot></total><transp><modFrete>0</modFrete><transporta>"
                "<CNPJ>44555666000199</CNPJ><xNome>Transportes</xNome><UF>BA</UF></transporta><vol><qVol>3</qVol>"
                "<pesoL>10.500</pesoL><pesoB>11.000</pesoB></vol></transp><cobr><fat><nFat>1</nFat>"
                "<vOrig>100.00</vOrig><vLiq>100.00</vLiq></fat><dup><nDup>001</nDup><dVenc>2026-05-10</dVenc>"
                "<vDup>100.00</vDup></dup></cobr><pag><detPag><tPag>15</tPag><vPag>100.00</vPag></detPag></pag>"
                "<infAdic><infCpl>Bench</infCpl></infAdic></infNFe></NFe>"))
        .toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    Respostas respostas;
    installDialogs(&respostas);

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nfe990.xml"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(documento());
    }

    std::vector<double> leituras, gravacoes, totais;
    for (int r = 0; r < rodadas; ++r) {
        const QString banco = pasta.filePath(QStringLiteral("bench%1.gdb").arg(r));
        (void)criarBancoSeAusente(banco);
        IBDatabase db;
        db.setDatabaseName(banco);
        db.Open();
        QElapsedTimer t;
        t.start();
        ImportacaoNFe dados = LerImportacaoNFe(arquivo);
        const qint64 lido = t.nsecsElapsed();
        const ResultadoImportacao res =
            AplicarImportacaoNFe(db, std::move(dados), pasta.filePath(QStringLiteral("NFe")), 1);
        const qint64 fim = t.nsecsElapsed();
        if (res.itensImportados != Itens || res.produtosNovos != Itens)
            return 2;
        leituras.push_back(double(lido) / 1e6);
        gravacoes.push_back(double(fim - lido) / 1e6);
        totais.push_back(double(fim) / 1e6);
    }
    const auto picoItens = picoMemoriaKb();

    // The public samples, together.
    std::vector<double> amostras;
    int arquivos = 0, importados = 0;
    const QString dirAmostras = qEnvironmentVariable("VO_SHARED_DIR") + QStringLiteral("/samples/nfe");
    const QStringList nomes = QDir(dirAmostras).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (int r = 0; r < rodadas && !nomes.isEmpty(); ++r) {
        const QString banco = pasta.filePath(QStringLiteral("amostras%1.gdb").arg(r));
        (void)criarBancoSeAusente(banco);
        IBDatabase db;
        db.setDatabaseName(banco);
        db.Open();
        arquivos = importados = 0;
        QElapsedTimer t;
        t.start();
        for (const QString &nome : nomes) {
            ++arquivos;
            try {
                (void)AplicarImportacaoNFe(db, LerImportacaoNFe(QDir(dirAmostras).filePath(nome)),
                                           pasta.filePath(QStringLiteral("NFe")), 1);
                ++importados;
            } catch (const ErroImportacao &) {
                // refused as a whole: measured all the same
            }
        }
        amostras.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    installDialogs(nullptr);

    out << "itens: " << Itens << ", rodadas: " << rodadas << ", arquivo: " << QFile(arquivo).size() / 1024 << " KiB\n"
        << "leitura e conferência (mediana): " << mediana(leituras) << " ms\n"
        << "cadastros e nota gravados (mediana): " << mediana(gravacoes) << " ms\n"
        << "importação completa (mediana): " << mediana(totais) << " ms\n"
        << "pico de memória (990 itens): " << picoItens << " KiB\n";
    if (amostras.empty())
        out << "amostras: VO_SHARED_DIR/samples/nfe não encontrado; parte não medida\n";
    else
        out << "amostras: " << arquivos << " arquivos, " << importados << " importados, todos juntos (mediana): "
            << mediana(amostras) << " ms; pico de memória do processo: " << picoMemoriaKb() << " KiB\n";
    return 0;
}
