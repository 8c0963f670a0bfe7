// "Duplicar Nota" through the real window on each generation fixture: the
// source is generated and then authorised, the copy is made from the list's
// pop-up menu, comes back selected and loaded into the pages, and its NF-e is
// the source's but for what identifies a document (number, key with its
// check digit and numeric code, dates). Both documents are generated here and
// compared with each other, element by element.
#include "JanelaTeste.h"

#include "core/startup/EstadoPrincipal.h"
#include "support/xml/ElementTree.h"
#include "transmission/geracao/CenarioGeracao.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCabecalho.h"
#include "ui/notas/TFormPesquisa.h"
#include "ui/widgets/RadioGroup.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A fixture's database under the window, on the NF-e page.
struct JanelaComFixture : JanelaTeste {
    CenarioGeracao cenario;

    explicit JanelaComFixture(const QString &caso) : cenario(caso)
    {
        // The fixtures give their rows fixed keys; new rows take keys above them.
        QString sequencias;
        for (const char *s :
             {"GEN_PEDIDOS", "GEN_PEDIDOS_ITENS", "GEN_COBRANCA_NFE", "GEN_FORMA_PAGAMENTO", "GEN_NOTA_REFERENCIADA",
              "GEN_IMPORTACAO_NFE", "GEN_ADICAO_IMPORTACAO_NFE", "GEN_EVENTO_NFE"})
            sequencias += QStringLiteral("alter sequence %1 restart with 5000;\n").arg(s);
        cenario.banco.executar(sequencias);
    }
    ~JanelaComFixture() { w.reset(); }

    bool abrir()
    {
        abrirBanco(cenario.banco.arquivo.path());
        if (!mostrarAtivada())
            return false;
        w->sbtnNFeClick();
        return true;
    }
    QTableView *grade() const { return x<QTableView>(NomesPaginaNFe::GradeNotas); }
    // Selects the invoice in the list as a click does (which loads it into the pages).
    bool selecionar(int cod)
    {
        auto *modelo = qobject_cast<ModeloListaNotas *>(grade()->model());
        while (modelo->canFetchMore({}))
            modelo->fetchMore({});
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            if (modelo->codPedidos(linha) == cod) {
                grade()->setCurrentIndex(modelo->index(linha, ModeloListaNotas::NumNf));
                return w->paginaCabecalho()->codigoCarregado() == cod;
            }
        return false;
    }
    // The list's pop-up menu opened by a right click, and closed again.
    void abrirMenu()
    {
        QTimer::singleShot(0, [] {
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        QWidget *area = grade()->viewport();
        QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &evento);
    }
    int linhas(const char *lista) const { return x<QTreeWidget>(lista)->topLevelItemCount(); }
    int contar(const QString &tabela, int cod)
    {
        return cenario.banco
            .valor(QStringLiteral("select count(*) from %1 where COD_PEDIDOS = %2").arg(tabela).arg(cod))
            .toInt();
    }
};

// The generated document of invoice `cod`, or an empty text with the failure in `erro`.
QByteArray gerar(CenarioGeracao &cenario, int cod, QString *erro)
{
    const QString nome = cenario.gerar(cod);
    if (nome.isEmpty()) {
        *erro = cenario.mensagens().join('\n');
        return {};
    }
    return readAll(cenario.arquivoGerado(nome));
}

// Every path where two element trees differ: names, attributes ("@name"),
// texts, and children present on one side only. Repeated siblings carry
// their position ("det[2]").
void comparar(const ElementTree &a, const ElementTree &b, const QString &caminho, QStringList &difs)
{
    if (a.name != b.name || a.ns != b.ns) {
        difs << caminho + ": <" + a.name + "> / <" + b.name + ">";
        return;
    }
    QMap<QString, QPair<QString, QString>> atributos;
    for (const auto &[nome, valor] : a.attributes)
        atributos[nome].first = valor;
    for (const auto &[nome, valor] : b.attributes)
        atributos[nome].second = valor;
    for (auto it = atributos.cbegin(); it != atributos.cend(); ++it)
        if (it->first != it->second)
            difs << caminho + "/@" + it.key();
    if (a.text != b.text)
        difs << caminho;
    QMap<QString, int> vistos, total;
    for (const ElementTree &f : a.children)
        ++total[f.name];
    const size_t n = std::max(a.children.size(), b.children.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= a.children.size()) {
            difs << caminho + "/" + b.children[i].name + " (só na cópia)";
            continue;
        }
        const ElementTree &f = a.children[i];
        const int k = ++vistos[f.name];
        const QString filho = caminho + "/" + f.name + (total[f.name] > 1 ? QStringLiteral("[%1]").arg(k) : QString());
        if (i >= b.children.size())
            difs << filho + " (só na origem)";
        else
            comparar(f, b.children[i], filho, difs);
    }
}

} // namespace

