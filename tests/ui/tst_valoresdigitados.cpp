// Amounts typed through the real window, in the Brazilian form, kept with the
// decimals the NF-e layout gives them: quantities 4, weights 3, unit values
// up to 10, "1.250" a thousand two hundred and fifty everywhere. Each is
// saved, shown again, saved again through "Editar" and generated into a
// document the official schema accepts. Also what is refused, and the bases
// that go with a corrected quantity.

#include "DigitacaoJanela.h"

#include "core/startup/EstadoPrincipal.h"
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

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A customer and a product of R$ 30,00 besides the fixture's issuers (the
// first given its e-mail, which the invoice requires).
const char *const Registros = R"(
update SINTEGRA_INFO set EMAIL = 'nfe@paoquente.com.br' where COD_SINTEGRA_INFO = 1;
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (5, 'C', 'Mercado Bom Preco Ltda', '44555666000181', '123456785119', '1155556666', 'compras@bompreco.com.br',
    1, 'Avenida Paulista', '1000', 'Bela Vista', 'Sao Paulo', 3550308, 'SP', 35, '01310100', 'BRASIL', 1058);
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (21, 'CAF-021', 'Cafe em graos', '', '09012100', 'KG', 30, 0, 0, 0, '');
)";

// Drives one invoice through the real window. The calls build on each other: novaNota opens the
// invoice, comecarItem opens an item form with the product chosen, the test then fills in fields,
// and adicionarItem submits them. The QtTest macros inside these helpers return only from the
// helper itself, so after a failed check the failure is recorded but the calling test goes on to
// its next line.
struct Digitacao : DigitacaoJanela {
    Digitacao() : DigitacaoJanela(QString::fromUtf8(Registros)) {}

    // "Novo" for a sale.
    void novaNota() { DigitacaoJanela::novaNota(QStringLiteral("Venda")); }

    // "Incluir", the product picked by its reference, the CFOP typed.
    void comecarItem()
    {
        QVERIFY(clicar(NomesPaginaItens::lista::Incluir));
        // The prefix is enough because CAF-021 is the reference of the product inserted by
        // Registros.
        digitar(NomesPaginaNFe::buscas::ReferenciaProduto, QStringLiteral("CAF-"));
        // The search list may open only after the event loop has run, so this polls until it is
        // visible; the key presses below need it on screen.
        QTRY_VERIFY(visivel(NomesPaginaItens::buscas::Produtos));
        QTest::keyClick(c(NomesPaginaNFe::buscas::ReferenciaProduto), Qt::Key_Down);
        QTest::keyClick(c<QTableView>(NomesPaginaItens::buscas::GradeProdutos), Qt::Key_Return);
        // 21 is the COD_PRODUTOS given in Registros, which proves that the keyboard choice reached
        // the application state and not just the text field.
        QCOMPARE(CodigoProdutoAtual, 21);
        texto(NomesPaginaItens::produto::Cfop, QStringLiteral("5102"));
    }

    // The origin and situations of the item (the issuer is of the simple
    // national regime), then "Adicionar".
    void adicionarItem(const QString &icms = QStringLiteral("102"), const QString &pisCofins = QStringLiteral("49"))
    {
        c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        chave(NomesPaginaItens::tributo::SituacaoIcms, icms);
        // In the NF-e layout situation 102 carries no ICMS base, while 900 can carry base, rate
        // and value and then needs the way the base is determined, so the combo is set only for
        // 900.
        if (icms == QLatin1String("900"))
            c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3);
        // PIS and COFINS get the same code. The default 49 serves tests that type no contribution
        // amounts; 01 is passed when base and rate are to be taxed.
        chave(NomesPaginaItens::tributo::SituacaoPis, pisCofins);
        chave(NomesPaginaItens::tributo::SituacaoCofins, pisCofins);
        QVERIFY(clicar(NomesPaginaNFe::botoes::AdicionarItem));
    }

    // The one item of the invoice under "Editar" taken back into the form.
    void abrirItem()
    {
        itens()->setCurrentItem(itens()->topLevelItem(0));
        // The answer has to be queued before the signal is emitted, because the slot runs inside
        // the emit and its question is answered there.
        cenario.dialogos.d.queueButton(Dialogs::Yes);
        emit itens()->itemDoubleClicked(itens()->topLevelItem(0), 0);
        // Drops what the reopening left in the dialog record, so that a later check for an empty
        // mensagens() speaks only of the steps after it.
        cenario.dialogos.d.clear();
    }
};

} // namespace

