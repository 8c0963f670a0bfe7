// The layout of the invoice header sub-pages, one function each: "Dados
// NFe", the issuer, the customer, the carrier, and the header fields on the
// other sub-pages.
#include "ui/notas/PaginaCabecalho.h"

#include "core/cadastros/Cliente.h"
#include "core/cadastros/Conferencia.h"
#include "core/cadastros/Emitente.h"
#include "core/cadastros/Municipios.h"
#include "core/helpers/Documentos.h"
#include "core/notas/CalculoImpostos.h"
#include "core/notas/PartesNota.h"
#include "core/notas/PesquisasNota.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "core/startup/TDM1.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ComumCadastros.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/ListasReferencia.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaItens.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace {

QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

const QStringList &estados()
{
    static const QStringList e = [] {
        QStringList l{QString()};
        for (const char *uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PR",
                               "PB", "PA", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SE", "SP", "TO"})
            l << QLatin1String(uf);
        return l;
    }();
    return e;
}

} // namespace

QLineEdit *PaginaCabecalho::texto(const char *nome, QWidget *pai, int tag, int maximo)
{
    auto *e = nomear(new QLineEdit(pai), nome, tag);
    if (maximo > 0)
        e->setMaxLength(maximo);
    Entrada::padrao(e);
    return e;
}

CurrencyEdit *PaginaCabecalho::moeda(const char *nome, QWidget *pai, int tag)
{
    auto *e = nomear(new CurrencyEdit(pai), nome, tag);
    Entrada::padrao(e);
    return e;
}

QComboBox *PaginaCabecalho::lista(const char *nome, QWidget *pai, const QStringList &itens, int tag)
{
    auto *c = nomear(new QComboBox(pai), nome, tag);
    c->addItems(itens);
    c->setCurrentIndex(-1);
    Entrada::padrao(c);
    return c;
}

LookupComboBox *PaginaCabecalho::lookup(const char *nome, QWidget *pai, int tag)
{
    auto *l = nomear(new LookupComboBox(pai), nome, tag);
    Entrada::moverComEnterEsc(l);
    return l;
}

QLabel *PaginaCabecalho::campo(QGridLayout *grade, int linha, int coluna, const QString &rotulo, QWidget *controle,
                               bool obrigatorio, int extensao)
{
    // Kept by control: the header repeats captions ("UF", "CPF/CNPJ", "Número").
    QLabel *l = Cadastros::colocar(grade, linha, coluna, rotulo, controle, obrigatorio, extensao);
    m_rotulos.insert(controle, l);
    return l;
}

