// Speed of the NF-e import, in three parts:
//
// 1. A 990-item NF-e (the most an NF-e takes), every product new:
//    LerImportacaoNFe (open, check, convert) and AplicarImportacaoNFe (the
//    parties, carrier and 990 products registered, the invoice with its
//    items, payment and installment stored in one transaction) on a fresh
//    embedded database per run. Medians and the peak memory of the process.
// 2. The public NF-e samples of <shared>/samples/nfe imported one after the
//    other into one fresh database per run (the files the import refuses
//    count with their refusal). <shared> is $VO_SHARED_DIR, else the shared
//    folder beside the source tree; the part is skipped, saying so, when the
//    samples are not there.
// 3. A 41-item NF-e into a database holding 100,000 customers and 100,000
//    products, against the same import into an empty database: finding the
//    parties and products must not read the registers, so the large database
//    may cost at most twice the time. The large database is built once (one
//    EXECUTE BLOCK per register), and the time that took is reported. Every
//    run imports a file of its own (a new recipient, new products), so each
//    run does the same work on both databases.
//
//   build/bench/bin/bench_importacao [runs] [parts]
//
// `parts` picks the parts to run ("13": the first and the third); all three
// when it is not given.

#include "importacao/ImportacaoNFe.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBScript.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#include <unistd.h>

#include "Medida.h"
#include "Memoria.h"

namespace {

constexpr int Itens = 990;
constexpr int ItensPequena = 41;
constexpr int Registros = 100000;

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

// An NF-e of `itens` items whose product codes start with `prefixo`, to the
// recipient of CNPJ `cnpjDestinatario`.
QByteArray documento(int itens, const QString &prefixo, const QString &cnpjDestinatario)
{
    QString dets;
    for (int n = 1; n <= itens; ++n) {
        const QString ref = QStringLiteral("%1%2").arg(prefixo).arg(n);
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
                "<CRT>3</CRT></emit><dest><CNPJ>") +
            cnpjDestinatario +
            QStringLiteral(
                "</CNPJ><xNome>Cliente SA</xNome><enderDest>"
                "<xLgr>Av B</xLgr><nro>55</nro><xBairro>Boa Vista</xBairro><cMun>2611606</cMun><xMun>Recife</xMun>"
                "<UF>PE</UF><CEP>50000000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest>"
                "<indIEDest>1</indIEDest><IE>0321</IE></dest>") +
            dets +
            QStringLiteral(
                "<total><ICMSTot><vFrete>15.00</vFrete></ICMSTot></total><transp><modFrete>0</modFrete><transporta>"
                "<CNPJ>44555666000199</CNPJ><xNome>Transportes</xNome><UF>BA</UF></transporta><vol><qVol>3</qVol>"
                "<pesoL>10.500</pesoL><pesoB>11.000</pesoB></vol></transp><cobr><fat><nFat>1</nFat>"
                "<vOrig>100.00</vOrig><vLiq>100.00</vLiq></fat><dup><nDup>001</nDup><dVenc>2026-05-10</dVenc>"
                "<vDup>100.00</vDup></dup></cobr><pag><detPag><tPag>15</tPag><vPag>100.00</vPag></detPag></pag>"
                "<infAdic><infCpl>Bench</infCpl></infAdic></infNFe></NFe>"))
        .toUtf8();
}

QString gravarArquivo(const QTemporaryDir &pasta, const QString &nome, const QByteArray &conteudo)
{
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
    return caminho;
}

// A new database, on disk as a database in use for a while is: its creation
// writes without waiting for the disk, and the first commit would otherwise
// pay for flushing all of that.
void abrir(IBDatabase &db, const QString &caminho)
{
    if (criarBancoSeAusente(caminho) == CriacaoBanco::Criado) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
            throw std::runtime_error("cannot flush " + caminho.toStdString());
    }
    db.setDatabaseName(caminho);
    db.Open();
}

// Runs `bloco` (one EXECUTE BLOCK, whose variables the script runner leaves
// alone, where a query would take them for parameters) and commits it.
void executarBloco(IBDatabase &db, const QString &bloco)
{
    IBScript script(db);
    script.setScript(QStringLiteral("SET TERM ^ ;\n") + bloco + QStringLiteral("^\nSET TERM ; ^\n"));
    script.ExecuteScript();
}