// Three tests over the same path from form to database to document. valoresDaNota follows one
// accepted amount per data row, recusas one refused amount per row, and
// quantidadeCorrigidaLevaAsBases a single invoice whose item is changed. QtTest calls a test
// function once for each row of its _data slot, and each call builds its own Digitacao, so rows
// share no window or invoice.
class TestValoresDigitados : public QObject {
    Q_OBJECT
private slots:
    // One amount per row, typed where the clerk types it; the column it is
    // stored in (PEDIDOS, or the item's PEDIDOS_ITENS), the text the page
    // shows after the save and after "Editar" + "Salvar", and the document.
    void valoresDaNota_data()
    {
        // campo is the object name of the widget and also steers the test: it decides where the
        // amount is typed and which table is read back.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<QStringList>("documento"); // "!" in front: absent

        // At the product's price of 30, 2.3456 x 30 = 70.368, which the document rounds to 70.37.
        // A quantity cut to two decimals would give 2.35 x 30 = 70.50 and fail.
        QTest::newRow("quantidade com quatro casas, acima de R$ 25")
            << NomesPaginaItens::produto::Quantidade << "2,3456"
            << "QUANTIDADE"
            << "2.3456"
            << "2,3456" << QStringList{"<qCom>2.3456</qCom>", "<qTrib>2.3456</qTrib>", "<vProd>70.37</vProd>"};
        // The dot groups thousands, so 1.250 is 1250 and the item is worth 1250 x 30 = 37500.00.
        // Read as a decimal point it would give 37.50.
        QTest::newRow("quantidade em milhar")
            << NomesPaginaItens::produto::Quantidade << "1.250"
            << "QUANTIDADE"
            << "1250"
            << "1.250,0000" << QStringList{"<qCom>1250.0000</qCom>", "<vProd>37500.00</vProd>"};
        QTest::newRow("valor unitário com dez casas")
            << NomesPaginaItens::produto::ValorProduto << "0,1234567891"
            << "PRC_VENDA"
            << "0.1234567891"
            << "0,1234567891" << QStringList{"<vUnCom>0.1234567891</vUnCom>", "<vUnTrib>0.1234567891</vUnTrib>"};
        // The quantity stays at 2 here, hence 1250.5 x 2 = 2501.00. The unit value is padded to
        // two decimals, not to ten: the row above shows ten only because ten were typed.
        QTest::newRow("valor unitário em milhar")
            << NomesPaginaItens::produto::ValorProduto << "1.250,5"
            << "PRC_VENDA"
            << "1250.5"
            << "1.250,50" << QStringList{"<vUnCom>1250.50</vUnCom>", "<vProd>2501.00</vProd>"};
        QTest::newRow("peso bruto com três casas") << NomesPaginaCabecalho::transportadora::PesoBruto << "12,345"
                                                   << "TRANSP_PESO_B"
                                                   << "12.345"
                                                   << "12,345" << QStringList{"<pesoB>12.345</pesoB>"};
        // Weights are padded to three decimals on the page and in the document, while the stored
        // number reads back without the padding.
        QTest::newRow("peso líquido em milhar") << NomesPaginaCabecalho::transportadora::PesoLiquido << "1.250,5"
                                                << "TRANSP_PESO_L"
                                                << "1250.5"
                                                << "1.250,500" << QStringList{"<pesoL>1250.500</pesoL>"};
        // This field is free text, so it must pass unchanged and never go through the number
        // parsing of the other rows.
        QTest::newRow("número dos volumes como texto")
            << NomesPaginaCabecalho::transportadora::NumeroVolumes << "1 a 12"
            << "TRANSP_NRO"
            << "1 a 12"
            << "1 a 12" << QStringList{"<nVol>1 a 12</nVol>"};
        // An empty number must leave the tag out altogether. The check for qVol shows that the
        // volumes are still in the document, so nVol is not missing merely because the whole group
        // is.
        QTest::newRow("número dos volumes vazio") << NomesPaginaCabecalho::transportadora::NumeroVolumes << ""
                                                  << "TRANSP_NRO"
                                                  << ""
                                                  << "" << QStringList{"!<nVol>", "<qVol>3</qVol>"};
    }
    void valoresDaNota()
    {
        QFETCH(QString, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, coluna);
        QFETCH(QString, gravado);
        QFETCH(QString, mostrado);
        QFETCH(QStringList, documento);
        // Kept in a variable of its own because constData() is handed to several calls below and
        // points into this array.
        const QByteArray nome = campo.toLatin1();
        // Item fields are typed before "Adicionar" and read from PEDIDOS_ITENS; the others are
        // typed on the transport page and read from PEDIDOS.
        const bool doItem = campo == QString::fromLatin1(NomesPaginaItens::produto::Quantidade) ||
                            campo == QString::fromLatin1(NomesPaginaItens::produto::ValorProduto);

        Digitacao j;
        j.novaNota();
        j.comecarItem();
        // In the other rows the price that came with the product, 30, is left alone; the expected
        // vProd values of the quantity rows depend on it.
        if (campo == QString::fromLatin1(NomesPaginaItens::produto::ValorProduto))
            j.texto(NomesPaginaItens::produto::ValorProduto, digitado);
        j.texto(NomesPaginaItens::produto::Quantidade,
                campo == QString::fromLatin1(NomesPaginaItens::produto::Quantidade) ? digitado : QStringLiteral("2"));
        j.adicionarItem();
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        QCOMPARE(j.itens()->topLevelItemCount(), 1);
        j.aba(4);
        // Typed in every row, since the row with the empty volume number expects qVol to be 3.
        j.digitar(NomesPaginaCabecalho::transportadora::Quantidade, QStringLiteral("3"));
        if (!doItem)
            j.digitar(nome.constData(), digitado);
        // The returned code is the COD_PEDIDOS used by all the reads below; an empty one means
        // that the save was refused, and the messages then say why.
        const QString cod = j.pagarESalvar();
        QVERIFY2(!cod.isEmpty(), qPrintable(j.mensagens().join('\n')));

        // The invoice has a single item, so its code alone picks one row in either table. The same
        // query serves again after the second save, which must therefore keep the code.
        const QString leitura = doItem ? QStringLiteral("select %1 from PEDIDOS_ITENS where COD_PEDIDOS = %2")
                                       : QStringLiteral("select %1 from PEDIDOS where COD_PEDIDOS = %2");
        QCOMPARE(j.umValor(leitura.arg(coluna, cod)), gravado);

        // Shown again as typed, and kept by a save of the edited invoice.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        if (doItem) {
            j.abrirItem();
            QCOMPARE(j.texto(nome.constData()), mostrado);
            // Taking the item into the form was only for reading it. Cancelling must leave the
            // item in the list, or the save below would store an invoice without it.
            QVERIFY(j.clicar(NomesPaginaNFe::botoes::CancelarItem));
            QCOMPARE(j.itens()->topLevelItemCount(), 1);
        } else {
            QCOMPARE(j.texto(nome.constData()), mostrado);
        }
        // Clears the dialogs of the first save and of the reopening, so that the empty list
        // expected below refers to the second save alone.
        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        // The second save starts from what the page loaded, so an amount rounded or misread on the
        // way back would show here even though the first save was right.
        QCOMPARE(j.umValor(leitura.arg(coluna, cod)), gravado);