class TestDuplicarNotaJanela : public QObject {
    Q_OBJECT
private slots:
    void copiaGeraAMesmaNota_data();
    void copiaGeraAMesmaNota();
    void copiaEscondidaPeloFiltro();
};

void TestDuplicarNotaJanela::copiaGeraAMesmaNota_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("pedido");
    QTest::newRow("simples-homologacao") << QStringLiteral("simples-homologacao") << 101;
    QTest::newRow("normal-producao") << QStringLiteral("normal-producao") << 104;
    QTest::newRow("simples-st-cobranca") << QStringLiteral("simples-st-cobranca") << 102;
    QTest::newRow("importacao-estrangeiro") << QStringLiteral("importacao-estrangeiro") << 103;
}

void TestDuplicarNotaJanela::copiaGeraAMesmaNota()
{
    QFETCH(QString, caso);
    QFETCH(int, pedido);
    JanelaComFixture j(caso);

    // The source generated (its number and key stored), then authorised with
    // a correction letter, and tied to its customer.
    QString erro;
    const QByteArray origem = gerar(j.cenario, pedido, &erro);
    QVERIFY2(!origem.isEmpty(), qPrintable(erro));
    j.cenario.banco.executar(
        QStringLiteral("update PEDIDOS set STATUS = 1, sitNFe = 7, SITUACAO_NF = 'A', num_Rec = '351000000000001', "
                       "num_Prot = '135260000000001', cStat = '100', DATAHORA_AUTORIZACAO = '2026-04-10T09:00:00', "
                       "XML_ASSINATURA = 'x.xml', XML_RETORNO = 'r.xml', PDF_PATH = 'd.pdf', nSeqEvento = 1, "
                       "COD_CLI_DESTINATARIO = 77 where COD_PEDIDOS = %1;\n"
                       "insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO, NSEQEVENTO, XCORRECAO) "
                       "values (%1, '110110', 1, 'Correção do endereço');\n")
            .arg(pedido));
    const int itens = j.contar("PEDIDOS_ITENS", pedido);
    const int pagamentos = j.contar("FORMA_PAGAMENTO", pedido);
    const int cobrancas = j.contar("COBRANCA_NFE", pedido);
    const int referenciadas = j.contar("NOTA_REFERENCIADA", pedido);

    // "Duplicar Nota" from the pop-up menu of the list, on the selected source.
    QVERIFY(j.abrir());
    QVERIFY(j.selecionar(pedido));
    j.cenario.dialogos.d.clear();
    j.abrirMenu();
    auto *duplicar = j.x<QAction>(NomesPaginaNFe::menu::Duplicar);
    QCOMPARE(duplicar->text(), QStringLiteral("Duplicar Nota"));
    QVERIFY(duplicar->isEnabled());
    duplicar->trigger();
    QVERIFY2(j.cenario.mensagens().isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));

    // The copy is selected and loaded: its header, its customer, its lists.
    const int copia = j.w->listaNotas()->codigoSelecionado();
    QVERIFY(copia >= 5000);
    QCOMPARE(j.w->paginaCabecalho()->codigoCarregado(), copia);
    QCOMPARE(j.w->codigoPedidoAtual(), copia);
    QCOMPARE(CodigoClienteAtual, 77);
    QCOMPARE(j.linhas(NomesPaginaNFe::listas::Itens), itens);
    QCOMPARE(j.linhas(NomesPaginaNFe::listas::Pagamentos), pagamentos);
    QCOMPARE(j.linhas(NomesPaginaNFe::listas::Parcelas), cobrancas);
    QCOMPARE(j.linhas(NomesPaginaCobranca::referenciada::Lista), referenciadas);
    QCOMPARE(j.contar("EVENTO_NFE", copia), 0);
    QCOMPARE(j.cenario.banco.valor(QStringLiteral("select coalesce(NUM_NF, '') || '|' || coalesce(CHAVE_NFE, '') || "
                                                  "'|' || coalesce(STATUS, 0) || '|' || SITUACAO_NF from PEDIDOS "
                                                  "where COD_PEDIDOS = %1")
                                       .arg(copia)),
             QStringLiteral("||0|N"));

    // Its NF-e is the source's but for number, key and dates.
    const QByteArray gerada = gerar(j.cenario, copia, &erro);
    QVERIFY2(!gerada.isEmpty(), qPrintable(erro));
    QStringList difs;
    comparar(parseElementTree(origem), parseElementTree(gerada), QStringLiteral("NFe"), difs);
    const QStringList esperadas = {"NFe/infNFe/@Id",       "NFe/infNFe/ide/cNF",      "NFe/infNFe/ide/nNF",
                                   "NFe/infNFe/ide/dhEmi", "NFe/infNFe/ide/dhSaiEnt", "NFe/infNFe/ide/cDV"};
    QStringList outras;
    for (const QString &d : difs)
        if (!esperadas.contains(d))
            outras << d;
    QVERIFY2(outras.isEmpty(), qPrintable("A cópia difere da origem em:\n" + outras.join('\n')));
    // A document of its own: a new number and a new key.
    QVERIFY2(difs.contains("NFe/infNFe/@Id") && difs.contains("NFe/infNFe/ide/nNF"), qPrintable(difs.join('\n')));
}

