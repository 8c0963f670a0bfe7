// Every kind of invoice a clerk composes in the main window, typed through
// its pages over a real database (issuer, customer, items picked and filled,
// billing, payment of the total shown), saved and generated as the workflow
// generates it: the signed document must pass the official schema and every
// business rule the authorities apply before they authorise it. A kind the
// pages cannot compose as the authorities take it is refused by the program
// itself, with the rule, before it takes a number.

#include "DigitacaoJanela.h"

#include "core/startup/EstadoPrincipal.h"
#include "regras/RegrasNFe.h"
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
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The register: customers of each kind, every one with its document and state
// registration valid for its state, and products with a valid GTIN or none.
// The issuer is the fixture's Simples one (CNPJ 11.222.333/0001-81, IE
// 110.042.490.114 of SP), its regime set by each case.
const char *const Registros = R"(
update SINTEGRA_INFO set EMAIL = 'nfe@paoquente.com.br' where COD_SINTEGRA_INFO = 1;
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (5, 'C', 'Mercado Bom Preco Ltda', '44555666000181', '123456785119', '1155556666', 'compras@bompreco.com.br',
    1, 'Avenida Paulista', '1000', 'Bela Vista', 'Sao Paulo', 3550308, 'SP', 35, '01310100', 'BRASIL', 1058);
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (6, 'C', 'Distribuidora Carioca Ltda', '33444555000181', '81234566', '2133334444', 'compras@carioca.com.br',
    1, 'Rua do Ouvidor', '50', 'Centro', 'Rio de Janeiro', 3304557, 'RJ', 33, '20040030', 'BRASIL', 1058);
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (7, 'C', 'Bakery Imports Inc', '', '', '13055501234', 'orders@bakeryimports.com', 9, 'Ocean Drive', '100',
    'Miami Beach', 'EXTERIOR', 9999999, 'EX', 99, '', 'ESTADOS UNIDOS', 2496);
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (8, 'C', 'Maria da Silva Consumidora', '52998224725', '', '11988887777', 'maria@email.com.br', 9,
    'Rua Augusta', '200', 'Consolacao', 'Sao Paulo', 3550308, 'SP', 35, '01305000', 'BRASIL', 1058);
insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE,
    COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS)
values (9, 'C', 'Escola Aprender Curitiba Ltda', '12345678000195', '', '4133332222', 'compras@aprender.edu.br', 9,
    'Rua XV de Novembro', '700', 'Centro', 'Curitiba', 4106902, 'PR', 41, '80020310', 'BRASIL', 1058);
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (11, 'PAO-001', 'Pao frances', '7891234567895', '19059090', 'KG', 12.9, 0, 0, 0, '');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (15, 'REF-005', 'Refrigerante 2 litros', '7891000315507', '22021000', 'UN', 8.5, 0,
    0, 0, '0300700');
insert into PRODUTOS (COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS,
    ALIQUOTA_COFINS, CEST) values (16, 'BIS-006', 'Biscoito caseiro', '', '19053100', 'PCT', 4, 0, 0, 0, '');
)";

// The CNPJ authorised to download the document (an accountant's).
const char *const CnpjAutorizado = "77666555000100";

// One kind of invoice: the issuer's regime, the customer and the operation as
// the header's lists offer them, one item and how it is paid.
struct Caso {
    int crt = 3;             // the issuer's regime in its register (sComboBox6's index)
    QString cliente;         // typed into the customer search
    int destino = 1;         // "Destino de Operação": 1 internal, 2 interstate, 3 abroad
    int consumidorFinal = 0; // "Consumidor Final": 0 no, 1 yes
    int atendimento = 1;     // "Tipo Atendimento" index: 1 in person, 2 over the internet
    int formaEmissao = 1;    // "Forma de Emissão" index: 1 normal, 5 SVC-AN
    QString produto;         // typed into the reference search
    QString quantidade;
    QString cfop;
    QString icms;          // ICMS situation (CST or CSOSN)
    QString aliquotaIcms;  // for CST 00 and 10: the rate on the item's value
    QString pisCofins;     // PIS and COFINS situation
    bool st = false;       // ICMS charged by tax substitution: MVA 40%, 18%
    bool parcelas = false; // paid in two bank-slip installments, billed on "Cobrança"
    QString recusa;        // the rule an authority refuses this kind by, as a clerk can type it:
                           // the program refuses it too, before it takes a number
};

} // namespace

