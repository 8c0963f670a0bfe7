// The item pages through the real main window on a real database: items typed
// into the form and added, the totals, editing, cancelling and removing, the
// save and load of the list, and the generated document of an invoice whose
// items were entered here.

#include "JanelaTeste.h"

#include "core/notas/DeclaracoesImportacao.h"
#include "core/notas/ListasNota.h"
#include "core/notas/PartesNota.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "support/certs/TestCerts.h"
#include "support/xml/ElementTree.h"
#include "support/xml/XmlSchemaCheck.h"
#include "transmission/geracao/CenarioGeracao.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaDeclaracoesImportacao.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaDeclaracoesImportacao.h"
#include "ui/notas/PaginaItens.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/RadioGroup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The SQL texts in this file repeat this number as a literal 101, so a change here has to be made
// in those strings as well.
constexpr int Pedido = 101; // the fixture invoice of "simples-homologacao"

// The fixture's database, the data module connected to it, and the window.
struct JanelaComBanco : JanelaTeste {
    // Being a member of the derived struct, this is built after the JanelaTeste base and would be
    // destroyed before it. The destructor below exists because of that order.
    CenarioGeracao cenario{QStringLiteral("simples-homologacao")};

    // The database is opened before the window is shown, so the window comes up already connected.
    // The recorded dialogs are cleared last: the tests compare the whole message list, and
    // anything reported while opening would otherwise count against them.
    JanelaComBanco()
    {
        abrirBanco(cenario.banco.arquivo.path());
        mostrarAtivada();
        // The invoice controls open as "Novo" and "Editar" open them.
        auto *paginas = c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        w->ControlarComponentesDeUmTab(paginas->widget(3), true);
        cenario.dialogos.d.clear();
    }
    // The window belongs to the base and would outlive `cenario`, so it is dropped here, while the
    // scenario and its database file still exist. Without this, the window would be torn down
    // after the database it works on.
    ~JanelaComBanco() { w.reset(); }
    PaginaItens *p() const { return w->paginaItens(); }
    QTreeWidget *lista() { return c<QTreeWidget>(NomesPaginaNFe::listas::Itens); }
    // The texts come in column order, so an index into the result is a column number of the item
    // list: `linha(0)[7]` is the unit price and `linha(0)[9]` the product total. A column inserted
    // in the middle shifts the indexes used across the tests. `i` must be an existing row.
    QStringList linha(int i)
    {
        QStringList t;
        for (int col = 0; col < lista()->columnCount(); ++col)
            t << lista()->topLevelItem(i)->text(col);
        return t;
    }
    // One string per item with its columns joined by '|', so a single QCOMPARE covers the order of
    // the items and the text of each column, and a failure shows the row that differs.
    QStringList linhas()
    {
        QStringList t;
        for (int i = 0; i < lista()->topLevelItemCount(); ++i)
            t << linha(i).join(QLatin1Char('|'));
        return t;
    }
    // One item through the form: "Incluir", the fields, "Adicionar".
    void adicionar(int produto, const QString &ref, const QString &qtd, const QString &preco, bool comImpostos)
    {
        // A QVERIFY that fails in a helper leaves only the helper; the test that called it goes
        // on. The failure is still recorded, but later checks may then fail as a consequence, so
        // read the first one reported.
        QVERIFY(clicar(NomesPaginaItens::lista::Incluir));
        // This global is the product code the form works with. Here it is set by hand in place of
        // a choice in the product grid; codigosFiscaisDoItem takes the other way and checks that
        // the choice leaves 501 in it.
        CodigoProdutoAtual = produto;
        texto(NomesPaginaNFe::buscas::ReferenciaProduto, ref);
        texto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("Produto ") + ref);
        texto(NomesPaginaItens::produto::Ean, QStringLiteral("7896543210982"));
        texto(NomesPaginaItens::produto::Ncm, QStringLiteral("11010010"));
        texto(NomesPaginaItens::produto::Cest, QStringLiteral("0100300"));
        texto(NomesPaginaItens::produto::Unidade, QStringLiteral("UN"));
        texto(NomesPaginaItens::produto::Cfop, QStringLiteral("5102"));
        texto(NomesPaginaItens::produto::Quantidade, qtd);
        texto(NomesPaginaItens::produto::ValorProduto, preco);
        // The position in this list matches the code that goes out: index 0 becomes orig=0 and, a
        // few lines down, index 3 of the ICMS base mode becomes modBC=3, as the ICMS10 group in
        // itemCst10ComSt shows.
        c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("00"));
        chave(NomesPaginaItens::tributo::SituacaoPis, QStringLiteral("01"));
        chave(NomesPaginaItens::tributo::SituacaoCofins, QStringLiteral("01"));
        c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3);
        // Read only after quantity and price are in, because the form works it out from them: 10 x
        // 10,00 gives "100,00". It stays in the form's own text format, so it can be typed
        // straight back as a tax base.
        const QString subtotal = c<QLineEdit>(NomesPaginaItens::produto::Subtotal)->text();
        // Without taxes the item still carries its situation codes, but no base or rate, so it
        // adds only its product value to the totals. With them, the subtotal serves as the base of
        // ICMS, PIS, COFINS and IPI alike.
        if (comImpostos) {
            texto(NomesPaginaItens::produto::Desconto, QStringLiteral("2,00"));
            texto(NomesPaginaItens::produto::Outras, QStringLiteral("1,00"));
            texto(NomesPaginaItens::tributo::BaseIcms, subtotal);
            texto(NomesPaginaItens::tributo::AliquotaIcms, QStringLiteral("18"));
            texto(NomesPaginaItens::tributo::BasePis, subtotal);
            texto(NomesPaginaItens::tributo::AliquotaPis, QStringLiteral("0,65"));
            texto(NomesPaginaItens::tributo::BaseCofins, subtotal);
            texto(NomesPaginaItens::tributo::AliquotaCofins, QStringLiteral("3"));
            chave(NomesPaginaItens::tributo::SituacaoIpi, QStringLiteral("50"));
            texto(NomesPaginaItens::tributo::CodigoEnquadramento, QStringLiteral("999"));
            texto(NomesPaginaItens::tributo::BaseIpi, subtotal);
            texto(NomesPaginaItens::tributo::AliquotaIpi, QStringLiteral("5"));
            // A fixed amount that agrees with the 5% rate only while the subtotal is 100,00. A
            // caller that wants taxes on another quantity or price has to bring this value into
            // line, or the item's IPI contradicts its own base and rate.
            texto(NomesPaginaItens::tributo::ValorIpi, QStringLiteral("5,00"));
            texto(NomesPaginaItens::produto::TotalTributos, QStringLiteral("12,34"));
        }
        // This checks the click, not the outcome: an item the page refuses passes here too, and
        // the refusal is seen in `cenario.mensagens()`. The tests of refused items depend on that,
        // and the form is then still open with what was typed.
        QVERIFY(clicar(NomesPaginaNFe::botoes::AdicionarItem));
    }
    // The summary page into the invoice row, as the invoice save stores it,
    // under a normal-regime issuer (the items here carry CST codes).
    void guardarResumo()
    {
        // Both updates below run in this one transaction and take effect with the single Commit at
        // the end, before `cenario.gerar` is called. Generating first would build the document
        // from the totals the fixture came with.
        IBTransaction t(&dm.IBDatabase1);
        TransactionGuard g(t);
        IBQuery q(t);
        // An update, so the invoice row must already exist; the fixture supplies it. Freight and
        // change are written as zero whatever the page shows, so a test with a freight on the page
        // could not compare its vNF with the page total through this helper.
        q.setSQL(u"update PEDIDOS set VALOR_TOTALPRODUTO = :P, DESCONTO = :D, BASE_ICMS = :BI, VALOR_ICMS = :I, "
                 u"BASE_ICMS_SUBST = :BS, VALOR_ICMS_SUBST = :S, BASE_IPI = :BP, VALOR_IPI = :IPI, VALOR_PIS = "
                 u":PIS, VALOR_COFINS = :COF, VALOR_TOTAL_II = :II, VTOTTRIB = :T, VALOR_TOTAL_OUTROS = :O, "
                 u"VALOR_TOTALNF = :NF, VALOR_FRETE = 0, VALOR_TROCO = 0, CRT_EMITENTE = '3' "
                 u"where COD_PEDIDOS = 101");
        // The numbers are taken from the summary edits as decimals, not computed again here. When
        // the document's totals are later compared with the same edits, the comparison covers the
        // path from page to row to document.
        q.ParamByName(u"P").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)->value());
        q.ParamByName(u"D").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Desconto)->value());
        q.ParamByName(u"BI").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::BaseIcms)->value());
        q.ParamByName(u"I").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Icms)->value());
        q.ParamByName(u"BS").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::BaseIcmsSt)->value());
        q.ParamByName(u"S").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::IcmsSt)->value());
        q.ParamByName(u"BP").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::BaseIpi)->value());
        q.ParamByName(u"IPI").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Ipi)->value());
        q.ParamByName(u"PIS").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Pis)->value());
        q.ParamByName(u"COF").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Cofins)->value());
        q.ParamByName(u"II").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::ImpostoImportacao)->value());
        q.ParamByName(u"T").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Tributos)->value());
        q.ParamByName(u"O").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Outras)->value());
        q.ParamByName(u"NF").AsDecimal(c<CurrencyEdit>(NomesPaginaItens::totais::Nota)->value());
        q.ExecSQL();
        // The issuer's regime comes from its register when the invoice is generated.
        IBQuery emitente(t);
        emitente.setSQL(u"update SINTEGRA_INFO set CRT = 3 where COD_SINTEGRA_INFO = 1");
        emitente.ExecSQL();
        g.Commit();
    }
    // One payment in cash of `valor`, entered on its page.
    void pagar(const QString &valor)
    {
        // The indexes are positions in the two lists: the first payment form and the second means
        // of payment, which is cash. `valor` is written as a user would type it, with a decimal
        // comma, for instance "9,12".
        c<QComboBox>(NomesPaginaCobranca::pagamento::Forma)->setCurrentIndex(0);
        c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->setCurrentIndex(1);
        c<CurrencyEdit>(NomesPaginaCobranca::pagamento::Valor)->setText(valor);
        QVERIFY(clicar(NomesPaginaCobranca::pagamento::Adicionar));
    }
    // The codes the ICMS situation list offers.
    QStringList situacoesIcms()
    {
        // The codes are read from the item data rather than from the visible text, so the
        // comparisons do not depend on how a situation is described. The order is that of the
        // list.
        auto *l = c<LookupComboBox>(NomesPaginaItens::tributo::SituacaoIcms);
        QStringList t;
        for (int i = 0; i < l->count(); ++i)
            t << l->itemData(i).toString();
        return t;
    }
    void gravar()
    {
        // The parts of the invoice are saved in the order the window registers them, inside one
        // transaction with one Commit, so the items, installments, payments and references of the
        // page reach the database together. The invoice totals are not covered by this;
        // guardarResumo writes them.
        IBTransaction t(&dm.IBDatabase1);
        TransactionGuard g(t);
        for (const ParteNota &parte : w->partesDaNota().partes())
            parte.gravar(t, Pedido, true);
        g.Commit();
    }
    void carregar()
    {
        // The mirror of gravar over the same parts, but ending without a Commit. Tests that want
        // proof that the rows came from the database empty the lists first, since a load that did
        // nothing would otherwise leave the old rows and pass.
        IBTransaction t(&dm.IBDatabase1);
        TransactionGuard g(t);
        for (const ParteNota &parte : w->partesDaNota().partes())
            parte.carregar(t, Pedido);
    }
};