void PaginaCabecalho::montarDadosNFe(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit60 = texto("sEdit60", caixa, ForaDosGrupos, 2);
    sEdit61 = texto("sEdit61", caixa, ForaDosGrupos, 10);
    sEdit62 = texto("sEdit62", caixa, ForaDosGrupos, 30);
    for (QLineEdit *e : {sEdit60, sEdit61, sEdit62})
        e->setReadOnly(true);
    sDateEdit1 = texto("sDateEdit1", caixa);
    sTimePicker1 = texto("sTimePicker1", caixa);
    sDateEdit2 = texto("sDateEdit2", caixa);
    sTimePicker2 = texto("sTimePicker2", caixa);
    for (QLineEdit *e : {sDateEdit1, sDateEdit2})
        e->setInputMask(QStringLiteral("99/99/9999;_"));
    for (QLineEdit *e : {sTimePicker1, sTimePicker2})
        e->setInputMask(QStringLiteral("99:99:99;_"));
    sComboBox11 = lista("sComboBox11", caixa, {QStringLiteral("0 - Entrada"), t("1 - Saída")});
    sComboBox13 = lista("sComboBox13", caixa,
                        {QString(), QStringLiteral("Normal"), t("Contingência FS-IA"), t("Contingência via EPEC"),
                         t("Contingência FS-DA"), t("Contingência SVC-AN"), t("Contingência SVC-RS")});
    sComboBox14 = lista("sComboBox14", caixa,
                        {QString(), QStringLiteral("1 - NF-e Normal"), QStringLiteral("2 - NF-e Complementar"),
                         QStringLiteral("3 - NF-e de Ajuste"), t("4 - Devolução de Mecadoria")});
    sComboBox17 =
        lista("sComboBox17", caixa,
              {QString(), t("1 - Operação Interna"), t("2 - Operação Interestadual"), t("3 - Operação com Exterior")});
    sDBLookupComboBox1 = lookup("sDBLookupComboBox1", caixa);
    sComboBox16 = lista("sComboBox16", caixa, {t("0 - Não"), QStringLiteral("1 - Sim")});
    sComboBox18 =
        lista("sComboBox18", caixa,
              {t("0 - Não se Aplica"), t("1 - Operação Presencial"), t("2 - Operação NÃO Presencial, pela INTERNET"),
               t("3 - Operação NÃO Presencial, pelo TELEATENDIMENTO"), t("9 - Operação NÃO Presencial, OUTROS")});
    sComboBox7 = lista("sComboBox7", caixa,
                       {QString(), QStringLiteral("Venda"), QStringLiteral("Compra"), t("Transferência"),
                        t("Devolução"), t("Importação"), t("Consignação"),
                        t("Remessa para fins de demonstração, de industrialização ou outra)")});
    sComboBox7->setEditable(true);
    Entrada::padrao(sComboBox7);
    sDBLookupComboBox12 = lookup("sDBLookupComboBox12", caixa);
    sComboBox2 = lista(
        "sComboBox2", caixa,
        {QStringLiteral("0 - Frete por conta do Remetente (CIF)"), t("1 - Frete por conta do Destinatário (FOB)"),
         QStringLiteral("2 - Frete por conta de Terceiros"), t("3 - Transporte Próprio por conta do Remetente"),
         t("4 - Transporte Próprio por conta do Destinatário"), t("9 - Sem Ocorrência de Transporte\t"), QString()});
    // The long code lists drop down wider than their boxes.
    for (auto [lista, largura] :
         {std::pair{sComboBox2, 400}, {sComboBox7, 400}, {sComboBox14, 250}, {sComboBox18, 400}})
        lista->view()->setMinimumWidth(largura);
    auto *autorizacao = new QGroupBox(QStringLiteral("Autorização Download"), caixa);
    auto *ga = new QGridLayout(autorizacao);
    sEdit66 = texto("sEdit66", autorizacao, 4, 14);
    campo(ga, 0, 0, QStringLiteral("CPF/CNPJ"), sEdit66, false);

    campo(g, 0, 0, QStringLiteral("Modelo"), sEdit60, true);
    campo(g, 0, 1, t("Série"), sEdit61, true);
    campo(g, 0, 2, t("Número"), sEdit62, false);
    campo(g, 1, 0, t("Data de Emissão"), sDateEdit1, true);
    campo(g, 1, 1, t("Hora de Emissão"), sTimePicker1, false);
    campo(g, 2, 0, t("Data de Saída/Entrada"), sDateEdit2, true);
    campo(g, 2, 1, t("Hora de Saída/Entrada"), sTimePicker2, false);
    campo(g, 3, 0, QStringLiteral("Tipo do Documento"), sComboBox11, true);
    campo(g, 3, 1, t("Forma de Emissão"), sComboBox13, true);
    campo(g, 3, 2, t("Finalidade de Emissão"), sComboBox14, true);
    campo(g, 4, 0, t("Destino de Operação"), sComboBox17, true);
    campo(g, 4, 1, QStringLiteral("UF"), sDBLookupComboBox1, true);
    campo(g, 4, 2, QStringLiteral("Consumidor Final"), sComboBox16, true);
    campo(g, 5, 0, QStringLiteral("Tipo Atendimento"), sComboBox18, true);
    campo(g, 5, 1, t("Natureza da Operação"), sComboBox7, true, 2);
    campo(g, 6, 0, t("Município de Ocorrência"), sDBLookupComboBox12, true);
    campo(g, 6, 1, QStringLiteral("Frete por Conta"), sComboBox2, false, 2);
    g->addWidget(autorizacao, 7, 0, 1, 4);
    pagina->layout()->addWidget(caixa);
}