Q_DECLARE_METATYPE(Caso)

namespace {

struct Janela : DigitacaoJanela {
    explicit Janela(int crt)
        : DigitacaoJanela(QString::fromUtf8(Registros) +
                          QStringLiteral("update SINTEGRA_INFO set CRT = %1 where COD_SINTEGRA_INFO = 1;").arg(crt))
    {
    }

    // Chooses an item of a list as the user does.
    void opcao(const char *nome, int i)
    {
        auto *l = c<QComboBox>(nome);
        l->setCurrentIndex(i);
        emit l->activated(i);
    }
    // Whether a lookup offers the code; chooses it when it does.
    bool situacao(const char *nome, const QString &codigo)
    {
        auto *l = c<LookupComboBox>(nome);
        const int i = l->findData(codigo);
        if (i < 0)
            return false;
        l->setCurrentIndex(i);
        emit l->activated(i);
        return true;
    }
    // Types into a search edit and picks the first row of its list.
    void buscarEEscolher(const char *edit, const QString &textoBusca, const char *painel, const char *grade)
    {
        digitar(edit, textoBusca);
        QTRY_VERIFY(visivel(painel));
        escolherNaGrade(grade);
        QVERIFY(!visivel(painel));
    }
    QString subtotal() const { return c<QLineEdit>(NomesPaginaItens::produto::Subtotal)->text(); }

    // The header: issuer, customer and the operation.
    void cabecalho(const Caso &k)
    {
        QVERIFY(pronta());
        QVERIFY(clicar(NomesJanela::lateral::NFe));
        QVERIFY(clicar(NomesJanela::barra::Novo));
        aba(1);
        buscarEEscolher(NomesPaginaNFe::buscas::Emitente, QStringLiteral("padaria"),
                        NomesPaginaCabecalho::emitente::Resultados, NomesPaginaCabecalho::emitente::GradeResultados);
        QCOMPARE(c<QComboBox>(NomesPaginaCabecalho::emitente::Regime)->currentIndex(), k.crt);
        aba(2);
        buscarEEscolher(NomesPaginaNFe::buscas::Cliente, k.cliente, NomesPaginaCabecalho::cliente::Resultados,
                        NomesPaginaCabecalho::cliente::GradeResultados);
        aba(0);
        escolher(NomesPaginaCabecalho::nota::Uf, 35);
        escolher(NomesPaginaCabecalho::nota::MunicipioOcorrencia, 3550308);
        opcao(NomesPaginaCabecalho::nota::FormaEmissao, k.formaEmissao);
        opcao(NomesPaginaCabecalho::nota::Destino, k.destino);
        opcao(NomesPaginaCabecalho::nota::ConsumidorFinal, k.consumidorFinal);
        opcao(NomesPaginaCabecalho::nota::Atendimento, k.atendimento);
        opcao(NomesPaginaCabecalho::nota::Frete, 5); // no transport
        texto(NomesPaginaCabecalho::nota::AutorizadoDownload, QLatin1String(CnpjAutorizado));
    }
};

QStringList textos(const QList<ViolacaoRegra> &violacoes)
{
    QStringList t;
    for (const ViolacaoRegra &v : violacoes)
        t << v.texto();
    return t;
}

} // namespace