// The registers of a business that has been issuing for years: `quantos`
// customers (one in ten a carrier; documents typed with and without
// punctuation, as the register pages take them) and `quantos` products, each
// register filled by one block that runs inside the database.
void encherCadastros(IBDatabase &db, int quantos)
{
    executarBloco(
        db, QStringLiteral(
                "execute block as declare i integer = 0; declare d varchar(14); begin "
                "while (i < %1) do begin "
                "  d = lpad(:i, 14, '0'); "
                "  insert into CADASTRO (TIPO, NOME, CGCCPF, CIDADE, UF, COD_UF, COD_CIDADE, PAIS, COD_PAIS) "
                "  values (iif(mod(:i, 10) = 0, 'T', 'C'), 'Cliente numero ' || :i, "
                "    iif(mod(:i, 2) = 0, :d, substring(:d from 1 for 2) || '.' || substring(:d from 3 for 3) || '.' "
                "      || substring(:d from 6 for 3) || '/' || substring(:d from 9 for 4) || '-' "
                "      || substring(:d from 13 for 2)), "
                "    'Recife', 'PE', 26, 2611606, 'BRASIL', 1058); "
                "  i = i + 1; "
                "end end")
                .arg(quantos));
    executarBloco(
        db, QStringLiteral("execute block as declare i integer = 0; begin "
                           "while (i < %1) do begin "
                           "  insert into PRODUTOS (NOME, REFERENCIA, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_ICMS, "
                           "    ALIQUOTA_IPI, ALIQUOTA_COFINS) "
                           "  values ('Produto cadastrado ' || :i, 'CAD' || lpad(:i, 6, '0'), 'SEM GTIN', '96081000', "
                           "    'UN', 12.34, 18, 5, 7.6); "
                           "  i = i + 1; "
                           "end end")
                .arg(quantos));
}

// The recipient's CNPJ of run `r` of measure 3: no register holds it.
QString cnpjDaRodada(int r)
{
    return QStringLiteral("98%1").arg(r, 12, 10, QLatin1Char('0'));
}

// One import of measure 3: run `r`'s own file (a new recipient and new
// products) into `db`; its time.
double importacaoPequena(IBDatabase &db, const QTemporaryDir &pasta, const QString &nome, int r)
{
    const QString arquivo =
        gravarArquivo(pasta, QStringLiteral("%1-%2.xml").arg(nome).arg(r),
                      documento(ItensPequena, QStringLiteral("%1R%2-").arg(nome).arg(r), cnpjDaRodada(r)));
    QElapsedTimer t;
    t.start();
    const ResultadoImportacao res =
        AplicarImportacaoNFe(db, LerImportacaoNFe(arquivo), pasta.filePath(QStringLiteral("NFe")), 1);
    const double tempo = ms(t);
    if (res.itensImportados != ItensPequena || res.produtosNovos != ItensPequena || res.clientesNovos != 1)
        throw std::runtime_error("the 41-item import did not register what it should");
    return tempo;
}

QString pastaAmostras()
{
    QString shared = qEnvironmentVariable("VO_SHARED_DIR");
    if (shared.isEmpty())
        shared = QStringLiteral(VO_BENCH_SHARED_DIR);
    return shared + QStringLiteral("/samples/nfe");
}

// Measure 1: the 990-item NF-e, each run on a fresh database.
void parteItens(QTextStream &out, const QTemporaryDir &pasta, int rodadas)
{
    const QString arquivo = gravarArquivo(pasta, QStringLiteral("nfe990.xml"),
                                          documento(Itens, QStringLiteral("REF"), QStringLiteral("99888777000166")));
    std::vector<double> leituras, gravacoes, totais, cpuLeituras, cpuGravacoes;
    for (int r = 0; r < rodadas; ++r) {
        IBDatabase db;
        abrir(db, pasta.filePath(QStringLiteral("bench%1.gdb").arg(r)));
        QElapsedTimer t;
        const double cpuInicio = cpuMs();
        t.start();
        ImportacaoNFe dados = LerImportacaoNFe(arquivo);
        const qint64 lido = t.nsecsElapsed();
        const double cpuLido = cpuMs();
        const ResultadoImportacao res =
            AplicarImportacaoNFe(db, std::move(dados), pasta.filePath(QStringLiteral("NFe")), 1);
        const qint64 fim = t.nsecsElapsed();
        const double cpuFim = cpuMs();
        if (res.itensImportados != Itens || res.produtosNovos != Itens)
            throw std::runtime_error("the 990-item import did not store every item");
        leituras.push_back(double(lido) / 1e6);
        gravacoes.push_back(double(fim - lido) / 1e6);
        totais.push_back(double(fim) / 1e6);
        cpuLeituras.push_back(cpuLido - cpuInicio);
        cpuGravacoes.push_back(cpuFim - cpuLido);
    }
    out << "1. NF-e de " << Itens << " itens (" << QFile(arquivo).size() / 1024 << " KiB), " << rodadas
        << " rodadas, banco novo em cada uma\n"
        << "   leitura e conferência (mediana): " << mediana(leituras) << " ms (CPU " << mediana(cpuLeituras)
        << " ms)\n"
        << "   cadastros e nota gravados (mediana): " << mediana(gravacoes) << " ms (CPU " << mediana(cpuGravacoes)
        << " ms)\n"
        << "   importação completa (mediana): " << mediana(totais) << " ms (meta: menos de 200 ms)\n"
        << "   pico de memória do processo: " << picoMemoriaKb() << " KiB\n";
}

