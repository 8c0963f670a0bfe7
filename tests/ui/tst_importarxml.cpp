// "Importar XML" through the real main window on a real database: the file
// chosen through the dialogs, the products confirmed, the invoice stored and
// its items shown in the item list; a cancelled choice and a refused file
// change nothing.

#include "JanelaTeste.h"

#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"
#include "transmission/geracao/CenarioGeracao.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ComandoImportarXml.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/NomesPaginaNFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>

namespace {

struct JanelaComBanco : JanelaTeste {
    CenarioGeracao cenario;

    JanelaComBanco()
    {
        cenario.configurar(QStringLiteral("PastaNFe"), cenario.pasta.path() + QStringLiteral("/NFe"));
        // The fixture's issuers carry keys of their own: new rows take keys after them.
        cenario.banco.executar(QStringLiteral("alter sequence GEN_SINTEGRA_INFO restart with 100;"
                                              "alter sequence GEN_CADASTRO restart with 100;"));
        abrirBanco(cenario.banco.arquivo.path());
        mostrarAtivada();
        controle<QToolButton>(&*w, NomesJanela::lateral::NFe)->click();
        cenario.dialogos.d.clear();
    }
    ~JanelaComBanco() { w.reset(); }
    int contar(const char *tabela)
    {
        return cenario.banco.valor(QStringLiteral("select count(*) from ") + QLatin1String(tabela)).toInt();
    }
    void importar()
    {
        QVERIFY(controle<QPushButton>(&*w, NomesJanela::barra::ImportarXml)->isVisible() &&
                controle<QPushButton>(&*w, NomesJanela::barra::ImportarXml)->isEnabled());
        QTest::mouseClick(controle<QPushButton>(&*w, NomesJanela::barra::ImportarXml), Qt::LeftButton);
    }
    ComandoImportarXml *comando() { return w->findChild<ComandoImportarXml *>(); }
};

} // namespace

class TestImportarXml : public QObject {
    Q_OBJECT
private slots:
    void amostraPelaJanela()
    {
        VO_SKIP_WITHOUT_SHARED("samples/nfe/bfr__nfe_mei.xml");
        JanelaComBanco j;
        const int notas = j.contar("PEDIDOS"), produtos = j.contar("PRODUTOS");
        j.cenario.dialogos.d.queueText(sharedPath("samples/nfe/bfr__nfe_mei.xml"));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes); // one question for the three products
        j.importar();
        QVERIFY2(j.cenario.dialogos.d.unexpected().isEmpty(), qPrintable(j.cenario.dialogos.d.texts().join('\n')));
        QVERIFY2(j.cenario.dialogos.d.allAnswersUsed(), qPrintable(j.cenario.dialogos.d.texts().join('\n')));
        const int codigo = j.comando()->ultimaNotaImportada();
        QVERIFY(codigo > 0);
        QCOMPARE(j.contar("PEDIDOS"), notas + 1);
        QCOMPARE(j.contar("PRODUTOS"), produtos + 3);
        const auto perguntas = j.cenario.dialogos.d.shown();
        QCOMPARE(std::count_if(perguntas.begin(), perguntas.end(),
                               [](const ScriptedDialogs::Shown &s) { return s.kind == QLatin1String("messageBox"); }),
                 1);
        QCOMPARE(
            j.cenario.banco.valor(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(codigo)),
            "3");
        // The stored items are in the item list, in file order.
        auto *lista = j.w->findChild<QTreeWidget *>(QString::fromLatin1(NomesPaginaNFe::listas::Itens));
        QCOMPARE(lista->topLevelItemCount(), 3);
        QCOMPARE(
            lista->topLevelItem(0)->text(0),
            j.cenario.banco.valor(
                QString("select REF_PRODUTOS from PEDIDOS_ITENS where COD_PEDIDOS = %1 and NUM_ITEM = 1").arg(codigo)));
        QCOMPARE(controle<QTabWidget>(&*j.w, NomesJanela::moldura::Paginas)->currentIndex(), int(TForm2::PaginaNFe_));
        // The list shows the new invoice selected, its header on the pages.
        QCOMPARE(j.w->listaNotas()->codigoSelecionado(), codigo);
        const QString cliente =
            j.cenario.banco.valor(QString("select NOME_DESTINATARIO from PEDIDOS where COD_PEDIDOS = %1").arg(codigo));
        QVERIFY(!cliente.isEmpty());
        QCOMPARE(j.w->findChild<QLineEdit *>(QString::fromLatin1(NomesPaginaNFe::buscas::Cliente))->text(), cliente);