class TestNotasAceitas : public QObject {
    Q_OBJECT
private slots:
    void notaDigitadaEAceita_data()
    {
        QTest::addColumn<Caso>("caso");
        const auto caso = [](int crt, const char *cliente, int destino, int consumidor, const char *cfop,
                             const char *icms, const char *pisCofins) {
            Caso k;
            k.crt = crt;
            k.cliente = QString::fromUtf8(cliente);
            k.destino = destino;
            k.consumidorFinal = consumidor;
            k.produto = QStringLiteral("PAO-");
            k.quantidade = QStringLiteral("10");
            k.cfop = QString::fromUtf8(cfop);
            k.icms = QString::fromUtf8(icms);
            k.pisCofins = QString::fromUtf8(pisCofins);
            return k;
        };

        Caso k = caso(3, "bom preco", 1, 0, "5102", "00", "01");
        k.aliquotaIcms = QStringLiteral("18");
        QTest::newRow("regime normal, sale in the state") << k;

        QTest::newRow("simples, sale in the state") << caso(1, "bom preco", 1, 0, "5102", "102", "49");

        k = caso(2, "bom preco", 1, 0, "5102", "00", "01");
        k.aliquotaIcms = QStringLiteral("18");
        QTest::newRow("simples over the sublimit") << k;

        k = caso(3, "carioca", 2, 0, "6102", "00", "01");
        k.aliquotaIcms = QStringLiteral("12");
        QTest::newRow("interstate to a contributor") << k;

        // An export takes CST 41 or CSOSN 300, neither of which the ICMS
        // situation list offers (nor the generation writes): the clerk can
        // only type a taxed situation, which the authority refuses.
        k = caso(3, "bakery", 3, 0, "7102", "00", "49");
        k.aliquotaIcms = QStringLiteral("0");
        k.recusa = QStringLiteral("527");
        QTest::newRow("export") << k;

        k = caso(1, "maria", 1, 1, "5102", "102", "49");
        k.produto = QStringLiteral("BIS-"); // a product without GTIN
        QTest::newRow("final consumer in the state, product without GTIN") << k;

        QTest::newRow("non-contributor in another state") << caso(1, "aprender", 2, 1, "6108", "102", "49");

        k = caso(1, "maria", 1, 1, "5102", "102", "49");
        k.atendimento = 2;
        QTest::newRow("not in person, over the internet") << k;

        k = caso(3, "bom preco", 1, 0, "5102", "00", "01");
        k.aliquotaIcms = QStringLiteral("18");
        k.parcelas = true;
        QTest::newRow("installments on the billing page") << k;

        k = caso(3, "bom preco", 1, 0, "5403", "10", "01");
        k.produto = QStringLiteral("REF-");
        k.quantidade = QStringLiteral("12");
        k.aliquotaIcms = QStringLiteral("18");
        k.st = true;
        QTest::newRow("tax substitution, CST 10 with CEST") << k;

        k = caso(1, "bom preco", 1, 0, "5403", "202", "49");
        k.produto = QStringLiteral("REF-");
        k.quantidade = QStringLiteral("12");
        k.st = true;
        QTest::newRow("tax substitution, CSOSN 202 with CEST") << k;

        k = caso(3, "bom preco", 1, 0, "5102", "00", "01");
        k.aliquotaIcms = QStringLiteral("18");
        k.formaEmissao = 5;
        QTest::newRow("contingency SVC-AN (tpEmis 6)") << k;
    }