// A list filtered by the source's number would hide the copy, which has
// none: the filter is lifted and the copy selected all the same.
void TestDuplicarNotaJanela::copiaEscondidaPeloFiltro()
{
    JanelaComFixture j(QStringLiteral("simples-st-cobranca"));
    j.cenario.banco.executar(QStringLiteral("insert into PEDIDOS (COD_PEDIDOS, NUM_NF, DATAHORA_EMISSAO, SITUACAO_NF) "
                                            "values (110, '78', '2026-04-09 16:00:00', 'N');"));
    QVERIFY(j.abrir());
    QVERIFY(j.clicar(NomesPaginaNFe::filtros::Pesquisar));
    TFormPesquisa *pesquisa = j.w->listaNotas()->formPesquisa();
    QVERIFY(pesquisa);
    pesquisa->findChild<RadioGroup *>(QLatin1String(NomesPaginaNFe::pesquisa::Tipo))
        ->findChildren<QRadioButton *>()[0]
        ->click();
    QTest::keyClicks(pesquisa->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto)),
                     QStringLiteral("77"));
    pesquisa->close();
    auto *modelo = qobject_cast<ModeloListaNotas *>(j.grade()->model());
    QCOMPARE(modelo->rowCount(), 1);
    QCOMPARE(j.w->paginaCabecalho()->codigoCarregado(), 102);

    j.cenario.dialogos.d.clear();
    j.abrirMenu();
    j.x<QAction>(NomesPaginaNFe::menu::Duplicar)->trigger();
    QVERIFY2(j.cenario.mensagens().isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
    const int copia = j.w->listaNotas()->codigoSelecionado();
    QVERIFY(copia >= 5000);
    QCOMPARE(j.w->paginaCabecalho()->codigoCarregado(), copia);
    QCOMPARE(modelo->rowCount(), 3);
    QCOMPARE(modelo->codPedidos(0), copia); // the newest first
    QCOMPARE(j.linhas(NomesPaginaNFe::listas::Itens), 4);
}

QTEST_MAIN(TestDuplicarNotaJanela)
#include "tst_duplicarnotajanela.moc"
