// An invoice typed as a clerk types it, through the real main window over a
// real database: products and CFOPs found by typing and picked from their
// lists, several items, corrections and removals through the item list, the
// save and the load, and the NF-e generated from what was saved, checked
// against the official schema. Also what the item form does with bad input.

#include "DigitacaoJanela.h"

#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "support/certs/TestCerts.h"
#include "support/xml/XmlSchemaCheck.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaItens.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tela.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A customer and products of the register besides the fixture's issuers
// (the first given its e-mail, which the invoice requires). The
// product of key 0 is the register's placeholder: no search lists it.
const char *const Registros = R"(
update SINTEGRA_INFO set EMAIL = 'nfe@paoquente.com.br' where COD_SINTEGRA_INFO = 1;
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (5, 'C', 'Mercado Bom Preco Ltda', '44555666000181', '123456785119', '1155556666', 'compras@bompreco.com.br',
    1, 'Avenida Paulista', '1000', 'Bela Vista', 'Sao Paulo', 3550308, 'SP', 35, '01310100', 'BRASIL', 1058);
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (0, 'AB-0', 'Nenhum ab', '', '00000000', 'UN', 1, 0, 0, 0, '');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (11, 'PAO-001', 'Pao frances', '7891234567895', '19059090', 'KG', 12.9, 0, 0, 0,
    '1706200');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (12, 'BOL-002', 'Bolo de fuba', '', '19052090', 'UN', 0.25, 0, 0, 0, '');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (13, 'Cab-003', 'Cafe torrado 50% arabica', '', '09012100', 'PCT', 18.5, 0, 0, 3,
    '');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (14, 'xab-9', 'Biscoito d''agua', '', '19053100', 'PCT', 4, 0, 0, 0, '');
)";

struct Digitacao : DigitacaoJanela {
    Digitacao() : DigitacaoJanela(QString::fromUtf8(Registros)) {}

    QTableView *grade(const char *nome) const { return c<QTableView>(nome); }
    // The texts of one column of a result grid, top to bottom.
    QStringList coluna(const char *nomeGrade, int col) const
    {
        QStringList t;
        auto *m = grade(nomeGrade)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            t << m->index(r, col).data().toString();
        return t;
    }
    // One column of the item list, top to bottom.
    QStringList colunaItens(int col) const
    {
        QStringList t;
        for (int i = 0; i < itens()->topLevelItemCount(); ++i)
            t << itens()->topLevelItem(i)->text(col);
        return t;
    }

    // Types `texto` into a product search edit and picks the first row of the list.
    void escolherProduto(const char *edit, const QString &texto)
    {
        digitar(edit, texto);
        QTRY_VERIFY(visivel(NomesPaginaItens::buscas::Produtos));
        QTest::keyClick(c(edit), Qt::Key_Down);
        QVERIFY(grade(NomesPaginaItens::buscas::GradeProdutos)->hasFocus());
        QTest::keyClick(grade(NomesPaginaItens::buscas::GradeProdutos), Qt::Key_Return);
        QVERIFY(!visivel(NomesPaginaItens::buscas::Produtos));
    }

    // The rest of an item after its product was picked, then "Adicionar".
    void completarItem(const QString &quantidade, const QString &cfop)
    {
        if (!cfop.isEmpty())
            texto(NomesPaginaItens::produto::Cfop, cfop);
        texto(NomesPaginaItens::produto::Quantidade, quantidade);
        c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("102"));
        chave(NomesPaginaItens::tributo::SituacaoPis, QStringLiteral("49"));
        chave(NomesPaginaItens::tributo::SituacaoCofins, QStringLiteral("49"));
        QVERIFY(clicar(NomesPaginaNFe::botoes::AdicionarItem));
    }

    // ---- the keyboard alone

    // The object name of the control with the focus.
    static QString focado()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<nenhum>");
    }
    // One key to the control with the focus, as the keyboard sends it; the
    // control then focused must be whole in view (no wheel to reach it).
    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        QTest::keyClick(f, Qt::Key(k), m);
        conferirEmVista();
    }
    void teclar(const QString &t)
    {
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        // A list takes letters typed in quick succession as one search (the
        // previous item's "102" and this one's would make "102102").
        if (qobject_cast<QComboBox *>(f))
            QTest::qWait(QApplication::keyboardInputInterval() + 10);
        QTest::keyClicks(f, t);
        conferirEmVista();
    }
    void conferirEmVista()
    {
        // As the window stands once the key's work is done and laid out.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto *rolagem = c<QScrollArea>(NomesJanela::moldura::Rolagem);
        QWidget *f = QApplication::focusWidget();
        if (!f || !rolagem->isAncestorOf(f))
            return;
        const QRect parte = parteEmFoco(f);
        const QRect onde(f->mapTo(rolagem->viewport(), parte.topLeft()), parte.size());
        if (!rolagem->viewport()->rect().contains(onde))
            foraDeVista << f->objectName();
    }
    // Presses `k` until the control `nome` has the focus; false after 60 presses.
    bool ate(const char *nome, int k = Qt::Key_Tab)
    {
        const Qt::KeyboardModifiers m = k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        for (int i = 0; i < 60 && focado() != QLatin1String(nome); ++i)
            tecla(k, m);
        return focado() == QLatin1String(nome);
    }
    // Shift+Tab back to the tabs of the invoice pages, then Right until page `pagina`.
    bool paraAPagina(int pagina)
    {
        auto *paginas = c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        for (int i = 0; i < 60 && QApplication::focusWidget() != paginas->tabBar(); ++i)
            tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        if (QApplication::focusWidget() != paginas->tabBar())
            return false;
        while (paginas->currentIndex() < pagina)
            tecla(Qt::Key_Right);
        return paginas->currentIndex() == pagina;
    }
    // Controls that had the focus out of view.
    QStringList foraDeVista;
};

} // namespace