    void notaDigitadaEAceita()
    {
        QFETCH(Caso, caso);
        Janela j(caso.crt);
        j.cabecalho(caso);
        if (QTest::currentTestFailed())
            return;

        // The item: product and CFOP picked from their lists, the rest typed.
        j.aba(3);
        QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
        j.digitar(NomesPaginaNFe::buscas::ReferenciaProduto, caso.produto);
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Produtos));
        QTest::keyClick(j.c(NomesPaginaNFe::buscas::ReferenciaProduto), Qt::Key_Down);
        QTest::keyClick(j.c<QTableView>(NomesPaginaItens::buscas::GradeProdutos), Qt::Key_Return);
        QVERIFY(CodigoProdutoAtual != 0);
        j.digitar(NomesPaginaItens::produto::Cfop, caso.cfop);
        QTRY_VERIFY(j.visivel(NomesPaginaItens::buscas::Cfop));
        j.escolherNaGrade(NomesPaginaItens::buscas::GradeCfop);
        QCOMPARE(j.texto(NomesPaginaItens::produto::Cfop), caso.cfop);
        j.texto(NomesPaginaItens::produto::Quantidade, caso.quantidade);
        j.c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
        j.c<QTabWidget>(NomesPaginaNFe::abas::ProdutoETributos)->setCurrentIndex(1); // "Tributos", on "ICMS"
        QVERIFY2(j.situacao(NomesPaginaItens::tributo::SituacaoIcms, caso.icms),
                 qPrintable("ICMS " + caso.icms + " not offered"));
        if (!caso.aliquotaIcms.isEmpty()) {
            j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3);
            j.texto(NomesPaginaItens::tributo::BaseIcms, j.subtotal());
            j.texto(NomesPaginaItens::tributo::AliquotaIcms, caso.aliquotaIcms);
        }
        QString valorSt;
        if (caso.st) {
            QVERIFY(j.visivel(NomesPaginaItens::tributo::GrupoIcmsSt));
            // ST base: the item's value with a 40% margin, at 18%, less the own ICMS.
            const Decimal valor = j.c<CurrencyEdit>(NomesPaginaItens::produto::Subtotal)->value();
            const Decimal base = valor.multipliedBy(Decimal(14, 1), 2);
            Decimal st = base.multipliedBy(Decimal(18, 2), 2);
            if (caso.icms != QLatin1String("202"))
                st = st - j.c<CurrencyEdit>(NomesPaginaItens::tributo::ValorIcms)->value();
            j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcmsSt)->setCurrentIndex(4);
            j.texto(NomesPaginaItens::tributo::MargemIcmsSt, QStringLiteral("40"));
            j.texto(NomesPaginaItens::tributo::BaseIcmsSt, base.toBrazilian(2));
            j.texto(NomesPaginaItens::tributo::AliquotaIcmsSt, QStringLiteral("18"));
            j.texto(NomesPaginaItens::tributo::ValorIcmsSt, st.toBrazilian(2));
            valorSt = st.toXml(2);
        }
        QVERIFY(j.situacao(NomesPaginaItens::tributo::SituacaoPis, caso.pisCofins));
        QVERIFY(j.situacao(NomesPaginaItens::tributo::SituacaoCofins, caso.pisCofins));
        if (caso.pisCofins == QLatin1String("01")) {
            j.texto(NomesPaginaItens::tributo::BasePis, j.subtotal());
            j.texto(NomesPaginaItens::tributo::AliquotaPis, QStringLiteral("1,65"));
            j.texto(NomesPaginaItens::tributo::BaseCofins, j.subtotal());
            j.texto(NomesPaginaItens::tributo::AliquotaCofins, QStringLiteral("7,6"));
        }
        QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join('\n')));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Itens)->topLevelItemCount(), 1);

        // Billing and payment of the total the pages show.
        const Decimal total = j.c<CurrencyEdit>(NomesPaginaItens::totais::Nota)->value();
        QVERIFY(!total.isZero());
        if (caso.parcelas) {
            j.aba(6);
            j.texto(NomesPaginaCabecalho::fatura::Numero, QStringLiteral("FAT-1"));
            j.texto(NomesPaginaCabecalho::fatura::ValorOriginal, total.toBrazilian(2));
            j.texto(NomesPaginaCabecalho::fatura::Desconto, QStringLiteral("0,00"));
            j.texto(NomesPaginaCabecalho::fatura::ValorLiquido, total.toBrazilian(2));
            const Decimal primeira = total.dividedBy(Decimal::fromInt(2), 2).value_or(Decimal());
            const struct {
                const char *numero, *vencimento;
                Decimal valor;
            } parcelas[] = {{"001", "10/05/2026", primeira}, {"002", "10/06/2026", total - primeira}};
            for (const auto &parcela : parcelas) {
                j.texto(NomesPaginaCobranca::cobranca::Numero, QLatin1String(parcela.numero));
                j.texto(NomesPaginaCobranca::cobranca::Vencimento, QLatin1String(parcela.vencimento));
                j.texto(NomesPaginaCobranca::cobranca::Valor, parcela.valor.toBrazilian(2));
                QVERIFY(j.clicar(NomesPaginaCobranca::cobranca::Adicionar));
            }
            QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItemCount(), 2);
        }
        j.aba(5);
        j.opcao(NomesPaginaCobranca::pagamento::Forma, caso.parcelas ? 1 : 0);
        j.opcao(NomesPaginaCobranca::pagamento::Meio, caso.parcelas ? 10 : 1); // bank slip, or cash
        j.texto(NomesPaginaCobranca::pagamento::Valor, total.toBrazilian(2));
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        j.cenario.dialogos.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QVERIFY2(j.mensagens().isEmpty(), qPrintable(j.mensagens().join('\n')));
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        const int cod = j.cenario.banco.valor(QStringLiteral("select max(COD_PEDIDOS) from PEDIDOS")).toInt();

        // A kind the authority refuses is refused before it takes a number,
        // naming the rule: no file, no number, no key.
        if (!caso.recusa.isEmpty()) {
            j.cenario.dialogos.d.clear();
            QVERIFY(j.cenario.gerar(cod).isEmpty());
            const QString mensagem = j.mensagens().join('\n');
            QVERIFY2(mensagem.contains(QStringLiteral("Regra %1, ").arg(caso.recusa)), qPrintable(mensagem));
            QCOMPARE(j.cenario.numeroNotaAtual, QString());
            QCOMPARE(j.cenario.banco.valor(QStringLiteral("select coalesce(NUM_NF, '') || '|' || "
                                                          "coalesce(CHAVE_NFE, '') from PEDIDOS where COD_PEDIDOS = %1")
                                               .arg(cod)),
                     QStringLiteral("|"));
            QVERIFY(QDir(j.cenario.pastaMes() + "/1. Assinar").entryList(QDir::Files).isEmpty());
            return;
        }

        // A contingency invoice carries the entry time and justification that
        // "Transmitir" asks and keeps before it generates.
        const QString justificativa = QStringLiteral("Servico de autorizacao fora do ar desde as 9h");
        if (caso.formaEmissao != 1)
            j.cenario.banco.executar(QStringLiteral("update PEDIDOS set DHCONT = '2026-04-10 09:55:00', XJUST = '%1' "
                                                    "where COD_PEDIDOS = %2;")
                                         .arg(justificativa)
                                         .arg(cod));

        // Generated as the workflow generates it, and signed.
        const QString nome = j.cenario.gerar(cod);
        QVERIFY2(!nome.isEmpty(), qPrintable(j.mensagens().join('\n')));
        QVERIFY(!j.cenario.numeroNotaAtual.isEmpty());
        const QString arquivo = j.cenario.arquivoGerado(nome);
        VO_SKIP_WITHOUT_SHARED("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd");
        TestCertStore loja({"empresa-a.pfx"});
        const QString erro = assinar(arquivo);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        keepArtifact(arquivo, QStringLiteral("tst_notasaceitas"));
        const QByteArray xml = readAll(arquivo);
        // The document is of the kind typed.
        if (caso.formaEmissao != 1)
            QVERIFY2(
                xml.contains("<dhCont>2026-04-10T09:55:00-03:00</dhCont><xJust>" + justificativa.toUtf8() + "</xJust>"),
                xml.constData());
        QStringList partes = {
            QStringLiteral("<tpEmis>%1</tpEmis>")
                .arg(caso.formaEmissao >= 3 ? caso.formaEmissao + 1 : caso.formaEmissao),
            QStringLiteral("<idDest>%1</idDest>").arg(caso.destino),
            QStringLiteral("<indFinal>%1</indFinal>").arg(caso.consumidorFinal),
            QStringLiteral("<indPres>%1</indPres>").arg(caso.atendimento),
            QStringLiteral("<CRT>%1</CRT>").arg(caso.crt),
            QStringLiteral("<CFOP>%1</CFOP>").arg(caso.cfop),
            (caso.icms.size() == 3 ? QStringLiteral("<CSOSN>%1</CSOSN>") : QStringLiteral("<CST>%1</CST>"))
                .arg(caso.icms),
        };
        if (caso.parcelas)
            partes << QStringLiteral("<nDup>001</nDup>") << QStringLiteral("<nDup>002</nDup>");
        if (caso.st)
            partes << QStringLiteral("<CEST>0300700</CEST>") << QStringLiteral("<vST>%1</vST>").arg(valorSt);
        for (const QString &parte : std::as_const(partes))
            QVERIFY2(xml.contains(parte.toUtf8()), qPrintable(parte));
        const QStringList erros = schemaErrors(xml, sharedPath("schemas/PL_009p_NT2024_003_v1.03/nfe_v4.00.xsd"));
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));

        const QStringList violacoes = textos(ConferirRegrasNFe(xml));
        QVERIFY2(violacoes.isEmpty(), qPrintable(violacoes.join('\n')));
    }
};

QTEST_MAIN(TestNotasAceitas)
#include "tst_notasaceitas.moc"