void PaginaCabecalho::montarEmitente(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit35->setParent(caixa);
    sEdit35->setMaxLength(65);
    sEdit36 = texto("sEdit36", caixa);
    sEdit41 = texto("sEdit41", caixa);
    sEdit37 = texto("sEdit37", caixa);
    sEdit38 = texto("sEdit38", caixa);
    sComboBox6 = lista("sComboBox6", caixa,
                       {QString(), QStringLiteral("Simples Nacional"),
                        QStringLiteral("Simples Nacional - excesso de sublimite de receita bruta"),
                        QStringLiteral("Regime Normal")});
    sEdit40 = texto("sEdit40", caixa);
    sEdit47 = texto("sEdit47", caixa);
    sEdit73 = texto("sEdit73", caixa);
    campo(g, 0, 0, t("Nome/Razão Social"), sEdit35, true, 2);
    campo(g, 1, 0, QStringLiteral("Nome Fantasia"), sEdit36, false, 2);
    campo(g, 2, 0, QStringLiteral("CNPJ"), sEdit41, true);
    campo(g, 2, 1, QStringLiteral("Insc. Est."), sEdit37, true);
    campo(g, 3, 0, t("Inscrição Municipal"), sEdit38, false);
    campo(g, 3, 1, t(" Regime Tributário"), sComboBox6, true);
    campo(g, 4, 0, QStringLiteral("CNAE Fiscal"), sEdit40, false);
    campo(g, 4, 1, QStringLiteral("Telefone"), sEdit47, false);
    campo(g, 5, 0, QStringLiteral("E-Mail"), sEdit73, true, 2);

    sCheckBox3 = nomear(new QCheckBox(t("Endereço de Retirada Diferente"), caixa), "sCheckBox3", 4);
    g->addWidget(sCheckBox3, 6, 0, 1, 4);
    auto *endereco = new QGroupBox(t("Endereço"), caixa);
    auto *ge = new QGridLayout(endereco);
    sEdit42 = texto("sEdit42", endereco);
    sEdit43 = texto("sEdit43", endereco);
    sEdit44 = texto("sEdit44", endereco, 4, 60); // the number as typed: "S/N" too
    sEdit45 = texto("sEdit45", endereco);
    sEdit46 = texto("sEdit46", endereco);
    sDBLookupComboBox6 = lookup("sDBLookupComboBox6", endereco);
    sDBLookupComboBox7 = lookup("sDBLookupComboBox7", endereco);
    sDBLookupComboBox8 = lookup("sDBLookupComboBox8", endereco);
    sEdit125 = texto("sEdit125", endereco, 4, 14);
    campo(ge, 0, 0, QStringLiteral("Logradouro"), sEdit42, true);
    campo(ge, 0, 1, t("Número"), sEdit44, true);
    campo(ge, 1, 0, QStringLiteral("Complemento"), sEdit43, false);
    campo(ge, 1, 1, QStringLiteral("Bairro"), sEdit45, true);
    campo(ge, 2, 0, t("País"), sDBLookupComboBox6, true);
    campo(ge, 2, 1, QStringLiteral("UF"), sDBLookupComboBox7, true);
    campo(ge, 3, 0, t("Município"), sDBLookupComboBox8, true);
    campo(ge, 3, 1, QStringLiteral("CEP"), sEdit46, true);
    campo(ge, 4, 0, QStringLiteral("CPF/CNPJ"), sEdit125, true);
    g->addWidget(endereco, 7, 0, 1, 4);
    pagina->layout()->addWidget(caixa);
}