class TestDigitacaoNota : public QObject {
    Q_OBJECT
private slots:
    // Three products picked by reference, by description and with a CFOP from
    // its list; the second corrected through the list, the third removed and
    // added again; saved, loaded back in the order entered, and generated
    // into a document the official schema accepts.
    void notaComTresItensEscolhidos()
    {
        Digitacao j;
        j.novaNota();

        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        QCOMPARE(CodigoProdutoAtual, 11);
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::DescricaoProduto), QStringLiteral("Pao frances"));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QStringLiteral("PAO-001"));
        QCOMPARE(j.texto(NomesPaginaItens::produto::Ncm), QStringLiteral("19059090"));
        QCOMPARE(j.texto(NomesPaginaItens::produto::Cest), QStringLiteral("1706200"));
        QCOMPARE(j.texto(NomesPaginaItens::produto::Unidade), QStringLiteral("KG"));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::produto::ValorProduto)->value().toXml(2), QStringLiteral("12.90"));
        QVERIFY(j.c(NomesPaginaItens::produto::Quantidade)->isEnabled());
        // The CFOP from its list: its description becomes the nature of the operation.
        j.digitar(NomesPaginaItens::produto::Cfop, QStringLiteral("510"));
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Cfop));
        QCOMPARE(j.coluna(NomesPaginaItens::buscas::GradeCfop, 0).mid(0, 2), (QStringList{"5101", "5102"}));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeCfop, 1);
        QVERIFY(!j.visivel(NomesPaginaItens::buscas::Cfop));
        QCOMPARE(j.texto(NomesPaginaItens::produto::Cfop), QStringLiteral("5102"));
        QCOMPARE(j.w->naturezaOperacaoCfop(), QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros"));
        j.completarItem(QStringLiteral("2,5"), QString());
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.c<QComboBox>(NomesPaginaCabecalho::nota::Natureza)->currentText(), j.w->naturezaOperacaoCfop());

        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("FUBA"));
        QCOMPARE(CodigoProdutoAtual, 12);
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QStringLiteral("BOL-002"));
        j.completarItem(QStringLiteral("1000"), QStringLiteral("5102"));

        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("cab-"));
        QCOMPARE(CodigoProdutoAtual, 13);
        j.completarItem(QStringLiteral("1"), QStringLiteral("5102"));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.colunaItens(0), (QStringList{"PAO-001", "BOL-002", "Cab-003"}));
        QCOMPARE(j.colunaItens(25), (QStringList{"11", "12", "13"}));
        QCOMPARE(j.colunaItens(9).at(1), QStringLiteral("250,00")); // 1000 x 0.25

        // The second item corrected through the list keeps its place.
        j.itens()->setCurrentItem(j.itens()->topLevelItem(1));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        emit j.itens()->itemDoubleClicked(j.itens()->topLevelItem(1), 0);
        QVERIFY(j.w->editandoItem());
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QStringLiteral("BOL-002"));
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("800"));
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.colunaItens(0), (QStringList{"PAO-001", "BOL-002", "Cab-003"}));
        QCOMPARE(j.colunaItens(9).at(1), QStringLiteral("200,00"));

        // The third removed through the list's menu and added again.
        j.itens()->setCurrentItem(j.itens()->topLevelItem(2));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        j.itens()->findChild<QAction *>(QString::fromLatin1(NomesPaginaItens::lista::Excluir))->trigger();
        QCOMPARE(j.colunaItens(0), (QStringList{"PAO-001", "BOL-002"}));
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("50%"));
        QCOMPARE(CodigoProdutoAtual, 13);
        j.completarItem(QStringLiteral("2"), QStringLiteral("5102"));
        QCOMPARE(j.colunaItens(25), (QStringList{"11", "12", "13"}));
        QCOMPARE(j.c<QComboBox>(NomesPaginaCabecalho::nota::Natureza)->currentText(), j.w->naturezaOperacaoCfop());

        // A cash payment of the whole invoice, and the save.
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)->value().toXml(2),
                 QStringLiteral("269.25")); // 32.25 + 200.00 + 37.00
        const QString cod = j.pagarESalvar();
        QVERIFY2(!cod.isEmpty(), qPrintable(j.mensagens().join('\n')));
        QCOMPARE(
            j.umValor(QStringLiteral("select list(COD_PRODUTOS || ':' || NUM_ITEM) from (select * from PEDIDOS_ITENS "
                                     "where COD_PEDIDOS = %1 order by NUM_ITEM)")
                          .arg(cod)),
            QStringLiteral("11:1,12:2,13:3"));
        // The list shows the saved invoice again, with its items in the order entered.
        QCOMPARE(j.colunaItens(0), (QStringList{"PAO-001", "BOL-002", "Cab-003"}));
        QCOMPARE(j.colunaItens(25), (QStringList{"11", "12", "13"}));
        QVERIFY(!j.itens()->isEnabled());
        // "Editar" opens the list and the form's commands again.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        for (const char *nome : {NomesPaginaNFe::listas::Itens, NomesPaginaItens::lista::Incluir,
                                 NomesPaginaNFe::botoes::AdicionarItem, NomesPaginaNFe::botoes::CancelarItem})
            QVERIFY2(j.c(nome)->isEnabled(), nome);
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));

        const QString nome = j.cenario.gerar(cod.toInt());
        QVERIFY2(!nome.isEmpty(), qPrintable(j.mensagens().join('\n')));
        const QString arquivo = j.cenario.arquivoGerado(nome);
        const QString xml = QString::fromUtf8(readAll(arquivo));
        QVERIFY(xml.contains(QStringLiteral("<cProd>PAO-001</cProd>")));
        QVERIFY(xml.indexOf(QStringLiteral("<cProd>PAO-001</cProd>")) < xml.indexOf(QStringLiteral("<cProd>BOL-002")));
        QVERIFY(xml.indexOf(QStringLiteral("<cProd>BOL-002</cProd>")) < xml.indexOf(QStringLiteral("<cProd>Cab-003")));
        QVERIFY(xml.contains(QStringLiteral("<natOp>Venda de mercadoria adquirida ou recebida de terceiros</natOp>")));

        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        const QString erro = assinar(arquivo);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        keepArtifact(arquivo, QStringLiteral("tst_digitacaonota"));
        const QStringList erros =
            schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
    }

    // A 3-item invoice typed with the keyboard alone in a window of a 1366 x
    // 768 screen: the place of the operation chosen by typing, issuer and
    // customer picked from their lists with Enter, each item through its form
    // with Enter from field to field (its tax pages opening as the way reaches
    // them), the payment, and "Salvar" reached with Tab. Every control
    // the focus reaches is in view, so no wheel is needed.
    void notaSoComTeclado()
    {
        Digitacao j;
        QVERIFY(j.pronta());
        // The client area of a maximized window on a 1366 x 768 screen with a taskbar.
        j.w->resize(1366, 698);
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        auto *paginas = j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        QCOMPARE(QApplication::focusWidget(), paginas->tabBar());

        QVERIFY(j.ate(NomesPaginaCabecalho::nota::Uf));
        j.teclar(QStringLiteral("SP"));
        QVERIFY(j.ate(NomesPaginaCabecalho::nota::MunicipioOcorrencia));
        j.teclar(QStringLiteral("campinas"));
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaCabecalho::nota::MunicipioOcorrencia)->keyValue().toInt(), 3509502);

        QVERIFY(j.paraAPagina(1));
        QVERIFY(j.ate(NomesPaginaNFe::buscas::Emitente));
        j.teclar(QStringLiteral("padaria"));
        QTRY_VERIFY(j.visivel(NomesPaginaCabecalho::emitente::Resultados));
        const QString emitente = j.coluna(NomesPaginaCabecalho::emitente::GradeResultados, 0).value(0);
        j.tecla(Qt::Key_Return);
        QVERIFY(!j.visivel(NomesPaginaCabecalho::emitente::Resultados));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::Emitente), emitente);

        QVERIFY(j.paraAPagina(2));
        QVERIFY(j.ate(NomesPaginaNFe::buscas::Cliente));
        j.teclar(QStringLiteral("bom preco"));
        QTRY_VERIFY(j.visivel(NomesPaginaCabecalho::cliente::Resultados));
        j.tecla(Qt::Key_Down);
        QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaCabecalho::cliente::GradeResultados));
        j.tecla(Qt::Key_Return);
        QCOMPARE(CodigoClienteAtual, 5);

        QVERIFY(j.paraAPagina(3));
        QVERIFY(j.ate(NomesPaginaItens::lista::Incluir));
        struct Item {
            const char *edit; // where the product is searched
            const char *busca;
            int setas; // Down presses: 0 picks with Enter in the edit, else in the list
            int produto;
            const char *quantidade;
        };
        const Item itens[] = {
            {NomesPaginaNFe::buscas::ReferenciaProduto, "pao", 0, 11, "2,5"},
            {NomesPaginaNFe::buscas::DescricaoProduto, "fuba", 1, 12, "1000"},
            {NomesPaginaNFe::buscas::ReferenciaProduto, "cab-", 0, 13, "1"},
        };
        for (const Item &item : itens) {
            // "Incluir" with Enter: the form opens on its first field.
            j.tecla(Qt::Key_Return);
            QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaNFe::buscas::ReferenciaProduto));
            QVERIFY(j.ate(item.edit));
            j.teclar(QString::fromLatin1(item.busca));
            QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
            for (int i = 0; i < item.setas; ++i)
                j.tecla(Qt::Key_Down);
            j.tecla(Qt::Key_Return);
            QVERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));
            QCOMPARE(CodigoProdutoAtual, item.produto);
            // Enter goes on from field to field; the CFOP is picked from its list.
            QVERIFY(j.ate(NomesPaginaItens::produto::Cfop, Qt::Key_Return));
            j.teclar(QStringLiteral("5102"));
            QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Cfop));
            j.tecla(Qt::Key_Return);
            QCOMPARE(j.texto(NomesPaginaItens::produto::Cfop), QStringLiteral("5102"));
            j.tecla(Qt::Key_Return);
            QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaItens::produto::Quantidade));
            j.teclar(QString::fromLatin1(item.quantidade));
            QVERIFY(j.ate(NomesPaginaItens::produto::Origem, Qt::Key_Return));
            j.tecla(Qt::Key_Down);
            QCOMPARE(j.c<QComboBox>(NomesPaginaItens::produto::Origem)->currentIndex(), 0);
            // Past "Origem" the way goes on to the tax pages.
            j.tecla(Qt::Key_Return);
            QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaItens::tributo::SituacaoIcms));
            QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->currentIndex(), 1);
            QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Tributos)->currentIndex(), 0);
            j.teclar(QStringLiteral("102"));
            QVERIFY(j.ate(NomesPaginaItens::tributo::SituacaoPis, Qt::Key_Return));
            QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Tributos)->currentIndex(), 1);
            j.teclar(QStringLiteral("49"));
            QVERIFY(j.ate(NomesPaginaItens::tributo::SituacaoCofins, Qt::Key_Return));
            j.teclar(QStringLiteral("49"));
            QVERIFY(j.ate(NomesPaginaNFe::botoes::AdicionarItem, Qt::Key_Return));
            // "Adicionar" with Enter; "Incluir" takes the focus for the next item.
            j.tecla(Qt::Key_Return);
            QCOMPARE(j.mensagens(), QStringList());
            QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaItens::lista::Incluir));
        }
        QCOMPARE(j.colunaItens(25), (QStringList{"11", "12", "13"}));
        const Decimal total = j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)->value();
        QCOMPARE(total.toXml(2), QStringLiteral("300.75")); // 32.25 + 250.00 + 18.50

        // A cash payment of the whole invoice.
        QVERIFY(j.paraAPagina(5));
        QVERIFY(j.ate(NomesPaginaCobranca::pagamento::Forma));
        j.teclar(QStringLiteral("0"));
        QVERIFY(j.ate(NomesPaginaCobranca::pagamento::Meio));
        j.teclar(QStringLiteral("01"));
        QVERIFY(j.ate(NomesPaginaCobranca::pagamento::Valor));
        j.teclar(total.toBrazilian(2));
        QVERIFY(j.ate(NomesPaginaCobranca::pagamento::Adicionar));
        j.tecla(Qt::Key_Space);
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItemCount(), 1);

        // "Salvar": Tab goes on past the page's last controls to the toolbar.
        QVERIFY(j.ate(NomesJanela::barra::Salvar));
        j.tecla(Qt::Key_Space);
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        const QString cod = j.umValor(QStringLiteral("select max(COD_PEDIDOS) from PEDIDOS"));
        QCOMPARE(j.umValor(QStringLiteral("select list(COD_PRODUTOS || ':' || NUM_ITEM || ':' || CFOP || ':' || "
                                          "cast(QUANTIDADE as numeric(18,3)) || ':' || S_TRIB || ':' || CST_PIS || "
                                          "':' || CST_COFINS || ':' || ORIGEM_MERCADORIA, ' ') from (select * "
                                          "from PEDIDOS_ITENS where COD_PEDIDOS = %1 order by NUM_ITEM)")
                               .arg(cod)),
                 QStringLiteral("11:1:5102:2.500:102:49:49:0 12:2:5102:1000.000:102:49:49:0 "
                                "13:3:5102:1.000:102:49:49:0"));
        QCOMPARE(j.umValor(QStringLiteral(
                               "select COD_MUNFG || ':' || COD_CLI_DESTINATARIO from PEDIDOS where COD_PEDIDOS = %1")
                               .arg(cod)),
                 QStringLiteral("3509502:5"));
        QVERIFY2(j.foraDeVista.isEmpty(), qPrintable(j.foraDeVista.join(", ")));
    }

    // Enter in a search edit picks the row highlighted in its list: the first
    // one as the search shows it, or the one the arrows moved to; the list
    // closes and Enter then moves on from the filled edit.
    void enterEscolheALinhaDestacada_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("setas");
        QTest::addColumn<QByteArray>("painel");
        QTest::addColumn<QString>("escolhido");
        QTest::newRow("referência, a primeira") << 3 << QByteArray(NomesPaginaNFe::buscas::ReferenciaProduto) << "ab"
                                                << 0 << QByteArray(NomesPaginaItens::buscas::Produtos) << "13";
        QTest::newRow("referência, a segunda") << 3 << QByteArray(NomesPaginaNFe::buscas::ReferenciaProduto) << "ab"
                                               << 2 << QByteArray(NomesPaginaItens::buscas::Produtos) << "14";
        QTest::newRow("descrição") << 3 << QByteArray(NomesPaginaNFe::buscas::DescricaoProduto) << "FUBA" << 0
                                   << QByteArray(NomesPaginaItens::buscas::Produtos) << "12";
        QTest::newRow("CFOP") << 3 << QByteArray(NomesPaginaItens::produto::Cfop) << "510" << 2
                              << QByteArray(NomesPaginaItens::buscas::Cfop) << "5102";
        QTest::newRow("cliente") << 2 << QByteArray(NomesPaginaNFe::buscas::Cliente) << "bom" << 0
                                 << QByteArray(NomesPaginaCabecalho::cliente::Resultados) << "5";
    }
    void enterEscolheALinhaDestacada()
    {
        QFETCH(int, pagina);
        QFETCH(QByteArray, edit);
        QFETCH(QString, texto);
        QFETCH(int, setas);
        QFETCH(QByteArray, painel);
        QFETCH(QString, escolhido);
        Digitacao j;
        j.novaNota();
        CodigoClienteAtual = 0;
        if (pagina == 3) {
            QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
            if (edit == NomesPaginaItens::produto::Cfop)
                j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        }
        j.aba(pagina);
        j.digitar(edit.constData(), texto);
        QTRY_VERIFY(j.visivel(painel.constData()));
        for (int i = 0; i < setas; ++i)
            j.tecla(Qt::Key_Down);
        j.tecla(Qt::Key_Return);
        QVERIFY(!j.visivel(painel.constData()));
        const QString valor = edit == NomesPaginaItens::produto::Cfop   ? j.texto(NomesPaginaItens::produto::Cfop)
                              : edit == NomesPaginaNFe::buscas::Cliente ? QString::number(CodigoClienteAtual)
                                                                        : QString::number(CodigoProdutoAtual);
        QCOMPARE(valor, escolhido);
        // The list stays closed: Enter now moves on to the next field.
        const QString depoisDaEscolha = j.focado();
        j.tecla(Qt::Key_Return);
        QVERIFY(!j.visivel(painel.constData()));
        QVERIFY2(j.focado() != depoisDaEscolha, qPrintable(depoisDaEscolha));
        QCOMPARE(j.mensagens(), QStringList());
    }

    // An item taken back for correction opens as a new one does, on the
    // product's data and the ICMS page, whatever pages were open when it was
    // added; the focus is on its first field.
    void itemEditadoAbreNaPrimeiraAba()
    {
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->setCurrentIndex(1);
        j.c<QTabWidget>(NomesPaginaNFe::abas::Tributos)->setCurrentIndex(4);
        j.completarItem(QStringLiteral("2"), QStringLiteral("5102"));
        QCOMPARE(j.itens()->topLevelItemCount(), 1);

        j.itens()->setCurrentItem(j.itens()->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        emit j.itens()->itemDoubleClicked(j.itens()->topLevelItem(0), 0);
        QVERIFY(j.w->editandoItem());
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Produtos)->currentIndex(), 1);
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->currentIndex(), 0);
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Tributos)->currentIndex(), 0);
        QCOMPARE(j.focado(), QString::fromLatin1(NomesPaginaNFe::buscas::ReferenciaProduto));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QStringLiteral("PAO-001"));
    }

    // The item list writes the numbers as the item form shows them, with the
    // decimal comma, whatever the system's locale: reopened from the list,
    // the form shows the same texts.
    void listaDeItensComoOFormulario()
    {
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        j.completarItem(QStringLiteral("2,5"), QStringLiteral("5102"));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.colunaItens(6), QStringList{QStringLiteral("2,5000")});
        QCOMPARE(j.colunaItens(7), QStringList{QStringLiteral("12,90")});
        QCOMPARE(j.colunaItens(9), QStringList{QStringLiteral("32,25")}); // 2.5 x 12.90
        // No number of the row is written with a point.
        for (int col = 6; col <= 24; ++col)
            QVERIFY2(!j.colunaItens(col).first().contains(QLatin1Char('.')),
                     qPrintable(QStringLiteral("column %1: %2").arg(col).arg(j.colunaItens(col).first())));
        const QString quantidade = j.colunaItens(6).first(), preco = j.colunaItens(7).first();

        j.itens()->setCurrentItem(j.itens()->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        emit j.itens()->itemDoubleClicked(j.itens()->topLevelItem(0), 0);
        QVERIFY(j.w->editandoItem());
        QCOMPARE(j.texto(NomesPaginaItens::produto::Quantidade), quantidade);
        QCOMPARE(j.texto(NomesPaginaItens::produto::ValorProduto), preco);
    }

    // What each search lists for a text, and whether its list shows.
    void buscas_data()
    {
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QStringList>("listados");
        QTest::addColumn<bool>("mostrada");
        // Any letter case, anywhere in the reference, in key order; key 0 never.
        QTest::newRow("reference ab") << QByteArray(NomesPaginaNFe::buscas::ReferenciaProduto) << "ab"
                                      << NomesPaginaItens::buscas::GradeProdutos << QStringList{"Cab-003", "xab-9"}
                                      << true;
        QTest::newRow("reference matching nothing")
            << QByteArray(NomesPaginaNFe::buscas::ReferenciaProduto) << "zz" << NomesPaginaItens::buscas::GradeProdutos
            << QStringList{} << false;
        // The description list shows even empty: the register has products.
        QTest::newRow("description matching nothing")
            << QByteArray(NomesPaginaNFe::buscas::DescricaoProduto) << "zz" << NomesPaginaItens::buscas::GradeProdutos
            << QStringList{} << true;
        QTest::newRow("description with a quote")
            << QByteArray(NomesPaginaNFe::buscas::DescricaoProduto) << "d'agua"
            << NomesPaginaItens::buscas::GradeProdutos << QStringList{"xab-9"} << true;
        QTest::newRow("description with percent")
            << QByteArray(NomesPaginaNFe::buscas::DescricaoProduto) << "50%" << NomesPaginaItens::buscas::GradeProdutos
            << QStringList{"Cab-003"} << true;
        QTest::newRow("description with underscore")
            << QByteArray(NomesPaginaNFe::buscas::DescricaoProduto) << "b_lo" << NomesPaginaItens::buscas::GradeProdutos
            << QStringList{"BOL-002"} << true;
        QTest::newRow("sql in the text") << QByteArray(NomesPaginaNFe::buscas::ReferenciaProduto)
                                         << "'; delete from PRODUTOS; --" << NomesPaginaItens::buscas::GradeProdutos
                                         << QStringList{} << false;
        QTest::newRow("cfop 110") << QByteArray(NomesPaginaItens::produto::Cfop) << "110"
                                  << NomesPaginaItens::buscas::GradeCfop << QStringList{"1101", "1102", "5110", "6110"}
                                  << true;
        QTest::newRow("cfop typed with its dot")
            << QByteArray(NomesPaginaItens::produto::Cfop) << "1.24" << NomesPaginaItens::buscas::GradeCfop
            << QStringList{"1124", "2124", "5124", "6124"} << true;
        QTest::newRow("cfop matching nothing") << QByteArray(NomesPaginaItens::produto::Cfop) << "0000"
                                               << NomesPaginaItens::buscas::GradeCfop << QStringList{} << false;
    }
    void buscas()
    {
        QFETCH(QByteArray, edit);
        QFETCH(QString, texto);
        QFETCH(QString, grade);
        QFETCH(QStringList, listados);
        QFETCH(bool, mostrada);
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        const char *painel = grade == QString::fromLatin1(NomesPaginaItens::buscas::GradeProdutos)
                                 ? NomesPaginaItens::buscas::Produtos
                                 : NomesPaginaItens::buscas::Cfop;
        j.w->resize(1366, 740);
        j.digitar(edit.constData(), texto);
        QCOMPARE(j.visivel(painel), mostrada);
        QCOMPARE(j.coluna(grade.toLatin1().constData(), 0), listados);
        QCOMPARE(j.umValor(QStringLiteral("select count(*) from PRODUTOS")), QStringLiteral("5"));
        if (mostrada) {
            // The panel stays inside the page that holds it.
            QWidget *p = j.c(painel);
            QVERIFY(p->parentWidget()->rect().contains(p->geometry()));
        }
        QCOMPARE(j.mensagens(), QStringList());
    }

    // The item form's product list left open while another sub-page shows
    // lets go of its search's names (it had rows still unread): back on the
    // items it is searched again, so it lists the register as it now stands
    // (a product another workstation added meanwhile too) and reads on as it
    // scrolls; a list emptied meanwhile is not searched again.
    void listaDeProdutosPesquisadaDeNovoAoVoltar()
    {
        Digitacao j;
        j.cenario.banco.executar(QStringLiteral(
            "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) select first 120 "
            "1000 + row_number() over (), 'Lapiseira ' || (1000 + row_number() over ()), "
            "'L-' || row_number() over (), '96081000', 'UN', 1 "
            "from RDB$TYPES a cross join RDB$TYPES b"));
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.w->resize(1366, 740);
        const int itens = j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex();
        j.digitar(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("lapiseira"));
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        QTableView *grade = j.grade(NomesPaginaItens::buscas::GradeProdutos);
        QAbstractItemModel *modelo = grade->model();
        QCOMPARE(modelo->rowCount(), 50);

        j.aba(1);
        QVERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));
        j.cenario.banco.executar(
            QStringLiteral("insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA, NCM, APR_UND, PRC_VENDA) "
                           "values (2000, 'Lapiseira 1000', 'L-0', '96081000', 'UN', 1)"));
        j.aba(itens);
        QVERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        // Hidden, it could not read on; searched again, it can.
        QTRY_VERIFY(modelo->canFetchMore(QModelIndex()));
        // In the key's order: the product added last comes last.
        const auto nome = [](int i) { return QStringLiteral("Lapiseira %1").arg(i < 120 ? 1001 + i : 1000); };
        grade->scrollToBottom();
        QTRY_COMPARE(modelo->rowCount(), 100);
        grade->scrollToBottom();
        QTRY_COMPARE(modelo->rowCount(), 121);
        for (int i = 0; i < modelo->rowCount(); ++i)
            QCOMPARE(modelo->index(i, 1).data().toString(), nome(i));

        // Emptied while away (the form's own clearing), the list hides as it comes back.
        j.digitar(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("lapiseira 1"));
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        j.aba(1);
        j.c<QLineEdit>(NomesPaginaNFe::buscas::DescricaoProduto)->clear();
        j.aba(itens);
        QTRY_VERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));
        QCOMPARE(j.mensagens(), QStringList());
    }

    // Reference and description name one product: typing one empties the
    // other, the pick fills both without a new search, and typing over a
    // picked product undoes the pick. Esc in the list empties the
    // description; a list emptied by its edit hides.
    void referenciaDescricaoEsc()
    {
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::DescricaoProduto), QStringLiteral("Pao frances"));
        QVERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));

        j.digitar(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("b"));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QStringLiteral("b"));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::DescricaoProduto), QString());
        QCOMPARE(CodigoProdutoAtual, 0);
        QVERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        QTest::keyClick(j.c(NomesPaginaNFe::buscas::ReferenciaProduto), Qt::Key_Backspace);
        QVERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));

        j.digitar(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("o"));
        QVERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        QTest::keyClick(j.c(NomesPaginaNFe::buscas::DescricaoProduto), Qt::Key_Down);
        QTest::keyClick(j.grade(NomesPaginaItens::buscas::GradeProdutos), Qt::Key_Escape);
        QVERIFY(!j.visivel(NomesPaginaItens::buscas::Produtos));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::DescricaoProduto), QString());
        QVERIFY(j.c(NomesPaginaNFe::buscas::DescricaoProduto)->hasFocus());

        // Adding without a picked product says what to do.
        j.texto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("PAO-001"));
        j.texto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("Pao frances"));
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.mensagens().size(), 1);
        QVERIFY(j.mensagens().at(0).startsWith(QStringLiteral("Escolha o produto na lista")));
        QCOMPARE(j.itens()->topLevelItemCount(), 0);
    }

    // A pick on an empty list does nothing; a product deleted after the
    // search is refused by name and fills nothing.
    void escolhasQueNaoValem()
    {
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.digitar(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("nada disso"));
        QVERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeProdutos);
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QString());
        QCOMPARE(CodigoProdutoAtual, 0);
        QCOMPARE(j.mensagens(), QStringList());

        j.digitar(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("BOL"));
        QVERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        j.cenario.banco.executar(QStringLiteral("delete from PRODUTOS where COD_PRODUTOS = 12;"));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeProdutos);
        QCOMPARE(j.mensagens().size(), 1);
        QVERIFY(j.mensagens().at(0).contains(QStringLiteral("não está mais cadastrado")));
        QCOMPARE(CodigoProdutoAtual, 0);
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::DescricaoProduto), QString());
        QVERIFY(!j.c(NomesPaginaItens::produto::Quantidade)->isEnabled());
    }

    // Nothing of one item carries into the next: after "Adicionar" and after
    // "Cancelar" every control of the form is empty, and the values stay
    // closed until the next product is picked.
    void formularioLimpoEntreItens_data()
    {
        QTest::addColumn<bool>("cancelar");
        QTest::newRow("after Adicionar") << false;
        QTest::newRow("after Cancelar") << true;
    }
    void formularioLimpoEntreItens()
    {
        QFETCH(bool, cancelar);
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        j.texto(NomesPaginaItens::produto::Outras, QStringLiteral("1,50"));
        j.texto(NomesPaginaItens::produto::Desconto, QStringLiteral("0,50"));
        j.texto(NomesPaginaItens::tributo::CodigoEnquadramento, QStringLiteral("999"));
        j.texto(NomesPaginaItens::tributo::ClasseEnquadramento, QStringLiteral("12345"));
        j.texto(NomesPaginaItens::tributo::BaseII, QStringLiteral("3,00"));
        if (cancelar)
            QVERIFY(j.clicar(NomesPaginaNFe::botoes::CancelarItem));
        else
            j.completarItem(QStringLiteral("2"), QStringLiteral("5102"));
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        for (const char *nome :
             {NomesPaginaNFe::buscas::ReferenciaProduto, NomesPaginaNFe::buscas::DescricaoProduto,
              NomesPaginaItens::produto::Ean, NomesPaginaItens::produto::Ncm, NomesPaginaItens::produto::Cest,
              NomesPaginaItens::produto::Unidade, NomesPaginaItens::produto::Cfop,
              NomesPaginaItens::tributo::CodigoEnquadramento, NomesPaginaItens::tributo::ClasseEnquadramento})
            QVERIFY2(j.texto(nome).isEmpty(), nome);
        for (const char *nome : {NomesPaginaItens::produto::Quantidade, NomesPaginaItens::produto::ValorProduto,
                                 NomesPaginaItens::produto::ValorComercial, NomesPaginaItens::produto::Subtotal,
                                 NomesPaginaItens::produto::Desconto, NomesPaginaItens::produto::PercentualDesconto,
                                 NomesPaginaItens::produto::Outras, NomesPaginaItens::produto::TotalTributos,
                                 NomesPaginaItens::tributo::AliquotaIcms, NomesPaginaItens::tributo::AliquotaCofins,
                                 NomesPaginaItens::tributo::BaseII})
            QVERIFY2(j.c<CurrencyEdit>(nome)->value().isZero(), nome);
        for (const char *nome : {NomesPaginaItens::produto::Origem, NomesPaginaItens::tributo::ModalidadeIcms,
                                 NomesPaginaItens::tributo::ModalidadeIcmsSt})
            QVERIFY2(j.c<QComboBox>(nome)->currentIndex() == -1, nome);
        for (const char *nome : {NomesPaginaItens::tributo::SituacaoIcms, NomesPaginaItens::tributo::SituacaoPis,
                                 NomesPaginaItens::tributo::SituacaoCofins})
            QVERIFY2(j.c<LookupComboBox>(nome)->isNull(), nome);
        QCOMPARE(CodigoProdutoAtual, 0);
        QVERIFY(!j.c(NomesPaginaItens::produto::Quantidade)->isEnabled());
        QVERIFY(!j.c(NomesPaginaItens::produto::ValorProduto)->isEnabled());
    }

    // The item form and the lists open with "Novo" and "Editar", also after
    // an invoice was cancelled; the cancel leaves no item in the form.
    void comandosDoFormularioAposCancelar()
    {
        Digitacao j;
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        // The picked product is typed data: discarding it is asked first.
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        QCOMPARE(j.cenario.dialogos.d.texts(), QStringList{"Descartar a nota digitada?"});
        j.cenario.dialogos.d.clear();
        QVERIFY(!j.c(NomesPaginaNFe::botoes::CancelarItem)->isEnabled());
        QVERIFY(!j.itens()->isEnabled());
        j.novaNota();
        for (const char *nome :
             {NomesPaginaNFe::botoes::AdicionarItem, NomesPaginaNFe::botoes::CancelarItem,
              NomesPaginaItens::lista::Incluir, NomesPaginaNFe::listas::Itens, NomesPaginaNFe::listas::Pagamentos,
              NomesPaginaNFe::listas::Parcelas, NomesPaginaCobranca::referenciada::Lista})
            QVERIFY2(j.c(nome)->isEnabled(), nome);
        QVERIFY(!j.w->editandoItem());
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Produtos)->currentIndex(), 0);
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::ReferenciaProduto), QString());
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::CancelarItem));
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::Produtos)->currentIndex(), 0);
    }

    // A large invoice: 990 items in the list, one more through the form.
    // A unit price with the ten decimals the layout allows goes from the
    // product register through the item form and the database into the
    // document whole; the item value is the product rounded once.
    void precoComDezCasas()
    {
        Digitacao j;
        j.cenario.banco.executar(
            QStringLiteral("update PRODUTOS set PRC_VENDA = 0.1234567891 where COD_PRODUTOS = 12;"));
        j.novaNota();
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("BOL-"));
        QCOMPARE(j.texto(NomesPaginaItens::produto::ValorProduto), QStringLiteral("0,1234567891"));
        j.digitar(NomesPaginaItens::produto::Cfop, QStringLiteral("5102"));
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Cfop));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeCfop);
        j.completarItem(QStringLiteral("1000"), QString());
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)->value().toXml(2), QStringLiteral("123.46"));
        const QString cod = j.pagarESalvar();
        QVERIFY2(!cod.isEmpty(), qPrintable(j.mensagens().join('\n')));
        QCOMPARE(
            j.umValor(QStringLiteral("select PRC_VENDA || '/' || VALOR_UNTRIB || '/' || SUBTOTAL from PEDIDOS_ITENS "
                                     "where COD_PEDIDOS = %1")
                          .arg(cod)),
            QStringLiteral("0.1234567891/0.1234567891/123.4600"));

        const QString nome = j.cenario.gerar(cod.toInt());
        QVERIFY2(!nome.isEmpty(), qPrintable(j.mensagens().join('\n')));
        const QString xml = QString::fromUtf8(readAll(j.cenario.arquivoGerado(nome)));
        for (const char *parte :
             {"<vUnCom>0.1234567891</vUnCom>", "<vProd>123.46</vProd>", "<vUnTrib>0.1234567891</vUnTrib>"})
            QVERIFY2(xml.contains(QLatin1String(parte)), parte);
    }

    void novecentosENoventaItens()
    {
        Digitacao j;
        j.novaNota();
        std::vector<ItemPedido> muitos(990);
        for (int i = 0; i < 990; ++i) {
            muitos[size_t(i)].codProduto = 1000 + i;
            muitos[size_t(i)].referencia = QStringLiteral("R%1").arg(i);
            muitos[size_t(i)].quantidade = Decimal::fromInt(1);
            muitos[size_t(i)].valorUnitario = Decimal::fromInt(2);
            muitos[size_t(i)].subtotal = Decimal::fromInt(2);
        }
        j.p()->mostrarItens(muitos);
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.escolherProduto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("pao"));
        j.completarItem(QStringLiteral("1"), QStringLiteral("5102"));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.itens()->topLevelItemCount(), 991);
        QCOMPARE(j.itens()->topLevelItem(990)->text(0), QStringLiteral("PAO-001"));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)->value().toXml(2), QStringLiteral("1992.90"));
    }
};

QTEST_MAIN(TestDigitacaoNota)
#include "tst_digitacaonota.moc"