// Measure 2: the public samples together, into one fresh database per run.
void parteAmostras(QTextStream &out, const QTemporaryDir &pasta, int rodadas)
{
    const QString dirAmostras = pastaAmostras();
    const QStringList nomes = QDir(dirAmostras).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    if (nomes.isEmpty()) {
        out << "2. amostras: " << dirAmostras << " não encontrado ou vazio; parte não medida\n";
        return;
    }
    std::vector<double> amostras;
    int importados = 0;
    for (int r = 0; r < rodadas; ++r) {
        IBDatabase db;
        abrir(db, pasta.filePath(QStringLiteral("amostras%1.gdb").arg(r)));
        importados = 0;
        QElapsedTimer t;
        t.start();
        for (const QString &nome : nomes) {
            try {
                (void)AplicarImportacaoNFe(db, LerImportacaoNFe(QDir(dirAmostras).filePath(nome)),
                                           pasta.filePath(QStringLiteral("NFe")), 1);
                ++importados;
            } catch (const ErroImportacao &) {
                // refused as a whole: measured all the same
            }
        }
        amostras.push_back(ms(t));
    }
    out << "2. amostras: " << nomes.size() << " arquivos, " << importados
        << " importados, todos juntos (mediana): " << mediana(amostras) << " ms (meta: menos de 3 s)\n";
}

// Measure 3: the 41-item NF-e into empty registers and into large ones. After
// a first import into each (the issuer and the carrier registered, the
// statements prepared), the runs alternate between the two databases, so a
// change in the machine's load weighs on both alike.
void parteCadastrosGrandes(QTextStream &out, const QTemporaryDir &pasta, int rodadas)
{
    IBDatabase vazio, grande;
    abrir(vazio, pasta.filePath(QStringLiteral("vazio.gdb")));
    abrir(grande, pasta.filePath(QStringLiteral("grande.gdb")));
    QElapsedTimer montagem;
    montagem.start();
    encherCadastros(grande, Registros);
    const double tempoMontagem = ms(montagem);
    std::vector<double> temposVazio, temposGrande;
    for (int r = 0; r <= rodadas; ++r) {
        const double v = importacaoPequena(vazio, pasta, QStringLiteral("V"), r);
        const double g = importacaoPequena(grande, pasta, QStringLiteral("G"), r);
        if (r > 0) {
            temposVazio.push_back(v);
            temposGrande.push_back(g);
        }
    }
    vazio.Close();
    grande.Close();

    const double mVazio = mediana(temposVazio), mGrande = mediana(temposGrande);
    out << "3. NF-e de " << ItensPequena << " itens (destinatário e produtos novos), " << rodadas << " rodadas\n"
        << "   banco com " << Registros << " clientes e " << Registros << " produtos montado em " << tempoMontagem
        << " ms\n"
        << "   banco vazio (mediana): " << mVazio << " ms, pior "
        << *std::max_element(temposVazio.begin(), temposVazio.end()) << " ms\n"
        << "   banco grande (mediana): " << mGrande << " ms, pior "
        << *std::max_element(temposGrande.begin(), temposGrande.end()) << " ms\n"
        << "   grande / vazio: " << QString::number(mGrande / mVazio, 'f', 2) << "x (meta: no máximo 2x)\n"
        << "   pico de memória do processo: " << picoMemoriaKb() << " KiB\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QString partes = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("123");
    Respostas respostas;
    installDialogs(&respostas);
    QTemporaryDir pasta;
    int codigo = 0;
    try {
        const std::pair<char, void (*)(QTextStream &, const QTemporaryDir &, int)> todas[] = {
            {'1', parteItens}, {'2', parteAmostras}, {'3', parteCadastrosGrandes}};
        for (const auto &[numero, medir] : todas) {
            if (!partes.contains(QLatin1Char(numero)))
                continue;
            medir(out, pasta, rodadas);
            out.flush();
        }
    } catch (const std::exception &e) {
        out << "falhou: " << QString::fromUtf8(e.what()) << "\n";
        codigo = 2;
    }
    installDialogs(nullptr);
    return codigo;
}