        // The same file again: nothing asked, nothing registered; the user is
        // told the issuer is the register's.
        j.cenario.dialogos.d.clear();
        j.cenario.dialogos.d.queueText(sharedPath("samples/nfe/bfr__nfe_mei.xml"));
        j.importar();
        const auto &vistos = j.cenario.dialogos.d.shown();
        QCOMPARE(vistos.size(), size_t(2)); // the file chooser and the notice
        QVERIFY2(vistos[1].text.contains("já está cadastrado: a nota usa os dados do cadastro"),
                 qPrintable(vistos[1].text));
        QCOMPARE(j.contar("PRODUTOS"), produtos + 3);
        QCOMPARE(j.contar("PEDIDOS"), notas + 2);
    }

    // A product the user declines leaves its item out; the items left out
    // are listed at the end in the list window (it scrolls however many
    // there are), not in a message box, under the notice that the invoice's
    // NF-e will differ from the file, with the payments to correct.
    void itensNaoImportadosNaLista()
    {
        VO_SKIP_WITHOUT_SHARED("samples/nfe/bfr__nfe_mei.xml");
        JanelaComBanco j;
        // The products of items 1 and 3 are registered; the question is about item 2's.
        j.cenario.banco.executar("insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                                 "('Capa Factor', '5', '94012000', 'UN', 10);"
                                 "insert into PRODUTOS (NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) values "
                                 "('Capa Titan 150', '7', '94012000', 'UN', 10);");
        j.cenario.dialogos.d.queueText(sharedPath("samples/nfe/bfr__nfe_mei.xml"));
        j.cenario.dialogos.d.queueButton(Dialogs::No);
        j.importar();
        QVERIFY2(j.cenario.dialogos.d.allAnswersUsed(), qPrintable(j.cenario.dialogos.d.texts().join('\n')));
        const ScriptedDialogs::Shown &ultimo = j.cenario.dialogos.d.shown().back();
        QCOMPARE(ultimo.kind, QString("showList"));
        QCOMPARE(ultimo.caption, QString("Atenção!"));
        QCOMPARE(ultimo.icon, Dialogs::Icon::Warning);
        const QStringList linhas = ultimo.text.split('\n');
        QVERIFY2(linhas[0].startsWith("A NF-e gerada desta nota será diferente do arquivo"), qPrintable(ultimo.text));
        QCOMPARE(linhas.filter(QRegularExpression("^Item não importado: ")).size(), 1);
        QVERIFY2(!linhas.filter(QRegularExpression("^Item não importado: Item 2 \\(")).isEmpty(),
                 qPrintable(ultimo.text));
        // The file's payment, kept whole, is more than the invoice of two items: the list says so.
        QCOMPARE(linhas
                     .filter(QRegularExpression("^Corrigir: Na aba Pagamento, os pagamentos somam R\\$ 3\\.267,60 e a "
                                                "nota R\\$ [0-9.]+,[0-9]{2}: "))
                     .size(),
                 1);
        const int codigo = j.comando()->ultimaNotaImportada();
        QCOMPARE(
            j.cenario.banco.valor(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(codigo)),
            "2");
    }

    // The chooser lists NF-e files and opens where the last import was taken
    // from (kept in the settings, so a later run opens there too).
    void pastaDaUltimaImportacao()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath("lote.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote></enviNFe>");
        f.close();
        JanelaComBanco j;
        j.cenario.dialogos.d.queueText(arquivo);
        j.importar();
        QCOMPARE(IniFile(CreateIniFile()).ReadString(QStringLiteral("NFe"), QStringLiteral("PastaImportacao"), {}),
                 QFileInfo(arquivo).absolutePath());
        j.cenario.dialogos.d.queueText(QString());
        j.importar();
        std::vector<ScriptedDialogs::Shown> escolhas;
        for (const ScriptedDialogs::Shown &s : j.cenario.dialogos.d.shown())
            if (s.kind == QLatin1String("chooseOpenFile"))
                escolhas.push_back(s);
        QCOMPARE(escolhas.size(), size_t(2));
        QCOMPARE(escolhas[0].folder, QDir::homePath());
        QVERIFY2(escolhas[0].filter.contains(QLatin1String("*.xml")), qPrintable(escolhas[0].filter));
        QCOMPARE(escolhas[1].folder, QFileInfo(arquivo).absolutePath());
    }

    // A file with a value the NF-e layout refuses: the window says which
    // element and why, asks nothing, and nothing is stored or made.
    void foraDoLeiaute()
    {
        VO_SKIP_WITHOUT_SHARED("samples/nfe/bfr__nfe_mei.xml");
        QByteArray xml = readAll(sharedPath("samples/nfe/bfr__nfe_mei.xml"));
        QVERIFY(xml.count("<qCom>30.0000</qCom>") == 1);
        xml.replace("<qCom>30.0000</qCom>", "<qCom>-30.0000</qCom>");
        QTemporaryDir dir;
        const QString arquivo = dir.filePath("negativo.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        JanelaComBanco j;
        const int notas = j.contar("PEDIDOS"), cadastro = j.contar("CADASTRO"), produtos = j.contar("PRODUTOS"),
                  emitentes = j.contar("SINTEGRA_INFO");
        j.cenario.dialogos.d.queueText(arquivo);
        j.importar();
        const auto &mostrados = j.cenario.dialogos.d.shown();
        QCOMPARE(mostrados.size(), size_t(2)); // the chooser and the refusal
        QVERIFY2(mostrados[1].text.contains("NFe/infNFe/det[2]/prod/qCom") && mostrados[1].text.contains("negativo"),
                 qPrintable(mostrados[1].text));
        QCOMPARE(j.comando()->ultimaNotaImportada(), 0);
        QCOMPARE(j.contar("PEDIDOS"), notas);
        QCOMPARE(j.contar("CADASTRO"), cadastro);
        QCOMPARE(j.contar("PRODUTOS"), produtos);
        QCOMPARE(j.contar("SINTEGRA_INFO"), emitentes);
        QVERIFY(QDir(j.cenario.pasta.path() + "/NFe").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void canceladoOuRecusado()
    {
        JanelaComBanco j;
        const int notas = j.contar("PEDIDOS"), cadastro = j.contar("CADASTRO");
        j.cenario.dialogos.d.queueText(QString()); // the chooser cancelled
        j.importar();
        QCOMPARE(j.cenario.dialogos.d.shown().size(), size_t(1));

        QTemporaryDir dir;
        const QString arquivo = dir.filePath("lote.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote></enviNFe>");
        f.close();
        j.cenario.dialogos.d.clear();
        j.cenario.dialogos.d.queueText(arquivo);
        j.importar();
        const auto &mostrados = j.cenario.dialogos.d.shown();
        QCOMPARE(mostrados.size(), size_t(2));
        QVERIFY2(mostrados[1].text.contains("enviNFe"), qPrintable(mostrados[1].text));
        QCOMPARE(j.comando()->ultimaNotaImportada(), 0);
        QCOMPARE(j.contar("PEDIDOS"), notas);
        QCOMPARE(j.contar("CADASTRO"), cadastro);
    }
};

QTEST_MAIN(TestImportarXml)
#include "tst_importarxml.moc"