// Turns the success flag into a text: empty when the file was signed, otherwise the reason, which
// the caller can hand to QVERIFY2 as it is. A TestCertStore has to be alive at the call, so the
// callers create one just before.
QString assinar(const QString &arquivo)
{
    QString erro;
    return signWithFirstCertificate(arquivo, &erro) ? QString() : erro;
}

// IPI 50 at 5% of the item's 7.23: the value follows base and rate as typed.
void chaveIpi(JanelaComBanco &j)
{
    // The IPI value itself is not typed, so the 0.36 that itemCst10ComSt reads afterwards is the
    // form's own result. The rate goes in before the base here, while adicionar types the base
    // first, so both orders are exercised.
    j.chave(NomesPaginaItens::tributo::SituacaoIpi, QStringLiteral("50"));
    j.texto(NomesPaginaItens::tributo::CodigoEnquadramento, QStringLiteral("999"));
    j.texto(NomesPaginaItens::tributo::AliquotaIpi, QStringLiteral("5"));
    j.texto(NomesPaginaItens::tributo::BaseIpi, QStringLiteral("7,23"));
}

// The XML decimal text of an edit's Brazilian value.
QString xml(CurrencyEdit *e)
{
    // The list and the edits use a decimal comma, the document a point: an edit showing "141,04"
    // gives "141.04". With two decimals fixed, the result can be compared directly with the
    // amounts in the generated XML.
    return e->value().toXml(2);
}

} // namespace