void PaginaCabecalho::montarCliente(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit49->setParent(caixa);
    sEdit49->setMaxLength(65);
    sEdit48 = texto("sEdit48", caixa);
    sEdit50 = texto("sEdit50", caixa);
    sEdit51 = texto("sEdit51", caixa);
    sEdit52 = texto("sEdit52", caixa);
    sComboBox22 = lista("sComboBox22", caixa,
                        {QString(), t("1 - Contribuinte ICMS (informar a IE do destinatário); "),
                         t("2 - Contribuinte isento de Inscrição no cadastro de Contribuintes"),
                         t("9 - Não Contribuinte, que pode ou não possuir Inscrição Estadual no Cadastro de "
                           "Contribuintes do ICMS.")});
    sComboBox22->view()->setMinimumWidth(750);
    campo(g, 0, 0, QStringLiteral("CPF/CNPJ"), sEdit48, true);
    campo(g, 0, 1, t("Nome/Razão Social"), sEdit49, true);
    // The NF-e carries the recipient's e-mail only when there is one.
    campo(g, 1, 0, QStringLiteral("E-Mail"), sEdit50, false);
    campo(g, 1, 1, QStringLiteral("Insc. Est."), sEdit51, false);
    campo(g, 2, 0, QStringLiteral("Telefone"), sEdit52, false);
    campo(g, 3, 0, t("Indicador da IE do Destinatário"), sComboBox22, true, 2);

    sCheckBox4 = nomear(new QCheckBox(t("Endereço de Entrega Diferente"), caixa), "sCheckBox4", 4);
    g->addWidget(sCheckBox4, 4, 0, 1, 4);
    auto *endereco = new QGroupBox(t("Endereço"), caixa);
    auto *ge = new QGridLayout(endereco);
    sEdit53 = texto("sEdit53", endereco);
    sEdit54 = texto("sEdit54", endereco);
    sEdit55 = texto("sEdit55", endereco);
    sEdit56 = texto("sEdit56", endereco);
    sEdit57 = texto("sEdit57", endereco);
    sDBLookupComboBox9 = lookup("sDBLookupComboBox9", endereco);
    sDBLookupComboBox10 = lookup("sDBLookupComboBox10", endereco);
    sDBLookupComboBox11 = lookup("sDBLookupComboBox11", endereco);
    sEdit124 = texto("sEdit124", endereco, 4, 14);
    campo(ge, 0, 0, QStringLiteral("Logradouro"), sEdit53, false);
    campo(ge, 0, 1, t("Nº"), sEdit54, true);
    campo(ge, 1, 0, QStringLiteral("Complemento"), sEdit55, false);
    campo(ge, 1, 1, QStringLiteral("Bairro"), sEdit56, true);
    campo(ge, 2, 0, t("Município"), sDBLookupComboBox9, true);
    campo(ge, 2, 1, t("País"), sDBLookupComboBox10, true);
    campo(ge, 3, 0, QStringLiteral("UF"), sDBLookupComboBox11, true);
    campo(ge, 3, 1, QStringLiteral("CEP"), sEdit57, false);
    campo(ge, 4, 0, QStringLiteral("CPF/CNPJ"), sEdit124, true);
    g->addWidget(endereco, 5, 0, 1, 4);
    pagina->layout()->addWidget(caixa);
}

