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
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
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

using namespace NomesPaginaCabecalho;

namespace {

// Decodes a literal as UTF-8, as the accented captions and items need. The text comes out right
// only while the source file itself is saved as UTF-8.
QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

// Gives the state choices for the carrier's combos, shared by reference. The blank first entry
// lets the user take a state back after picking one. It puts the 27 abbreviations at positions 1
// to 27, and they are not in strict alphabetical order ("PR" comes before "PB"), so find an item
// by its text and not by a computed position.
const QStringList &estados()
{
    // The lambda runs on the first call alone; later calls return the list already built.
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

// Makes a line edit, names it and enters it in m_controles under the same name, so the field can
// later be found by its constant. The parent widget owns it; the caller just keeps the pointer. A
// control made without this helper has to be registered by hand, as montarOutros does for its
// memos.
QLineEdit *PaginaCabecalho::texto(const char *nome, QWidget *pai, int tag, int maximo)
{
    auto *e = nomear(new QLineEdit(pai), nome, tag);
    m_controles.insert(QLatin1String(nome), e);
    // Zero stands for "no limit given". Passed on to setMaxLength it would make a field that takes
    // no text at all, so the call is skipped and Qt's own large limit stays.
    if (maximo > 0)
        e->setMaxLength(maximo);
    Entrada::padrao(e);
    return e;
}

// Follows the same steps as texto for an amount. The number of decimal places is left as the
// widget has it; a caller that needs another sets it afterwards, as the carrier's weights do.
CurrencyEdit *PaginaCabecalho::moeda(const char *nome, QWidget *pai, int tag)
{
    auto *e = nomear(new CurrencyEdit(pai), nome, tag);
    m_controles.insert(QLatin1String(nome), e);
    Entrada::padrao(e);
    return e;
}

// Makes and registers a combo that starts with nothing chosen, even when its list has no blank
// item.
QComboBox *PaginaCabecalho::lista(const char *nome, QWidget *pai, const QStringList &itens, int tag)
{
    auto *c = nomear(new QComboBox(pai), nome, tag);
    m_controles.insert(QLatin1String(nome), c);
    c->addItems(itens);
    // Qt selects the first item as soon as an empty combo receives one. Without this reset the
    // document type would open on "0 - Entrada" as if the user had chosen it.
    c->setCurrentIndex(-1);
    Entrada::padrao(c);
    return c;
}

// Makes a lookup without rows; they have to be loaded before a key can be shown. It gets the
// Enter/Esc handling in place of the Entrada::padrao call the other helpers make.
LookupComboBox *PaginaCabecalho::lookup(const char *nome, QWidget *pai, int tag)
{
    auto *l = nomear(new LookupComboBox(pai), nome, tag);
    m_controles.insert(QLatin1String(nome), l);
    Entrada::moverComEnterEsc(l);
    return l;
}

// Puts a control and its caption in the grid and returns the caption's label. The control must be
// built first, because its pointer is both what the cell shows and the key in m_rotulos. The
// obrigatorio flag is just handed on to Cadastros::colocar; nothing here checks that a required
// field is filled.
QLabel *PaginaCabecalho::campo(QGridLayout *grade, int linha, int coluna, const QString &rotulo, QWidget *controle,
                               bool obrigatorio, int extensao)
{
    // Kept by control: the header repeats captions ("UF", "CPF/CNPJ", "Número").
    QLabel *l = Cadastros::colocar(grade, {.linha = linha,
                                           .coluna = coluna,
                                           .texto = rotulo,
                                           .campo = controle,
                                           .obrigatorio = obrigatorio,
                                           .extensao = extensao});
    m_rotulos.insert(controle, l);
    return l;
}

// Builds the form in two passes, first the controls and then their places. By default Qt's tab
// order follows creation, while row and column decide where a field appears, so moving a line in
// the first pass can change how the keyboard walks the form. The page must already have a layout,
// since the last line uses it without a test.
void PaginaCabecalho::montarDadosNFe(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit60 = texto(nota::Modelo, caixa, ForaDosGrupos, 2);
    sEdit61 = texto(nota::Serie, caixa, ForaDosGrupos, 10);
    sEdit62 = texto(nota::Numero, caixa, ForaDosGrupos, 30);
    // Read-only stops typing but not setText, so the program can still fill in these three.
    for (QLineEdit *e : {sEdit60, sEdit61, sEdit62})
        e->setReadOnly(true);
    sDateEdit1 = texto(nota::DataEmissao, caixa);
    sTimePicker1 = texto(nota::HoraEmissao, caixa);
    sDateEdit2 = texto(nota::DataSaida, caixa);
    sTimePicker2 = texto(nota::HoraSaida, caixa);
    // Each 9 in the mask takes a digit and the underscore marks an open place. The slashes are
    // part of the text: an untouched date reads "//", so isEmpty() does not recognise it. The mask
    // checks the form and not the calendar; 31/02/2024 fits it and has to be caught where the date
    // is read.
    for (QLineEdit *e : {sDateEdit1, sDateEdit2})
        e->setInputMask(QStringLiteral("99/99/9999;_"));
    // An untouched time reads "::" in the same way, and 29:75:99 fits this mask.
    for (QLineEdit *e : {sTimePicker1, sTimePicker2})
        e->setInputMask(QStringLiteral("99:99:99;_"));
    // There is no blank item, so index and printed code agree: 0 is an entry, 1 an exit.
    sComboBox11 = lista(nota::TipoDocumento, caixa, {QStringLiteral("0 - Entrada"), t("1 - Saída")});
    // These items carry no code in their text. The blank at 0 puts "Normal" at 1, and reordering
    // the list would change what a given index means.
    sComboBox13 = lista(nota::FormaEmissao, caixa,
                        {QString(), QStringLiteral("Normal"), t("Contingência FS-IA"), t("Contingência via EPEC"),
                         t("Contingência FS-DA"), t("Contingência SVC-AN"), t("Contingência SVC-RS")});
    // The blank at 0 puts each printed code at its own index, "4 - ..." being item 4. The
    // destination list below is built the same way; an item inserted in the middle of either would
    // break the match.
    sComboBox14 = lista(nota::Finalidade, caixa,
                        {QString(), QStringLiteral("1 - NF-e Normal"), QStringLiteral("2 - NF-e Complementar"),
                         QStringLiteral("3 - NF-e de Ajuste"), t("4 - Devolução de Mecadoria")});
    sComboBox17 =
        lista(nota::Destino, caixa,
              {QString(), t("1 - Operação Interna"), t("2 - Operação Interestadual"), t("3 - Operação com Exterior")});
    sDBLookupComboBox1 = lookup(nota::Uf, caixa);
    sComboBox16 = lista(nota::ConsumidorFinal, caixa, {t("0 - Não"), QStringLiteral("1 - Sim")});
    // Codes 0 to 3 sit at their own index, but "9" is item 4, so the index alone does not give the
    // code.
    sComboBox18 =
        lista(nota::Atendimento, caixa,
              {t("0 - Não se Aplica"), t("1 - Operação Presencial"), t("2 - Operação NÃO Presencial, pela INTERNET"),
               t("3 - Operação NÃO Presencial, pelo TELEATENDIMENTO"), t("9 - Operação NÃO Presencial, OUTROS")});
    sComboBox7 = lista(nota::Natureza, caixa,
                       {QString(), QStringLiteral("Venda"), QStringLiteral("Compra"), t("Transferência"),
                        t("Devolução"), t("Importação"), t("Consignação"),
                        t("Remessa para fins de demonstração, de industrialização ou outra)")});
    // Making the combo editable creates a line edit inside it, which did not exist when lista()
    // applied the input conventions. They are applied again on the next line, now with the edit in
    // place. The listed operations are therefore suggestions, and any other text can be typed.
    sComboBox7->setEditable(true);
    Entrada::padrao(sComboBox7);
    sDBLookupComboBox12 = lookup(nota::MunicipioOcorrencia, caixa);
    // The blank comes last here, so codes 0 to 4 keep their own index, "9" is item 5 and the blank
    // item 6. The tab that ends the "9" item belongs to its text, which matters to an exact
    // comparison.
    sComboBox2 = lista(
        nota::Frete, caixa,
        {QStringLiteral("0 - Frete por conta do Remetente (CIF)"), t("1 - Frete por conta do Destinatário (FOB)"),
         QStringLiteral("2 - Frete por conta de Terceiros"), t("3 - Transporte Próprio por conta do Remetente"),
         t("4 - Transporte Próprio por conta do Destinatário"), t("9 - Sem Ocorrência de Transporte\t"), QString()});
    // The long code lists drop down wider than their boxes.
    for (auto [lista, largura] :
         {std::pair{sComboBox2, 400}, {sComboBox7, 400}, {sComboBox14, 250}, {sComboBox18, 400}})
        lista->view()->setMinimumWidth(largura);
    auto *autorizacao = new QGroupBox(QStringLiteral("Autorização Download"), caixa);
    auto *ga = new QGridLayout(autorizacao);
    // Fourteen characters hold a bare CNPJ or the eleven digits of a CPF. A CNPJ with its
    // punctuation, as in 00.000.000/0000-00, takes eighteen and does not fit.
    sEdit66 = texto(nota::AutorizadoDownload, autorizacao, 4, 14);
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

// Builds the issuer's form with the pickup address in a group of its own. The name field, sEdit35,
// must exist before the call: it is moved into this form and not created here, so it does not pass
// through texto() in this function.
void PaginaCabecalho::montarEmitente(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    // The new parent takes over ownership of the field and deletes it along with the form.
    sEdit35->setParent(caixa);
    sEdit35->setMaxLength(65);
    sEdit36 = texto(emitente::Fantasia, caixa);
    sEdit41 = texto(emitente::Cnpj, caixa);
    sEdit37 = texto(emitente::InscricaoEstadual, caixa);
    sEdit38 = texto(emitente::InscricaoMunicipal, caixa);
    // With the blank at 0, the three regimes are items 1 to 3 in the order shown.
    sComboBox6 = lista(emitente::Regime, caixa,
                       {QString(), QStringLiteral("Simples Nacional"),
                        QStringLiteral("Simples Nacional - excesso de sublimite de receita bruta"),
                        QStringLiteral("Regime Normal")});
    sEdit40 = texto(emitente::Cnae, caixa);
    sEdit47 = texto(emitente::Telefone, caixa);
    sEdit73 = texto(emitente::Email, caixa);
    campo(g, 0, 0, t("Nome/Razão Social"), sEdit35, true, 2);
    campo(g, 1, 0, QStringLiteral("Nome Fantasia"), sEdit36, false, 2);
    campo(g, 2, 0, QStringLiteral("CNPJ"), sEdit41, true);
    campo(g, 2, 1, QStringLiteral("Insc. Est."), sEdit37, true);
    campo(g, 3, 0, t("Inscrição Municipal"), sEdit38, false);
    campo(g, 3, 1, t(" Regime Tributário"), sComboBox6, true);
    campo(g, 4, 0, QStringLiteral("CNAE Fiscal"), sEdit40, false);
    campo(g, 4, 1, QStringLiteral("Telefone"), sEdit47, false);
    campo(g, 5, 0, QStringLiteral("E-Mail"), sEdit73, true, 2);

    // The address fields below are built whether or not this box is ticked, and nothing in this
    // function ties the two together. The box goes through nomear alone, so it is not entered in
    // m_controles here.
    sCheckBox3 = nomear(new QCheckBox(t("Endereço de Retirada Diferente"), caixa), emitente::RetiradaDiferente, 4);
    g->addWidget(sCheckBox3, 6, 0, 1, 4);
    auto *endereco = new QGroupBox(t("Endereço"), caixa);
    auto *ge = new QGridLayout(endereco);
    sEdit42 = texto(retirada::Logradouro, endereco);
    sEdit43 = texto(retirada::Complemento, endereco);
    sEdit44 = texto(retirada::Numero, endereco, 4, 60); // the number as typed: "S/N" too
    sEdit45 = texto(retirada::Bairro, endereco);
    sEdit46 = texto(retirada::Cep, endereco);
    sDBLookupComboBox6 = lookup(retirada::Pais, endereco);
    sDBLookupComboBox7 = lookup(retirada::Uf, endereco);
    sDBLookupComboBox8 = lookup(retirada::Municipio, endereco);
    // Limited like the download authorization: a CPF or CNPJ without punctuation.
    sEdit125 = texto(retirada::Documento, endereco, 4, 14);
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

// Builds the customer's form on the same plan as the issuer's, with the delivery address in its
// own group. Here it is sEdit49, the name, that must already exist and is moved in.
void PaginaCabecalho::montarCliente(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit49->setParent(caixa);
    sEdit49->setMaxLength(65);
    sEdit48 = texto(cliente::Documento, caixa);
    sEdit50 = texto(cliente::Email, caixa);
    sEdit51 = texto(cliente::InscricaoEstadual, caixa);
    sEdit52 = texto(cliente::Telefone, caixa);
    // Items 1 and 2 match their codes, but the third choice is code 9, so the index must not be
    // taken for the code.
    sComboBox22 = lista(cliente::IndicadorIE, caixa,
                        {QString(), t("1 - Contribuinte ICMS (informar a IE do destinatário); "),
                         t("2 - Contribuinte isento de Inscrição no cadastro de Contribuintes"),
                         t("9 - Não Contribuinte, que pode ou não possuir Inscrição Estadual no Cadastro de "
                           "Contribuintes do ICMS.")});
    // This widens the drop-down list and not the combo itself, so the long descriptions can be
    // read without stretching the form.
    sComboBox22->view()->setMinimumWidth(750);
    campo(g, 0, 0, QStringLiteral("CPF/CNPJ"), sEdit48, true);
    campo(g, 0, 1, t("Nome/Razão Social"), sEdit49, true);
    // The NF-e carries the recipient's e-mail only when there is one.
    campo(g, 1, 0, QStringLiteral("E-Mail"), sEdit50, false);
    campo(g, 1, 1, QStringLiteral("Insc. Est."), sEdit51, false);
    campo(g, 2, 0, QStringLiteral("Telefone"), sEdit52, false);
    campo(g, 3, 0, t("Indicador da IE do Destinatário"), sComboBox22, true, 2);

    sCheckBox4 = nomear(new QCheckBox(t("Endereço de Entrega Diferente"), caixa), cliente::EntregaDiferente, 4);
    g->addWidget(sCheckBox4, 4, 0, 1, 4);
    auto *endereco = new QGroupBox(t("Endereço"), caixa);
    auto *ge = new QGridLayout(endereco);
    sEdit53 = texto(entrega::Logradouro, endereco);
    sEdit54 = texto(entrega::Numero, endereco);
    sEdit55 = texto(entrega::Complemento, endereco);
    sEdit56 = texto(entrega::Bairro, endereco);
    sEdit57 = texto(entrega::Cep, endereco);
    sDBLookupComboBox9 = lookup(entrega::Municipio, endereco);
    sDBLookupComboBox10 = lookup(entrega::Pais, endereco);
    sDBLookupComboBox11 = lookup(entrega::Uf, endereco);
    sEdit124 = texto(entrega::Documento, endereco, 4, 14);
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

// Builds the carrier's form: the vehicle, the volumes, the weights and the trailers. Every caption
// is placed as optional, so a note without transport can leave the whole form empty. The name
// field, sEdit89, must already exist, as with the issuer and the customer.
void PaginaCabecalho::montarTransportadora(QWidget *pagina)
{
    auto *caixa = new QWidget(pagina);
    auto *g = new QGridLayout(caixa);
    sEdit89->setParent(caixa);
    sEdit89->setMaxLength(60);
    sEdit97 = texto(transportadora::Placa, caixa);
    // Each of the four state combos copies the items of estados(), so their choices are
    // independent: the plate's state need not be the carrier's.
    sComboBox3 = lista(transportadora::UfPlaca, caixa, estados());
    sEdit102 = texto(transportadora::Documento, caixa);
    sEdit93 = texto(transportadora::Endereco, caixa);
    sEdit98 = texto(transportadora::Municipio, caixa);
    sComboBox4 = lista(transportadora::Uf, caixa, estados());
    sEdit101 = texto(transportadora::InscricaoEstadual, caixa);
    sEdit94 = texto(transportadora::Quantidade, caixa);
    // The quantity is a count and gets the digits-only rule, unlike the volumes' number further
    // down.
    Entrada::somenteDigitos(sEdit94);
    sEdit96 = texto(transportadora::Especie, caixa);
    sEdit95 = texto(transportadora::Marca, caixa);
    // The volumes' number is text as the document's nVol ("1 a 12", "A-3").
    sEdit99 = texto(transportadora::NumeroVolumes, caixa);
    sEdit99->setMaxLength(60);
    // Weights keep the grams the document carries.
    sCurrencyEdit9 = moeda(transportadora::PesoBruto, caixa);
    sCurrencyEdit10 = moeda(transportadora::PesoLiquido, caixa);
    // With three places 1,234 kg stays as typed; with two it would become 1,23 and lose four
    // grams.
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
    // The widget numbers run against the trailers: sComboBox28 is the state of trailer 1 and
    // sComboBox27 that of trailer 2. Pair them by their name constants.
    sEdit122 = texto(transportadora::Reboque1, reboque);
    sComboBox28 = lista(transportadora::UfReboque1, reboque, estados());
    sEdit123 = texto(transportadora::Reboque2, reboque);
    sComboBox27 = lista(transportadora::UfReboque2, reboque, estados());
    campo(gr, 0, 0, QStringLiteral("Placa Reboque 1"), sEdit122, false);
    campo(gr, 0, 1, QStringLiteral("UF"), sComboBox28, false);
    campo(gr, 1, 0, QStringLiteral("Placa Reboque 2"), sEdit123, false);
    campo(gr, 1, 1, QStringLiteral("UF"), sComboBox27, false);
    g->addWidget(reboque, 8, 0, 1, 4);
    pagina->layout()->addWidget(caixa);
}

// Adds header fields to three sub-pages found by number: 6, 5 and 7. PaginaCobranca uses the same
// 5 and 6 for its own groups, so a change in the order of the sub-pages has to be made in both
// classes.
void PaginaCabecalho::montarOutros(PaginaNFe *nfe)
{
    // "Cobrança": the invoice summary of the billing.
    QWidget *cobranca = nfe->subPagina(6);
    // The local variable does not get in the way of the namespace with the same name. Before "::"
    // C++ looks up just namespaces and types, so fatura::Numero is the name constant while plain
    // fatura is this group box. The same holds for pagamento and adicionais below.
    auto *fatura = new QGroupBox(QStringLiteral("Fatura"), cobranca);
    auto *gf = new QGridLayout(fatura);
    sEdit100 = texto(fatura::Numero, fatura);
    sCurrencyEdit13 = moeda(fatura::ValorOriginal, fatura);
    sCurrencyEdit14 = moeda(fatura::Desconto, fatura);
    sCurrencyEdit15 = moeda(fatura::ValorLiquido, fatura);
    campo(gf, 0, 0, t("Número"), sEdit100, false);
    campo(gf, 0, 1, QStringLiteral("Valor Original"), sCurrencyEdit13, false);
    campo(gf, 1, 0, QStringLiteral("Valor Desconto"), sCurrencyEdit14, false);
    campo(gf, 1, 1, t("Valor Líquido"), sCurrencyEdit15, false);
    cobranca->layout()->addWidget(fatura);

    // "Pagamento": the change given.
    QWidget *pagamento = nfe->subPagina(5);
    auto *troco = new QWidget(pagamento);
    auto *gt = new QGridLayout(troco);
    sCurrencyEdit39 = moeda(pagamento::Troco, troco);
    campo(gt, 0, 0, QStringLiteral("Valor do Troco"), sCurrencyEdit39, false);
    pagamento->layout()->addWidget(troco);
    // Needs the window's PaginaCobranca to be built already, since the pointer is used without a
    // test.
    m_grupoPagamento = m_janela->paginaCobranca()->grupoPagamento();

    // "Informações Adicionais".
    QWidget *adicionais = nfe->subPagina(7);
    // The memos are multi-line, so texto() cannot make them, and its steps are repeated by hand.
    // Naming comes first because the loop below uses objectName() as the key in m_controles.
    sMemo1 = nomear(new QPlainTextEdit(adicionais), adicionais::Fisco, 4);
    sMemo2 = nomear(new QPlainTextEdit(adicionais), adicionais::Contribuinte, 4);
    auto *ga = new QGridLayout;
    // No silent cut: a text longer than the document allows is refused by the save.
    for (QPlainTextEdit *m : {sMemo1, sMemo2}) {
        Entrada::padrao(m);
        m_controles.insert(m->objectName(), m);
    }
    campo(ga, 0, 0, QStringLiteral("Informações Adicionais de Interesse do Fisco"), sMemo1, false);
    campo(ga, 1, 0, QStringLiteral("Informações Complementares de Interesse do Contribuinte"), sMemo2, false);
    // The grid was made without a parent; addLayout hands it to the page's layout, which then owns
    // it. The cast is unchecked, so sub-page 7 must have a QVBoxLayout.
    static_cast<QVBoxLayout *>(adicionais->layout())->addLayout(ga);
}