// Each slot builds its own JanelaComBanco, so list rows, form contents and recorded messages do
// not pass from one test to the next. CodigoProdutoAtual is a global outside that object and keeps
// its last value, which is why the tests set it, or pick a product, before they add an item.
class TestPaginaItens : public QObject {
    Q_OBJECT
private slots:
    // Add -> save -> load round-trips every column in list order, twice, and
    // the invoice generated from those rows is valid and carries the page's totals.
    void itensIdaEVoltaEGeracao()
    {
        JanelaComBanco j;
        // One item with discount, expenses and taxes and one with none, so a total that wrongly
        // repeats or skips an item shows up. The second has a three-decimal price whose total
        // needs rounding.
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("10"), QStringLiteral("10,00"), true);
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("3"), QStringLiteral("12,345"), false);
        // An empty message list is the proof that neither item was refused, and the text of a
        // refusal is printed if there was one.
        QVERIFY2(j.cenario.mensagens().isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
        QCOMPARE(j.lista()->topLevelItemCount(), 2);
        QCOMPARE(j.lista()->topLevelItem(0)->text(0), QStringLiteral("A-1")); // items in the order entered
        const QStringList a = j.linha(0);
        QCOMPARE(a[6], QStringLiteral("10,0000")); // the quantity with the 4 decimals it keeps
        QCOMPARE(a[9], QStringLiteral("100,00"));
        QCOMPARE(a[12], QStringLiteral("18,00")); // 18% of 100.00
        // 0.65% of 100.00 is also 0.65, so rate and amount read the same for this item. The rate
        // is the column before this one: itemCst10ComSt reads its 1,6533 from column 17.
        QCOMPARE(a[18], QStringLiteral("0,65"));
        QCOMPARE(a[22], QStringLiteral("2,00")); // rate of a 2.00 discount on 100.00
        // The discount is spread over the quantity: (100.00 - 2.00) / 10 = 9.80.
        QCOMPARE(a[8], QStringLiteral("9,80"));  // net unit value
        QCOMPARE(a[45], QStringLiteral("0100300"));
        QCOMPARE(j.linha(1)[9], QStringLiteral("37,04"));  // 3 x 12.345 -> 37.035 -> 37.04
        // The price column shows at least two decimals and more when the price has them: "12,345"
        // here, "10,00" for the first item.
        QCOMPARE(j.linha(1)[7], QStringLiteral("12,345")); // the price with its decimals
        QCOMPARE(a[7], QStringLiteral("10,00"));

        // 100 + 37.04 + IPI 5 - discount 2 = 140.04, plus other expenses 1.00
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)), QStringLiteral("141.04"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)), QStringLiteral("137.04"));
        // Only the first item has an ICMS base and rate, so the total is its 18% of 100.00 and
        // nothing from the second.
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Icms)), QStringLiteral("18.00"));
        // The label writes the amount with a point, unlike the list columns and edits, which use a
        // comma. The payment page's label has to repeat the same text.
        QCOMPARE(j.c<QLabel>(NomesPaginaItens::lista::TotalNota)->text(), QStringLiteral("Total da Nota: R$ 141.04"));
        QCOMPARE(j.c<QLabel>(NomesPaginaItens::lista::TotalPagamento)->text(),
                 j.c<QLabel>(NomesPaginaItens::lista::TotalNota)->text());

        // The document needs its payment: one in cash, entered on its page.
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Forma)->setCurrentIndex(0);
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->setCurrentIndex(1);
        // The whole invoice total, 141.04, so the payment covers the invoice exactly.
        j.c<CurrencyEdit>(NomesPaginaCobranca::pagamento::Valor)->setText(QStringLiteral("141,04"));
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));

        // The rows as they stand before any save. Both loads below are compared with this one
        // snapshot, so a small loss in each round cannot go unnoticed by comparing only
        // neighbouring rounds.
        const QStringList antes = j.linhas();
        j.gravar();
        // Empties the item list so that the rows compared after carregar can only have come from
        // the database.
        j.p()->mostrarItens({});
        j.carregar();
        QCOMPARE(j.linhas(), antes);
        const std::vector<ItemPedido> primeira = j.p()->itens();
        // The second round saves what was loaded instead of what was typed. It catches a value
        // that is shown correctly after a load but is not carried back into the next save.
        j.gravar();
        j.carregar();
        QCOMPARE(j.linhas(), antes);
        // Reference and item number are glued together, so "A-1" with number 1 reads "A-11" and
        // "B-2" with number 2 reads "B-22". The result also shows that the second save replaced
        // the rows instead of adding two more.
        QCOMPARE(j.cenario.banco.valor(QStringLiteral("select list(REF_PRODUTOS || NUM_ITEM) from (select * from "
                                                      "PEDIDOS_ITENS where COD_PEDIDOS = 101 order by NUM_ITEM)")),
                 QStringLiteral("A-11,B-22"));

        // The header stores the summary as the invoice save does; then the
        // existing generation builds the document from what was saved here.
        j.guardarResumo();
        // An empty name means the generation failed, and the recorded messages then say why. It
        // must come after guardarResumo, since the document's totals are read from the stored
        // invoice.
        const QString nome = j.cenario.gerar(Pedido);
        QVERIFY2(!nome.isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
        const QString arquivo = j.cenario.arquivoGerado(nome);
        const ElementTree arvore = parseElementTree(readAll(arquivo));
        const ElementTree *tot =
            arvore.find(QStringLiteral("ICMSTot"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
        QVERIFY(tot);
        // Looks among the direct children of ICMSTot. A missing element comes back as "<ausente>",
        // so the comparison fails with a readable text instead of matching an empty value by
        // accident.
        auto em = [&](const char *nomeElemento) {
            for (const ElementTree &f : tot->children)
                if (f.name == QLatin1String(nomeElemento))
                    return f.text;
            return QStringLiteral("<ausente>");
        };
        QCOMPARE(em("vNF"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)));
        QCOMPARE(em("vProd"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)));
        QCOMPARE(em("vICMS"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Icms)));
        // The taxes come from the first item alone: IPI 5.00, PIS 0.65 and COFINS 3.00 on its base
        // of 100.00. They are compared with the page, so the check is that both sides agree, not
        // what the amounts are.
        QCOMPARE(em("vIPI"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Ipi)));
        QCOMPARE(em("vPIS"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Pis)));
        QCOMPARE(em("vCOFINS"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Cofins)));
        QCOMPARE(em("vDesc"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Desconto)));
        QCOMPARE(em("vOutro"), xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Outras)));
        // The prices go out as typed: 3 x 12.345 is the item's 37.04.
        QStringList precos;
        for (const ElementTree &det :
             arvore.find(QStringLiteral("infNFe"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"))->children) {
            if (det.name != QLatin1String("det"))
                continue;
            // The product group is the first child of each `det`, which is why `front()` is
            // enough. The three fields are collected in document order, so the expected list below
            // holds unit price, total and taxable unit price for the first item, then the same for
            // the second.
            for (const ElementTree &f : det.children.front().children) {
                if (f.name == QLatin1String("vUnCom") || f.name == QLatin1String("vUnTrib") ||
                    f.name == QLatin1String("vProd"))
                    precos << f.name + QLatin1Char('=') + f.text;
            }
        }
        QCOMPARE(precos, QStringList({QStringLiteral("vUnCom=10.00"), QStringLiteral("vProd=100.00"),
                                      QStringLiteral("vUnTrib=10.00"), QStringLiteral("vUnCom=12.345"),
                                      QStringLiteral("vProd=37.04"), QStringLiteral("vUnTrib=12.345")}));

        // Placed after the comparisons with the page, so those still run where the shared schema
        // is not available and only the signing and the validation are left out.
        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        // The NF-e schema requires the signature element, so the file is signed before it is
        // validated. The signature is written into the same file, which is why it is read again
        // for the schema check.
        const QString erro = assinar(arquivo);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        keepArtifact(arquivo, QStringLiteral("tst_paginaitens"));
        const QStringList erros =
            schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
        Q_UNUSED(primeira);
    }

    // A product is added once; "Cancelar" on an item under edit whose form no
    // longer passes its check gives the item back as it was, in its place.
    void edicaoECancelamento()
    {
        // Three items at 5.00 with quantities 1, 2 and 3 give totals of 5, 10 and 15. Since they
        // differ, the summary tells which item is missing at any moment.
        JanelaComBanco j;
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("1"), QStringLiteral("5"), false);
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("2"), QStringLiteral("5"), false);
        j.adicionar(503, QStringLiteral("C-3"), QStringLiteral("3"), QStringLiteral("5"), false);
        // The same product with another quantity and price: it is refused even so, and the first
        // entry of 502 keeps its values.
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("9"), QStringLiteral("9"), false);
        QCOMPARE(j.cenario.mensagens(), QStringList{QString::fromUtf8("Produto já adicionado.")});
        // The refused item is still in the form, so it is cancelled before going on. The three
        // rows must then be what was added, with no trace of the fourth attempt.
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::CancelarItem));
        const QStringList antes = j.linhas();
        QCOMPARE(antes.size(), 3);

        j.cenario.dialogos.d.clear();
        // The handler is called directly and works on the current row, so the row has to be chosen
        // first.
        j.lista()->setCurrentItem(j.lista()->topLevelItem(1));
        // The answer is queued before the call because the handler asks for confirmation while it
        // runs. The same order holds wherever a Yes is queued in this file.
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        j.p()->sListView1DblClick();
        QVERIFY(j.w->editandoItem());
        // While an item is being edited it is out of the list, so three rows become two, and the
        // summary drops from 30.00 to 5 + 15 = 20.00.
        QCOMPARE(j.lista()->topLevelItemCount(), 2);
        QCOMPARE(j.c<QLineEdit>(NomesPaginaNFe::buscas::ReferenciaProduto)->text(), QStringLiteral("B-2"));
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaItens::tributo::SituacaoPis)->keyValue().toString(),
                 QStringLiteral("01"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)),
                 QStringLiteral("20.00")); // the quick summary without it
        // Emptying a required field makes the form fail its check. Cancelling must not go by the
        // form's present contents, or the item would be lost or come back without its reference.
        j.c<QLineEdit>(NomesPaginaNFe::buscas::ReferenciaProduto)->clear();
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::CancelarItem));
        QVERIFY(!j.w->editandoItem());
        // The whole list is compared, so the item must return to the second position with each
        // column as it was, not merely reappear at the end.
        QCOMPARE(j.linhas(), antes);
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)), QStringLiteral("30.00"));

        // Editing and adding again keeps the item in its place, with its new values.
        j.lista()->setCurrentItem(j.lista()->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        j.p()->sListView1DblClick();
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("4"));
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.lista()->topLevelItem(0)->text(0), QStringLiteral("A-1"));
        QCOMPARE(j.lista()->topLevelItem(0)->text(9), QStringLiteral("20,00"));
        // The first item is now 4 x 5.00 = 20.00, and with the other two, 20 + 10 + 15 = 45.00.
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)), QStringLiteral("45.00"));
    }

    // "Excluir Item" removes the item's declarations and additions only with
    // the save, in its transaction; a load (a cancelled edit) keeps them.
    void exclusaoAguardaAGravacao()
    {
        JanelaComBanco j;
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("1"), QStringLiteral("5"), false);
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("1"), QStringLiteral("5"), false);
        // The items are saved first because a declaration refers to the key of an item row, which
        // exists only once the row is in the database.
        j.gravar();
        {
            IBTransaction t(&j.dm.IBDatabase1);
            TransactionGuard g(t);
            // The rows are read back to learn the keys they were given. In list order, `itens[1]`
            // is B-2, the item removed further down.
            const auto itens = CarregarPedidosItens(t, Pedido);
            for (int k = 0; k < 2; ++k) {
                DeclaracaoImportacao di;
                di.codPedidos = Pedido;
                di.codPedidosItens = itens[1].codPedidosItens;
                di.codProdutos = itens[1].codProduto;
                di.numero = QStringLiteral("DI-%1").arg(k);
                di.ufAduaneiro = QStringLiteral("SP");
                di.codUfAduaneiro = 35;
                // The insert leaves the new key in `di.codImportacao`, and the addition on the
                // next lines is tied to its declaration through it. The addition therefore cannot
                // be inserted first.
                InserirDeclaracao(t, di);
                AdicaoImportacao ad;
                ad.codImportacao = di.codImportacao;
                InserirAdicao(t, ad);
            }
            g.Commit();
        }
        // Both counts in one text, declarations before additions, so "2/2" means two of each.
        // `rdb$database` is Firebird's one-row system table, used here to get a single result row.
        const QString contar = QStringLiteral("select (select count(*) from IMPORTACAO_NFE) || '/' || (select count(*) "
                                              "from ADICAO_IMPORTACAO_NFE) from rdb$database");
        QCOMPARE(j.cenario.banco.valor(contar), QStringLiteral("2/2"));

        j.lista()->setCurrentItem(j.lista()->topLevelItem(1));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        // The item leaves the list at once, but the counts stay at 2/2 because nothing has been
        // saved yet.
        j.p()->E1Click();
        QCOMPARE(j.lista()->topLevelItemCount(), 1);
        QCOMPARE(j.cenario.banco.valor(contar), QStringLiteral("2/2"));
        j.carregar(); // the edit cancelled: everything stays
        QCOMPARE(j.lista()->topLevelItemCount(), 2);
        // This save comes after the load that undid the removal. If the load left the removal
        // pending, the declarations would disappear here, one step after the user had cancelled.
        j.gravar();
        QCOMPARE(j.cenario.banco.valor(contar), QStringLiteral("2/2"));

        j.lista()->setCurrentItem(j.lista()->topLevelItem(1));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        j.p()->E1Click();
        // The same removal, this time followed by a save and not by a load: the declarations,
        // their additions and the item row all go, and A-1 is the only item left.
        j.gravar();
        QCOMPARE(j.cenario.banco.valor(contar), QStringLiteral("0/0"));
        QCOMPARE(j.cenario.banco.valor(QStringLiteral("select list(REF_PRODUTOS) from PEDIDOS_ITENS where "
                                                      "COD_PEDIDOS = 101")),
                 QStringLiteral("A-1"));
    }

    // Installments, payments and references: limits, refusals, and the lists
    // saved through the invoice's parts and loaded back in their order, twice.
    void cobrancaPagamentoReferencias()
    {
        JanelaComBanco j;
        auto *c = j.w->paginaCobranca();
        // Fills the three installment fields and clicks the add button. Like adicionar, it checks
        // only that the click happened; a refused date or a full list is seen in the messages and
        // the row count.
        const auto duplicata = [&](const QString &n, const QString &data, const QString &v) {
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Numero)->setText(n);
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Vencimento)->setText(data);
            j.c<CurrencyEdit>(NomesPaginaCobranca::cobranca::Valor)->setText(v);
            QVERIFY(j.clicar(NomesPaginaCobranca::cobranca::Adicionar));
        };
        // Entered out of order on purpose: a dated one, one with no date, which is accepted, and
        // one with 31 February, which is refused. Two rows remain, and only the refused date
        // leaves a message.
        duplicata("003", "01/03/2025", "30,30");
        duplicata("001", "", "10");
        duplicata("002", "31/02/2025", "5");
        QCOMPARE(j.cenario.mensagens(), QStringList{QString::fromUtf8("Data de vencimento inválida: informe a data "
                                                                      "como dd/mm/aaaa.")});
        // In due-date order: the dated one first, one without a date last.
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItemCount(), 2);
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItem(0)->text(0), QStringLiteral("003"));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItem(1)->text(0), QStringLiteral("001"));

        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Forma)->setCurrentIndex(1);
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->setCurrentIndex(3);
        // Setting the index from code does not emit `activated`, which Qt sends for a user's
        // choice. It is emitted by hand so that the page reacts and opens the card fields.
        emit j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->activated(3);
        QVERIFY(j.c<QGroupBox>(NomesPaginaCobranca::pagamento::Cartao)->isEnabled());
        j.c<CurrencyEdit>(NomesPaginaCobranca::pagamento::Valor)->setText("40,40");
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::TipoIntegracao)->setCurrentIndex(2);
        j.c<QLineEdit>(NomesPaginaCobranca::pagamento::Credenciadora)->setText("12345678000190");
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Bandeira)->setCurrentIndex(2);
        j.c<QLineEdit>(NomesPaginaCobranca::pagamento::Autorizacao)->setText("AUT1");
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        // Adding the card payment closes the card fields again, so the next payment, which has no
        // card, does not start with them open.
        QVERIFY(!j.c<QGroupBox>(NomesPaginaCobranca::pagamento::Cartao)->isEnabled());
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Forma)->setCurrentIndex(0);
        j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->setCurrentIndex(10);
        j.c<CurrencyEdit>(NomesPaginaCobranca::pagamento::Valor)->setText("1");
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        // The card payment was added first but is in row 1, below the one added after it. The
        // three columns hold the codes of the choices made above: index 3 of the means gives "03",
        // index 2 of the brand "02", and index 2 of the integration type "2".
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItem(1)->text(7), QStringLiteral("03"));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItem(1)->text(8), QStringLiteral("02"));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItem(1)->text(3), QStringLiteral("2"));

        j.cenario.dialogos.d.clear();
        j.c<RadioGroup>(NomesPaginaCobranca::referenciada::TipoDocumento)->setItemIndex(2);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::Numero)->setText("123");
        // Refused for want of the state. The fields keep what was typed, so below only the state
        // and the year and month are filled in before the second attempt, and the number 123 is
        // not typed again.
        QVERIFY(j.clicar(NomesPaginaCobranca::referenciada::Adicionar));
        QCOMPARE(j.cenario.mensagens(), QStringList{QStringLiteral("Informe a UF da nota fiscal referenciada.")});
        j.c<LookupComboBox>(NomesPaginaCobranca::referenciada::Uf)->setKeyValue(35);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::AnoMes)->setText("2401");
        QVERIFY(j.clicar(NomesPaginaCobranca::referenciada::Adicionar));
        j.c<RadioGroup>(NomesPaginaCobranca::referenciada::TipoDocumento)->setItemIndex(0);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::Chave)
            ->setText("35241212345678000190550010000000171123456780");
        // A series means nothing for a reference made by its access key. It is typed here so that
        // the check of row 0 can show that it was dropped rather than stored with the key.
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::Serie)->setText("ignorada");
        QVERIFY(j.clicar(NomesPaginaCobranca::referenciada::Adicionar));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista)->topLevelItemCount(), 2);
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista)->topLevelItem(0)->text(2),
                 QString()); // NF-e keeps only its key
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista)->topLevelItem(1)->text(8),
                 QStringLiteral("35"));

        // Flattens a list into its cell texts, row after row, so the state of a list before and
        // after a load can be compared in one step.
        const auto textos = [](QTreeWidget *l) {
            QStringList t;
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                for (int col = 0; col < l->columnCount(); ++col)
                    t << l->topLevelItem(i)->text(col);
            return t;
        };
        const QStringList dup = textos(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)),
                          pag = textos(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)),
                          ref = textos(j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista));
        // The first pass saves what was typed, the second what the first pass loaded. The lists
        // are emptied in between, so the rows compared can only come from the load.
        for (int vez = 0; vez < 2; ++vez) {
            j.gravar();
            j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->clear();
            j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->clear();
            j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista)->clear();
            j.carregar();
            QCOMPARE(textos(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)), dup);
            QCOMPARE(textos(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)), pag);
            // For the references only the first nine cells are compared; cells after those are
            // outside this check.
            QCOMPARE(textos(j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista)).mid(0, 9), ref.mid(0, 9));
        }
        // An installment without a date is stored with a null due date. Installment 001 is the one
        // expected here, and 003 keeps its date.
        QCOMPARE(
            j.cenario.banco.valor("select count(*) from COBRANCA_NFE where COD_PEDIDOS = 101 and DATA_VENC is null"),
            QStringLiteral("1"));

        // A bank slip taken back into the fields chooses its item again.
        j.cenario.dialogos.d.clear();
        // Row 0 is the payment of 1,00 made with index 10 of the means list, the bank slip. Taking
        // it back for editing also removes it from the list, so one payment remains at the end of
        // this block.
        j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)
            ->setCurrentItem(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        c->sListView5DblClick();
        // The two blanks at the end are part of the list's text, so they have to stay in the
        // expected value.
        QCOMPARE(j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio)->currentText(),
                 QString::fromUtf8("15 - Boleto Bancário  "));
        QCOMPARE(j.c<QComboBox>(NomesPaginaCobranca::pagamento::Forma)->currentIndex(), 0);
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItemCount(), 1);

        // Two installments are already there, so the first eight of these ten fill the list to its
        // limit of ten. The last two are refused, each leaving the list as it is.
        for (int k = 0; k < 10; ++k)
            duplicata(QString::number(k), "", "1");
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItemCount(), 10);
        QCOMPARE(j.cenario.mensagens().last(), QStringLiteral("Limite de itens atingido."));
    }

    // Declarations of a saved item: refused without the clearance state, keys
    // from the inserts so two declarations of one product keep their own
    // additions, dates stored "yyyy-mm-dd", removals taking their additions,
    // and the declarations following their item through the next saves.
    void declaracoesDeImportacao()
    {
        JanelaComBanco j;
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("1"), QStringLiteral("5"), false);
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("1"), QStringLiteral("5"), false);
        // Declarations hang on a saved item, so the items are saved and loaded again to give the
        // page rows with their database keys.
        j.gravar();
        j.carregar();
        PaginaDeclaracoesImportacao *imp = j.w->paginaImportacao();
        // Entering the item box is what fills it with the invoice's items. The handler is called
        // directly because the test never moves the focus there.
        imp->sDBLookupComboBox19Enter();
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)->count(), 2);
        // The item is found by its description, which adicionar builds as "Produto " plus the
        // reference. The position in the list is therefore of no importance.
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
            ->setCurrentIndex(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
                                  ->findText(QStringLiteral("Produto A-1")));
        imp->MostrarImportacoes();
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItemCount(), 0);

        // Starts a new declaration and fills it in, leaving out only the clearance state. The
        // caller decides whether to give it, which lets the first save be refused for exactly that
        // reason.
        const auto declarar = [&](const QString &numero) {
            imp->sButton4Click();
            j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::Numero)->setText(numero);
            j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::Data)->setText(QStringLiteral("05/03/2024"));
            j.c<QComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::Transporte)->setCurrentIndex(4);
            j.c<QComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::Tipo)->setCurrentIndex(1);
            j.c<CurrencyEdit>(NomesPaginaDeclaracoesImportacao::declaracao::Afrmm)->setText(QStringLiteral("10,50"));
            j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::LocalAduaneiro)
                ->setText(QStringLiteral("Santos"));
            j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::DataAduaneiro)
                ->setText(QStringLiteral("09/03/2024"));
        };
        declarar(QStringLiteral("DI-1"));
        j.cenario.dialogos.d.clear();
        imp->sButton5Click();
        QCOMPARE(j.cenario.mensagens(),
                 QStringList{QString::fromUtf8("Informe a UF do desembaraço aduaneiro da declaração de importação.")});
        // The refused declaration is still in the fields, so adding the state is enough for the
        // same DI-1 to be saved on the second try.
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::UfAduaneiro)->setKeyValue(35);
        imp->sButton5Click();
        declarar(QStringLiteral("DI-2"));
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::UfAduaneiro)->setKeyValue(35);
        imp->sButton5Click();
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItemCount(), 2);
        // The later declaration comes first in the list. The loop below relies on this when it
        // takes row 1 as DI-1 and row 0 as DI-2.
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(0)->text(0),
                 QStringLiteral("DI-2"));
        // Checks how the form is stored: 05/03/2024 becomes 2024-03-05, the transport and type are
        // the indexes 4 and 1, and state key 35 is saved as "SP". The acquirer's state was not
        // filled in and is stored as 0.
        QCOMPARE(j.cenario.banco.valor("select list(DATA || ' ' || DATA_ADUANEIRO || ' ' || COD_TRANSPORTE || ' ' || "
                                       "COD_TIPO_IMPORTACAO || ' ' || UF_ADUANEIRO || ' ' || COD_UF_ADQUIRENTE, ';') "
                                       "from IMPORTACAO_NFE"),
                 QString::fromUtf8("2024-03-05 2024-03-09 4 1 SP 0;2024-03-05 2024-03-09 4 1 SP 0"));

        // Gives each declaration one addition, DI-1 first. Both belong to the same product, so an
        // addition looked up by product instead of by declaration key would end up under the wrong
        // one.
        for (int linha : {1, 0}) {
            j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)
                ->setCurrentItem(
                    j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(linha));
            imp->A1Click();
            j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::adicao::Numero)->setText(QString::number(linha + 1));
            j.c<CurrencyEdit>(NomesPaginaDeclaracoesImportacao::adicao::Desconto)->setText(QStringLiteral("1,50"));
            imp->sButton3Click();
            imp->sButton8Click();
        }
        // Each addition carries the number of its declaration as text and its key as a link.
        // Putting the two numbers side by side shows that both point to the same declaration.
        QCOMPARE(j.cenario.banco.valor("select list(a.NUMERO_IMPORTACAO || '=' || d.NUMERO, ';') from "
                                       "ADICAO_IMPORTACAO_NFE a join IMPORTACAO_NFE d on d.COD_IMPORTACAO = "
                                       "a.COD_IMPORTACAO"),
                 QStringLiteral("DI-1=DI-1;DI-2=DI-2"));

        // The invoice saved again: the declarations follow the new item row.
        j.gravar();
        // The join goes through the item's key. A declaration still holding the key of the row as
        // it was before the save would find no partner, and the count would fall below two.
        QCOMPARE(j.cenario.banco.valor("select count(*) from IMPORTACAO_NFE d join PEDIDOS_ITENS i on "
                                       "i.COD_PEDIDOS_ITENS = d.COD_PEDIDOS_ITENS where i.REF_PRODUTOS = 'A-1'"),
                 QStringLiteral("2"));

        // The save gave the item a new row, so the page is loaded, the item box filled and the
        // item chosen once more before the declarations are shown.
        j.carregar();
        imp->sDBLookupComboBox19Enter();
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
            ->setCurrentIndex(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
                                  ->findText(QStringLiteral("Produto A-1")));
        imp->MostrarImportacoes();
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItemCount(), 2);
        j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)
            ->setCurrentItem(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(1));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        // Removes the declaration in row 1, DI-1, directly in the database. Its addition goes with
        // it, and the one left belongs to DI-2.
        imp->E5Click();
        QCOMPARE(j.cenario.banco.valor("select list(NUMERO_IMPORTACAO) from ADICAO_IMPORTACAO_NFE"),
                 QStringLiteral("DI-2"));
        j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)
            ->setCurrentItem(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(0));
        imp->A1Click();
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::adicao::Lista)->topLevelItemCount(), 1);
        j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::adicao::Lista)
            ->setCurrentItem(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::adicao::Lista)->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        // Here only the addition is removed. The declaration DI-2 stays, as the two counts show:
        // no additions, one declaration.
        imp->E4Click();
        QCOMPARE(j.cenario.banco.valor("select count(*) from ADICAO_IMPORTACAO_NFE"), QStringLiteral("0"));
        QCOMPARE(j.cenario.banco.valor("select count(*) from IMPORTACAO_NFE"), QStringLiteral("1"));
    }

    // A unit price keeps its decimals from the form to the list, the database
    // and back into the form: a quantity corrected later is priced at 0.125,
    // not 0.13.
    void precoComDecimais()
    {
        JanelaComBanco j;
        // The quantity of 1000 makes a lost decimal visible: at 0.125 the total is 125.00, while a
        // price rounded to 0.13 would give 130.00.
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("1000"), QStringLiteral("0,125"), false);
        j.adicionar(502, QStringLiteral("B-2"), QStringLiteral("3"), QStringLiteral("2"), false);
        QVERIFY2(j.cenario.mensagens().isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
        QCOMPARE(j.linha(0)[7], QStringLiteral("0,125"));
        QCOMPARE(j.linha(0)[9], QStringLiteral("125,00"));
        QCOMPARE(j.linha(1)[7], QStringLiteral("2,00"));
        j.gravar();
        // The price is kept with ten decimals and the subtotal with four, and the taxable unit
        // price receives the same value as the sale price. These texts change if the scale of the
        // columns changes.
        QCOMPARE(j.cenario.banco.valor(QStringLiteral("select PRC_VENDA || '/' || VALOR_UNTRIB || '/' || SUBTOTAL from "
                                                      "PEDIDOS_ITENS where REF_PRODUTOS = 'A-1'")),
                 QStringLiteral("0.1250000000/0.1250000000/125.0000"));
        // The list is emptied first, so the 0,125 checked after the load has come from the
        // database.
        j.p()->mostrarItens({});
        j.carregar();
        QCOMPARE(j.linha(0)[7], QStringLiteral("0,125"));

        j.lista()->setCurrentItem(j.lista()->topLevelItem(0));
        j.cenario.dialogos.d.queueButton(Dialogs::Yes);
        j.p()->sListView1DblClick();
        QCOMPARE(j.c<QLineEdit>(NomesPaginaItens::produto::ValorProduto)->text(), QStringLiteral("0,125"));
        // Changing the quantity makes the form price the item again from the price it shows: 2000
        // x 0.125 = 250.00. A form reopened with 0,13 would give 260.00.
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("2000"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::produto::Subtotal)), QStringLiteral("250.00"));
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.linha(0)[7], QStringLiteral("0,125"));
        QCOMPARE(j.linha(0)[9], QStringLiteral("250,00"));
        // 250.00 from the corrected item plus 3 x 2.00 from the other.
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Produtos)), QStringLiteral("256.00"));

        // Prices of five and of ten decimals are kept whole, and the item is
        // priced at them.
        j.adicionar(503, QStringLiteral("C-3"), QStringLiteral("1000"), QStringLiteral("0,12345"), false);
        QCOMPARE(j.linha(2)[7], QStringLiteral("0,12345"));
        QCOMPARE(j.linha(2)[9], QStringLiteral("123,45"));
        // 3 x 0.3333333333 = 0.9999999999, which rounds to 1.00. Only the total is rounded; the
        // price keeps its ten decimals.
        j.adicionar(504, QStringLiteral("D-4"), QStringLiteral("3"), QStringLiteral("0,3333333333"), false);
        QCOMPARE(j.linha(3)[7], QStringLiteral("0,3333333333"));
        QCOMPARE(j.linha(3)[9], QStringLiteral("1,00"));

        // A price the database cannot keep is refused when the item is added.
        j.cenario.dialogos.d.clear();
        j.adicionar(505, QStringLiteral("E-5"), QStringLiteral("1"), QStringLiteral("1.000.000.000,00"), false);
        QCOMPARE(j.cenario.mensagens(), QStringList{QStringLiteral("O item não foi adicionado:\nValor Un Produto (R$): "
                                                                   "passa do maior valor que se pode guardar "
                                                                   "(922.337.203,68).")});
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Itens)->topLevelItemCount(), 4);
    }

    // The ICMS situation list follows the issuer the invoice shows: CSOSN for
    // the simple national regime, CST for the sublimit and the normal regime;
    // a regime changed after "Incluir" counts when the list drops down.
    void situacoesSeguemORegimeDoEmitente()
    {
        JanelaComBanco j;
        auto *regime = j.c<QComboBox>(NomesPaginaCabecalho::emitente::Regime);
        auto *icms = j.c<LookupComboBox>(NomesPaginaItens::tributo::SituacaoIcms);
        // The lists are compared whole, so codes and order both count. They are the situations the
        // test data offers; a code added there has to be added here too.
        const QStringList cst{QStringLiteral("00"), QStringLiteral("10")};
        const QStringList csosn{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("202"),
                                QStringLiteral("400"), QStringLiteral("900")};
        regime->setCurrentIndex(2); // over the sublimit (CRT 2)
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        QCOMPARE(j.situacoesIcms(), cst);
        regime->setCurrentIndex(1); // simple national (CRT 1)
        // Opening the list is what makes it follow the regime just chosen, and it is closed at
        // once because only its contents matter. The regime changed while an item was already in
        // the form.
        icms->showPopup();
        icms->hidePopup();
        QCOMPARE(j.situacoesIcms(), csosn);
        j.chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("202"));
        regime->setCurrentIndex(3); // normal regime (CRT 3)
        icms->showPopup();
        icms->hidePopup();
        QCOMPARE(j.situacoesIcms(), cst);
        // 202 belongs to the simple national list. If the choice survived the change of regime, an
        // item of a normal-regime issuer could be added with a code that no longer applies to it.
        QVERIFY(icms->isNull()); // a CSOSN chosen before is no longer offered
    }

    // A CST 10 item: its ST fields open, the item asks for its ST values and
    // CEST, a 4% rate on a small base stays 4% with its value rounded once,
    // and the document generated from what the page saved is valid, its vNF
    // (with the ST) the page's total.
    void itemCst10ComSt()
    {
        JanelaComBanco j;
        // Set before "Incluir" so that the situation list opens with the CST codes, which include
        // the 10 chosen below.
        j.c<QComboBox>(NomesPaginaCabecalho::emitente::Regime)->setCurrentIndex(3);
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        CodigoProdutoAtual = 601;
        j.texto(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("ST-1"));
        j.texto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("Produto com ST"));
        j.texto(NomesPaginaItens::produto::Ean, QStringLiteral("7896543210982"));
        j.texto(NomesPaginaItens::produto::Ncm, QStringLiteral("22011000"));
        // Left empty on purpose: it is one of the four fields the first attempt to add must report
        // as missing.
        j.texto(NomesPaginaItens::produto::Cest, QString());
        j.texto(NomesPaginaItens::produto::Unidade, QStringLiteral("UN"));
        j.texto(NomesPaginaItens::produto::Cfop, QStringLiteral("5405"));
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("3"));
        j.texto(NomesPaginaItens::produto::ValorProduto, QStringLiteral("2,41"));
        j.c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        auto *icms = j.c<LookupComboBox>(NomesPaginaItens::tributo::SituacaoIcms);
        auto *grupoSt = j.c<QWidget>(NomesPaginaItens::tributo::GrupoIcmsSt);
        // `isHidden` tells whether the group itself was hidden, whatever page is on top.
        // `isVisible` would also be false when only a parent is not showing, and the check would
        // prove nothing.
        QVERIFY(grupoSt->isHidden());
        j.chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("10"));
        // The choice was made from code, which does not emit `activated`, so it is emitted here
        // for the page to open the ST fields.
        emit icms->activated(icms->currentIndex());
        QVERIFY(!grupoSt->isHidden());
        QVERIFY(j.c<QWidget>(NomesPaginaItens::tributo::BaseIcms)->isEnabled()); // CST 10 has its own ICMS too
        j.chave(NomesPaginaItens::tributo::SituacaoPis, QStringLiteral("01"));
        j.chave(NomesPaginaItens::tributo::SituacaoCofins, QStringLiteral("01"));
        j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3);
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::produto::Subtotal)), QStringLiteral("7.23"));
        j.texto(NomesPaginaItens::tributo::BaseIcms, QStringLiteral("7,23"));
        j.texto(NomesPaginaItens::tributo::AliquotaIcms, QStringLiteral("4"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::tributo::ValorIcms)), QStringLiteral("0.29")); // 0.2892
        // Writes the value back unchanged, as when a user tabs through the field. Working the rate
        // out again from the rounded value would give 0.29 / 7.23 = 4.01%, so the rate must stay
        // as typed.
        j.texto(NomesPaginaItens::tributo::ValorIcms,
                j.texto(NomesPaginaItens::tributo::ValorIcms)); // passing through the value
        QCOMPARE(j.texto(NomesPaginaItens::tributo::AliquotaIcms), QStringLiteral("4,00"));
        j.texto(NomesPaginaItens::tributo::BasePis, QStringLiteral("7,23"));
        j.texto(NomesPaginaItens::tributo::AliquotaPis, QStringLiteral("1,6533"));
        // The rate keeps its four decimals instead of being cut to 1,65. The same digits are
        // followed into the list, the database and the document further down.
        QCOMPARE(j.texto(NomesPaginaItens::tributo::AliquotaPis), QStringLiteral("1,6533"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::tributo::ValorPis)), QStringLiteral("0.12")); // 0.11953
        j.texto(NomesPaginaItens::tributo::BaseCofins, QStringLiteral("7,23"));
        j.texto(NomesPaginaItens::tributo::AliquotaCofins, QStringLiteral("7,6"));
        chaveIpi(j);
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::tributo::ValorIpi)),
                 QStringLiteral("0.36")); // 5% of 7.23 = 0.3615

        // Without its ST values and CEST the item is not taken.
        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        // The messages are joined so that the four names are found whether they come in one dialog
        // or several. The whole text is printed when one of them is missing.
        const QString recusa = j.cenario.mensagens().join('\n');
        for (const char *campo : {"Modalidade BC ICMS ST", "Base ICMS ST (R$)", "ICMS ST (%)", "CEST"})
            QVERIFY2(recusa.contains(QLatin1String(campo)), qPrintable(recusa));
        QCOMPARE(j.lista()->topLevelItemCount(), 0);

        j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcmsSt)->setCurrentIndex(4);
        j.texto(NomesPaginaItens::tributo::MargemIcmsSt, QStringLiteral("40"));
        // The ST base is the item's value raised by the margin: 7.23 x 1.40 = 10.122, typed as
        // 10,12. It is entered by hand, as is the ST value below.
        j.texto(NomesPaginaItens::tributo::BaseIcmsSt, QStringLiteral("10,12"));
        j.texto(NomesPaginaItens::tributo::AliquotaIcmsSt, QStringLiteral("18"));
        // 10.12 x 18% = 1.8216, less the item's own ICMS of 0.29, leaves 1.5316, typed as 1,53.
        j.texto(NomesPaginaItens::tributo::ValorIcmsSt, QStringLiteral("1,53")); // 10.12 x 18% - 0.29
        j.texto(NomesPaginaItens::produto::Cest, QStringLiteral("0300700"));
        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QVERIFY2(j.cenario.mensagens().isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
        QCOMPARE(j.lista()->topLevelItemCount(), 1);
        QCOMPARE(j.linha(0)[17], QStringLiteral("1,6533"));
        // 7.23 + ST 1.53 + IPI 0.36
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::IcmsSt)), QStringLiteral("1.53"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::BaseIcmsSt)), QStringLiteral("10.12"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Icms)), QStringLiteral("0.29"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)), QStringLiteral("9.12"));
        QCOMPARE(j.c<QLabel>(NomesPaginaItens::lista::TotalNota)->text(), QStringLiteral("Total da Nota: R$ 9.12"));

        j.pagar(QStringLiteral("9,12"));
        j.gravar();
        // The columns keep four decimals, so the PIS rate is stored as 1.6533 in full, while the
        // ICMS value is the 0.29 already rounded on the form, not 0.2892.
        QCOMPARE(j.cenario.banco.valor(QStringLiteral("select ALIQUOTA_ICMS || '/' || VALOR_ICMS || '/' || ALIQ_PIS || "
                                                      "'/' || ICMSSN_VICMSST from PEDIDOS_ITENS where REF_PRODUTOS = "
                                                      "'ST-1'")),
                 QStringLiteral("4.0000/0.2900/1.6533/1.5300"));
        j.guardarResumo();
        const QString nome = j.cenario.gerar(Pedido);
        QVERIFY2(!nome.isEmpty(), qPrintable(j.cenario.mensagens().join('\n')));
        const QString arquivo = j.cenario.arquivoGerado(nome);
        const ElementTree arvore = parseElementTree(readAll(arquivo));
        const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
        // Lists the children of a group as "name=text". A group that is not in the document gives
        // an empty list, so the checks on it fail instead of following a null pointer.
        auto filhos = [&](const char *grupo) {
            QStringList t;
            if (const ElementTree *g = arvore.find(QLatin1String(grupo), ns))
                for (const ElementTree &f : g->children)
                    t << f.name + QLatin1Char('=') + f.text;
            return t;
        };
        // The whole group is compared in document order, so an extra, missing or misplaced field
        // fails. The base reduction was never typed and goes out as 0.00.
        QCOMPARE(filhos("ICMS10"),
                 QStringList({"orig=0", "CST=10", "modBC=3", "vBC=7.23", "pICMS=4.00", "vICMS=0.29", "modBCST=4",
                              "pMVAST=40.00", "pRedBCST=0.00", "vBCST=10.12", "pICMSST=18.00", "vICMSST=1.53"}));
        QVERIFY(filhos("PISAliq").contains(QStringLiteral("pPIS=1.6533")));
        QVERIFY(filhos("prod").contains(QStringLiteral("CEST=0300700")));
        const QStringList tot = filhos("ICMSTot");
        QVERIFY2(tot.contains(QStringLiteral("vST=1.53")), qPrintable(tot.join(' ')));
        // The document's total is compared with the page's: 7.23 + 1.53 + 0.36 = 9.12. A
        // generation that left out the ST would give 7.59.
        QVERIFY2(tot.contains(QStringLiteral("vNF=") + xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota))),
                 qPrintable(tot.join(' ')));

        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        const QString erro = assinar(arquivo);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const QStringList erros =
            schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
    }

    // A freight typed by the user reruns the summary; one filled by a load does not.
    void freteDigitadoRecalcula()
    {
        JanelaComBanco j;
        j.adicionar(501, QStringLiteral("A-1"), QStringLiteral("1"), QStringLiteral("100"), false);
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)), QStringLiteral("100.00"));
        // `setText` does not emit `textEdited`, so this stands for a freight filled in by a load,
        // and the total stays at 100.00.
        j.c<CurrencyEdit>(NomesPaginaItens::totais::Frete)->setText(QStringLiteral("7,00"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)), QStringLiteral("100.00"));
        // The field is emptied first, since the keys sent next would otherwise be added to the
        // 7,00 already there. Real key presses do emit `textEdited`, and the total becomes 100.00
        // + 10.00.
        j.c<CurrencyEdit>(NomesPaginaItens::totais::Frete)->clear();
        QTest::keyClicks(j.c<CurrencyEdit>(NomesPaginaItens::totais::Frete), QStringLiteral("10,00"));
        QCOMPARE(xml(j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)), QStringLiteral("110.00"));
        QCOMPARE(j.c<QLabel>(NomesPaginaItens::lista::TotalNota)->text(), QStringLiteral("Total da Nota: R$ 110.00"));
    }

    // NCM, CEST and CFOP typed in the item form with the dots of their printed
    // form go into the list, the database and the document as digits; a code
    // that is neither form is named on "Adicionar", after the required-field
    // check, and the form stays as it was.
    void codigosFiscaisDoItem()
    {
        JanelaComBanco j;
        // The product picked from the register opens the form's values.
        j.cenario.banco.executar(QStringLiteral("insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, NCM, APR_UND, "
                                                "PRC_VENDA) values (501, 'CAF-1', 'Café torrado', '09012100', "
                                                "'KG', 10);"));
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.w->ligarBuscasNota(true);
        // The product is found by typing the start of its reference and picking the row in the
        // grid, and 501 then arrives in CodigoProdutoAtual by that route.
        j.digitar(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("CAF"));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeProdutos);
        QCOMPARE(CodigoProdutoAtual, 501);
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("2"));
        j.texto(NomesPaginaItens::produto::ValorProduto, QStringLiteral("10,00"));
        j.c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        j.chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("00"));
        j.chave(NomesPaginaItens::tributo::SituacaoPis, QStringLiteral("01"));
        j.chave(NomesPaginaItens::tributo::SituacaoCofins, QStringLiteral("01"));
        j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3); // ICMS 00 takes its base mode
        // Entered through `digitar` so that the edit's own limits apply. The dotted NCM has ten
        // characters for eight digits, so a length limit made for the digits alone would cut it.
        j.digitar(NomesPaginaItens::produto::Ncm, QStringLiteral("0901.21.00"));
        j.digitar(NomesPaginaItens::produto::Cest, QStringLiteral("17.096.00"));
        j.digitar(NomesPaginaItens::produto::Cfop, QStringLiteral("5.102"));
        // Typed whole: the edits take the printed forms.
        QCOMPARE(j.c<QLineEdit>(NomesPaginaItens::produto::Ncm)->text() + "|" +
                     j.c<QLineEdit>(NomesPaginaItens::produto::Cest)->text() + "|" +
                     j.c<QLineEdit>(NomesPaginaItens::produto::Cfop)->text(),
                 QStringLiteral("0901.21.00|17.096.00|5.102"));

        // One refused code: the edit it goes into, the text typed, and the field name the message
        // must use.
        struct Recusa {
            const char *edit;
            QString texto, campo;
        };
        // The cases cover a digit too few with and without dots, a digit too many, a letter among
        // the digits, a dot in the wrong place, and a CFOP starting with 4, which is not a first
        // digit CFOP codes use.
        const Recusa recusas[] = {
            {NomesPaginaItens::produto::Ncm, "0901.21.0", "NCM"},
            {NomesPaginaItens::produto::Ncm, "0901210", "NCM"},
            {NomesPaginaItens::produto::Ncm, "090121000", "NCM"},
            {NomesPaginaItens::produto::Ncm, "0901.2A.00", "NCM"},
            {NomesPaginaItens::produto::Cest, "17.096.0", "CEST"},
            {NomesPaginaItens::produto::Cest, "1709600X", "CEST"},
            {NomesPaginaItens::produto::Cfop, "51.02", "CFOP"},
            {NomesPaginaItens::produto::Cfop, "4102", "CFOP"},
            {NomesPaginaItens::produto::Cfop, "5I02", "CFOP"},
        };
        // One field is wrong at a time: the good text is kept in `bom` and typed back at the end
        // of each turn. That is why exactly one message is expected, naming this field and quoting
        // the text as typed.
        for (const Recusa &r : recusas) {
            auto *edit = j.c<QLineEdit>(r.edit);
            const QString bom = edit->text();
            j.digitar(r.edit, r.texto);
            QCOMPARE(edit->text(), r.texto);
            j.cenario.dialogos.d.clear();
            QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
            const QStringList m = j.cenario.mensagens();
            QVERIFY2(m.size() == 1 && m[0].startsWith(QStringLiteral("O campo \"%1\" aceita ").arg(r.campo)) &&
                         m[0].endsWith(QStringLiteral(": \"%1\".").arg(r.texto)),
                     qPrintable(r.texto + ": " + m.join('\n')));
            QCOMPARE(j.lista()->topLevelItemCount(), 0);
            QCOMPARE(edit->text(), r.texto); // the form stays for the correction
            QCOMPARE(j.c<QLineEdit>(NomesPaginaNFe::buscas::ReferenciaProduto)->text(), QStringLiteral("CAF-1"));
            j.digitar(r.edit, bom);
        }

        // The required-field check comes first: an empty CFOP is a missing field.
        j.digitar(NomesPaginaItens::produto::Cfop, QString());
        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.cenario.mensagens().size(), 1);
        QVERIFY(j.cenario.mensagens()[0].startsWith(QStringLiteral("Campo(s) obrigatório(s) não preenchido(s)")));
        j.digitar(NomesPaginaItens::produto::Cfop, QStringLiteral("5.102"));

        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QCOMPARE(j.cenario.mensagens(), QStringList());
        QCOMPARE(j.lista()->topLevelItemCount(), 1);
        const QStringList linha = j.linha(0);
        // Columns 2, 4 and 45 are CFOP, NCM and CEST. The dots are gone from the list already,
        // before anything is saved, and the database must hold the same digits.
        QCOMPARE(linha[2] + "|" + linha[4] + "|" + linha[45], QStringLiteral("5102|09012100|1709600"));
        j.gravar();
        QCOMPARE(j.cenario.banco.valor(QStringLiteral("select CFOP || '|' || NCM || '|' || CEST from PEDIDOS_ITENS "
                                                      "where COD_PEDIDOS = 101")),
                 QStringLiteral("5102|09012100|1709600"));
    }
};

// Builds the application object and runs the slots of the class. The class is declared in this
// source file, so the moc output has to be included after it for the slots to be found and the
// file to link.
QTEST_MAIN(TestPaginaItens)
#include "tst_paginaitens.moc"