void PaginaCabecalho::montarTransportadora(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit89->setParent(caixa);
    sEdit89->setMaxLength(60);
    sEdit97 = texto("sEdit97", caixa);
    sComboBox3 = lista("sComboBox3", caixa, estados());
    sEdit102 = texto("sEdit102", caixa);
    sEdit93 = texto("sEdit93", caixa);
    sEdit98 = texto("sEdit98", caixa);
    sComboBox4 = lista("sComboBox4", caixa, estados());
    sEdit101 = texto("sEdit101", caixa);
    sEdit94 = texto("sEdit94", caixa);
    Entrada::somenteDigitos(sEdit94);
    sEdit96 = texto("sEdit96", caixa);
    sEdit95 = texto("sEdit95", caixa);
    // The volumes' number is text as the document's nVol ("1 a 12", "A-3").
    sEdit99 = texto("sEdit99", caixa);
    sEdit99->setMaxLength(60);
    // Weights keep the grams the document carries.
    sCurrencyEdit9 = moeda("sCurrencyEdit9", caixa);
    sCurrencyEdit10 = moeda("sCurrencyEdit10", caixa);
    for (CurrencyEdit *peso : {sCurrencyEdit9, sCurrencyEdit10})
        peso->setCasas(3);
    campo(g, 0, 0, QStringLiteral("Nome / Razão Social"), sEdit89, false, 2);
    campo(g, 1, 0, QStringLiteral("Placa do Veiculo"), sEdit97, false);
    campo(g, 1, 1, QStringLiteral("UF"), sComboBox3, false);
    campo(g, 2, 0, QStringLiteral("C.N.P.J/C.P.F"), sEdit102, false);
    campo(g, 2, 1, t("Endereço"), sEdit93, false);
    campo(g, 3, 0, t("Município"), sEdit98, false);
    campo(g, 3, 1, QStringLiteral("UF"), sComboBox4, false);
    campo(g, 4, 0, t("Inscrição Estadual"), sEdit101, false);
    campo(g, 4, 1, QStringLiteral("Quantidade"), sEdit94, false);
    campo(g, 5, 0, t("Espécie"), sEdit96, false);
    campo(g, 5, 1, QStringLiteral("Marca"), sEdit95, false);
    campo(g, 6, 0, t("Número"), sEdit99, false);
    campo(g, 6, 1, QStringLiteral("Peso Bruto"), sCurrencyEdit9, false);
    campo(g, 7, 0, t("Peso Líquido"), sCurrencyEdit10, false);
    auto *reboque = new QGroupBox(QStringLiteral("Reboque"), caixa);
    auto *gr = new QGridLayout(reboque);
    sEdit122 = texto("sEdit122", reboque);
    sComboBox28 = lista("sComboBox28", reboque, estados());
    sEdit123 = texto("sEdit123", reboque);
    sComboBox27 = lista("sComboBox27", reboque, estados());
    campo(gr, 0, 0, QStringLiteral("Placa Reboque 1"), sEdit122, false);
    campo(gr, 0, 1, QStringLiteral("UF"), sComboBox28, false);
    campo(gr, 1, 0, QStringLiteral("Placa Reboque 2"), sEdit123, false);
    campo(gr, 1, 1, QStringLiteral("UF"), sComboBox27, false);
    g->addWidget(reboque, 8, 0, 1, 4);
    pagina->layout()->addWidget(caixa);
}

void PaginaCabecalho::montarOutros(PaginaNFe *nfe)
{
    // "Cobrança": the invoice summary of the billing.
    QWidget *cobranca = nfe->subPagina(6);
    auto *fatura = new QGroupBox(QStringLiteral("Fatura"), cobranca);
    auto *gf = new QGridLayout(fatura);
    sEdit100 = texto("sEdit100", fatura);
    sCurrencyEdit13 = moeda("sCurrencyEdit13", fatura);
    sCurrencyEdit14 = moeda("sCurrencyEdit14", fatura);
    sCurrencyEdit15 = moeda("sCurrencyEdit15", fatura);
    campo(gf, 0, 0, t("Número"), sEdit100, false);
    campo(gf, 0, 1, QStringLiteral("Valor Original"), sCurrencyEdit13, false);
    campo(gf, 1, 0, QStringLiteral("Valor Desconto"), sCurrencyEdit14, false);
    campo(gf, 1, 1, t("Valor Líquido"), sCurrencyEdit15, false);
    cobranca->layout()->addWidget(fatura);

    // "Pagamento": the change given.
    QWidget *pagamento = nfe->subPagina(5);
    auto *troco = new QWidget(pagamento);
    auto *gt = new QGridLayout(troco);
    sCurrencyEdit39 = moeda("sCurrencyEdit39", troco);
    campo(gt, 0, 0, QStringLiteral("Valor do Troco"), sCurrencyEdit39, false);
    pagamento->layout()->addWidget(troco);
    m_grupoPagamento = m_janela->findChild<QGroupBox *>(QStringLiteral("sGroupBoxPagamento"));

    // "Informações Adicionais".
    QWidget *adicionais = nfe->subPagina(7);
    sMemo1 = nomear(new QPlainTextEdit(adicionais), "sMemo1", 4);
    sMemo2 = nomear(new QPlainTextEdit(adicionais), "sMemo2", 4);
    auto *ga = new QGridLayout;
    // No silent cut: a text longer than the document allows is refused by the save.
    for (QPlainTextEdit *m : {sMemo1, sMemo2})
        Entrada::padrao(m);
    campo(ga, 0, 0, QStringLiteral("Informações Adicionais de Interesse do Fisco"), sMemo1, false);
    campo(ga, 1, 0, QStringLiteral("Informações Complementares de Interesse do Contribuinte"), sMemo2, false);
    static_cast<QVBoxLayout *>(adicionais->layout())->addLayout(ga);
}