        const QString gerado = j.cenario.gerar(cod.toInt());
        QVERIFY2(!gerado.isEmpty(), qPrintable(j.mensagens().join('\n')));
        const QString arquivo = j.cenario.arquivoGerado(gerado);
        const QString xml = QString::fromUtf8(readAll(arquivo));
        // The fragments include their closing tags, so the number of decimals is checked too:
        // 1250.00 would not match 1250.0000. mid(1) takes the "!" off before the search.
        for (const QString &parte : documento) {
            if (parte.startsWith(QLatin1Char('!')))
                QVERIFY2(!xml.contains(parte.mid(1)), qPrintable(parte));
            else
                QVERIFY2(xml.contains(parte), qPrintable(parte));
        }
        // Stands after the content checks so that they run even where the shared schema is not
        // available; only signing and validation are skipped.
        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        // The NF-e schema requires the signature element, so an unsigned document would be
        // rejected whatever its amounts. The file is read again below because xml holds the text
        // from before the signing.
        const QString erro = assinar(arquivo);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const QStringList erros =
            schemaErrors(readAll(arquivo), sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
    }

    // What the item form and the invoice page refuse, naming the field: a
    // negative price, an amount not in the Brazilian form, a weight with
    // more decimals than the document carries. Nothing is added or saved.
    void recusas_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("preço negativo") << NomesPaginaItens::produto::ValorProduto << "-30,00"
                                        << QString::fromUtf8("Valor Un Produto (R$): não pode ser negativo.");
        // A dot is accepted only as a thousands separator, with three digits after it. "2.5" is
        // therefore refused instead of being taken as 2,5 or as 25.
        QTest::newRow("quantidade com ponto decimal")
            << NomesPaginaItens::produto::Quantidade << "2.5"
            << QString::fromUtf8("O valor de \"Quantidade\" não é um número: \"2.5\". Digite-o como 1.250,00.");
        QTest::newRow("pagamento com ponto decimal")
            << NomesPaginaCobranca::pagamento::Valor << "12.5"
            << QString::fromUtf8("O valor de \"Valor do Pagamento (R$)\" não é um número: \"12.5\". Digite-o como "
                                 "1.250,00.");
        QTest::newRow("parcela com letras")
            << NomesPaginaCobranca::cobranca::Valor << "R$ 10"
            << QString::fromUtf8("O valor de \"Valor\" não é um número: \"R$ 10\". Digite-o como 1.250,00.");
        // A well-formed number, but with one decimal more than a weight may have. It is refused,
        // not rounded to 1,235 or cut to 1,234.
        QTest::newRow("peso com quatro casas")
            << NomesPaginaCabecalho::transportadora::PesoBruto << "1,2345"
            << QString::fromUtf8("\"Peso Bruto\" aceita até 3 casas decimais: \"1,2345\".");
    }
    void recusas()
    {
        QFETCH(QString, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, mensagem);
        const QByteArray nome = campo.toLatin1();
        Digitacao j;
        j.novaNota();
        j.comecarItem();
        if (campo == QString::fromLatin1(NomesPaginaItens::produto::ValorProduto))
            j.texto(NomesPaginaItens::produto::ValorProduto, digitado);
        j.texto(NomesPaginaItens::produto::Quantidade,
                campo == QString::fromLatin1(NomesPaginaItens::produto::Quantidade) ? digitado : QStringLiteral("2"));
        // Both item rows are refused at this step. In the other rows the item is valid and must go
        // in, since their refusal comes later.
        j.adicionarItem();
        // The payment and the installment lists keep the amount for correction and add nothing.
        for (const auto &[edit, aba, botao, lista] :
             {std::tuple{NomesPaginaCobranca::pagamento::Valor, 5, NomesPaginaCobranca::pagamento::Adicionar,
                         NomesPaginaNFe::listas::Pagamentos},
              std::tuple{NomesPaginaCobranca::cobranca::Valor, 6, NomesPaginaCobranca::cobranca::Adicionar,
                         NomesPaginaNFe::listas::Parcelas}}) {
            // Runs the body only for the row whose field is this one; the item and weight rows
            // pass through the loop untouched.
            if (campo != QLatin1String(edit))
                continue;
            QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
            j.aba(aba);
            j.texto(edit, digitado);
            QVERIFY(j.clicar(botao));
            // Compares the whole list, so a second message would fail as well as a different one.
            QCOMPARE(j.mensagens(), QStringList{mensagem});
            QCOMPARE(j.c<QTreeWidget>(lista)->topLevelItemCount(), 0);
            QCOMPARE(j.texto(edit), digitado);
            // The payment and installment rows end here. Going on would take them into the branch
            // below, which expects an empty item list, while theirs holds the valid item.
            return;
        }
        // What remains besides the weight is the two item rows, whose message must be there and
        // whose item must not have been added.
        if (campo != QString::fromLatin1(NomesPaginaCabecalho::transportadora::PesoBruto)) {
            QVERIFY2(j.mensagens().join('\n').contains(mensagem), qPrintable(j.mensagens().join('\n')));
            QCOMPARE(j.itens()->topLevelItemCount(), 0);
            return;
        }
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        j.aba(4);
        j.digitar(NomesPaginaCabecalho::transportadora::Quantidade, QStringLiteral("3"));
        j.digitar(nome.constData(), digitado);
        // The weight is judged when the invoice is saved, not when it is typed. An empty code
        // stands for the refusal, which makes the message checked next the expected outcome.
        QVERIFY(j.pagarESalvar().isEmpty());
        QVERIFY2(j.mensagens().join('\n').contains(mensagem), qPrintable(j.mensagens().join('\n')));
        QCOMPARE(j.umValor(QStringLiteral("select count(*) from PEDIDOS")), QStringLiteral("0"));
        // The window has to stay in the new-invoice mode, so the clerk can correct the weight and
        // save again.
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
    }

    // The quantity of an item corrected through the list: its ICMS, PIS and
    // COFINS bases and values go with the new item value, in the form, the
    // totals, the database and the document.
    void quantidadeCorrigidaLevaAsBases()
    {
        Digitacao j;
        j.novaNota();
        j.comecarItem();
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("2"));
        // 2 x 30,00, the value that the bases typed below are set equal to.
        QCOMPARE(j.texto(NomesPaginaItens::produto::Subtotal), QStringLiteral("60,00"));
        j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->setCurrentIndex(1);
        for (const auto &[nome, valor] : {std::pair{NomesPaginaItens::tributo::BaseIcms, "60,00"},
                                          std::pair{NomesPaginaItens::tributo::AliquotaIcms, "18"},
                                          std::pair{NomesPaginaItens::tributo::BasePis, "60,00"},
                                          std::pair{NomesPaginaItens::tributo::AliquotaPis, "1,65"},
                                          std::pair{NomesPaginaItens::tributo::BaseCofins, "60,00"},
                                          std::pair{NomesPaginaItens::tributo::AliquotaCofins, "7,6"}})
            j.texto(nome, QString::fromUtf8(valor));
        // 60,00 x 18% = 10,80, worked out by the form from the base and rate just typed.
        QCOMPARE(j.texto(NomesPaginaItens::tributo::ValorIcms), QStringLiteral("10,80"));
        j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->setCurrentIndex(0);
        // The default situations are replaced by ones that carry a base, a rate and a value,
        // without which there would be nothing to follow the quantity.
        j.adicionarItem(QStringLiteral("900"), QStringLiteral("01"));
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::BaseIcms)->value().toXml(2), QStringLiteral("60.00"));

        j.abrirItem();
        // Makes sure the form is correcting the existing item; otherwise "Adicionar" further down
        // would be adding a second one.
        QVERIFY(j.w->editandoItem());
        j.texto(NomesPaginaItens::produto::Quantidade, QStringLiteral("3"));
        // Only the quantity was typed: 3 x 30 = 90,00 becomes the base of all three taxes. ICMS is
        // 90 x 18% = 16,20, PIS 90 x 1,65% = 1,485, rounded to 1,49, and COFINS 90 x 7,6% = 6,84.
        const std::pair<const char *, const char *> esperados[] = {
            {NomesPaginaItens::produto::Subtotal, "90,00"},   {NomesPaginaItens::tributo::BaseIcms, "90,00"},
            {NomesPaginaItens::tributo::ValorIcms, "16,20"},  {NomesPaginaItens::tributo::BasePis, "90,00"},
            {NomesPaginaItens::tributo::ValorPis, "1,49"},    {NomesPaginaItens::tributo::BaseCofins, "90,00"},
            {NomesPaginaItens::tributo::ValorCofins, "6,84"},
        };
        for (const auto &[nome, valor] : esperados)
            QVERIFY2(j.texto(nome) == QLatin1String(valor), qPrintable(QString::fromUtf8(nome) + ": " + j.texto(nome)));
        // The button is clicked directly, not through adicionarItem(), which would set the
        // situations again with its defaults 102 and 49 and lose the 900 and 01 of this item.
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        // The corrected item must replace the old one in the totals. Added on top of it, the base
        // would be 60 + 90 = 150.00 and the ICMS 10.80 + 16.20 = 27.00.
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::BaseIcms)->value().toXml(2), QStringLiteral("90.00"));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Icms)->value().toXml(2), QStringLiteral("16.20"));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Pis)->value().toXml(2), QStringLiteral("1.49"));
        QCOMPARE(j.c<CurrencyEdit>(NomesPaginaItens::totais::Cofins)->value().toXml(2), QStringLiteral("6.84"));

        const QString cod = j.pagarESalvar();
        QVERIFY2(!cod.isEmpty(), qPrintable(j.mensagens().join('\n')));
        // One read covers the whole item. Joining with || leaves the formatting to the database,
        // so each number comes with four decimals, unlike the single columns read in
        // valoresDaNota, where 1250 has none.
        QCOMPARE(j.umValor(QStringLiteral("select QUANTIDADE || '|' || BASE_ICMS || '|' || VALOR_ICMS || '|' || "
                                          "VALOR_BC_PIS || '|' || VALOR_PIS || '|' || VALOR_BC_COFINS || '|' || "
                                          "VALOR_COFINS from PEDIDOS_ITENS where COD_PEDIDOS = %1")
                               .arg(cod)),
                 QStringLiteral("3.0000|90.0000|16.2000|90.0000|1.4900|90.0000|6.8400"));
        const QString gerado = j.cenario.gerar(cod.toInt());
        QVERIFY2(!gerado.isEmpty(), qPrintable(j.mensagens().join('\n')));
        const QString xml = QString::fromUtf8(readAll(j.cenario.arquivoGerado(gerado)));
        // The document has its own decimals, four for the quantity and two for the amounts, so
        // 16.2000 in the database is 16.20 here.
        for (const char *parte : {"<qCom>3.0000</qCom>", "<vBC>90.00</vBC>", "<vICMS>16.20</vICMS>",
                                  "<vPIS>1.49</vPIS>", "<vCOFINS>6.84</vCOFINS>"})
            QVERIFY2(xml.contains(QLatin1String(parte)), parte);
    }
};

// Supplies a main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestValoresDigitados)
#include "tst_valoresdigitados.moc"
