/*
 * Builds the settings page tab by tab and moves its contents to and from a plain
 * Config::ValoresPagina. The constructor runs the montar... builders, which create the controls
 * and store their pointers in the members, and only then applies the input conventions and
 * connects the signals. After that mostrar() fills the controls and valores() reads them back, so
 * a setting has to be handled in both to survive a round trip. Button presses and tab changes are
 * passed on as signals or to the window, while the list of issuers' certificates is handled here,
 * with a fresh CertStore for each refresh or choice.
 */
#include "ui/configuracoes/PaginaConfiguracoes.h"

#include "core/startup/ConsultasJanela.h"

#include "platform/crypto/CertStore.h"
#include "platform/dialogs/Dialogs.h"
#include "transmission/signing/CertificadosEmitentes.h"
#include "transmission/signing/EscolherCertificado.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/Tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The captions hold accented letters, so the literals are read as UTF-8 bytes. This relies on the
// source being compiled with UTF-8 narrow strings.
QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

// An index outside the list leaves the combo box with nothing selected instead of picking a
// neighbour. With the two items of sComboBox15, 0 and 1 are kept, while 2 or -5 becomes -1, and
// valores() then returns that -1.
void escolherIndice(QComboBox *c, int indice)
{
    c->setCurrentIndex(indice >= 0 && indice < c->count() ? indice : -1);
}

} // namespace

using namespace NomesPaginaConfiguracoes;

// The page object is a child of the window and lives as long as it does. The control pointers have
// no initial value until the builders below run, so no method or loop that uses them may come
// before the addTab calls.
PaginaConfiguracoes::PaginaConfiguracoes(TForm2 *janela, QTabWidget *sPageControl2, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_consultas(consultas)
{
    // Created without a parent; sPageControl2 takes it over when the tab is added at the end of
    // the building.
    sTabSheet7 = nomear(new QWidget, Pagina, 0);
    auto *layout = new QVBoxLayout(sTabSheet7);
    sPageControl4 = nomear(new QTabWidget(sTabSheet7), Abas, 0);
    layout->addWidget(sPageControl4);
    // The order of these calls fixes the tab indexes. AbaInutilizacao (2) and AbaBaseDeDados (3)
    // count on "Nota Fiscal" being 0 and "Eventos NFe" 1, so a tab put before them means changing
    // those constants too.
    sPageControl4->addTab(montarNotaFiscal(), t("Nota Fiscal"));
    sPageControl4->addTab(montarEventos(), t("Eventos NFe"));
    sPageControl4->addTab(montarInutilizacao(), t("Inutilização de NFe"));
    sPageControl4->addTab(montarBaseDeDados(), t("Base de Dados"));
    sPageControl4->addTab(montarCertificados(), t("Certificado Digital"));
    sPageControl4->addTab(montarSobre(), t("Sobre"));
    sPageControl2->addTab(sTabSheet7, t("Configurações"));
    // The path buttons: the window's chooser, picked by the button's group.
    for (QPushButton *b : {sBitBtn1, sBitBtn2})
        connect(b, &QAbstractButton::clicked, this, [this, b] { protegido([&] { m_janela->ChoosePath(b); }); });

    for (QLineEdit *e : {sEdit75, sEdit68, sEdit76, sEdit85, sEdit86, sEdit87, sEdit88, sEdit82, sEdit84, sEdit90,
                         sEdit91, sEdit92, sEdit69, sEdit104, sEdit39, sEdit58, sEdit59, sEdit63})
        Entrada::padrao(e);
    for (QLineEdit *e : {sEdit72, sEdit119}) {
        Entrada::focoAqua(e);
        Entrada::somenteDigitos(e);
    }
    for (QComboBox *c : {sComboBox15, sComboBox10, sComboBox9})
        Entrada::padrao(c);
    // sMemo10 is left out on purpose of the result: the text of an exchange goes into it without
    // the limit of TamanhoMemo characters.
    for (QPlainTextEdit *m : {sMemo8, sMemo9}) {
        Entrada::padrao(m);
        Entrada::limitarMemo(m, TamanhoMemo);
    }
    // The status test and the voiding's service stay out of the window's groups.
    for (QWidget *w : std::initializer_list<QWidget *>{sButton2, sMemo10, sEdit69})
        setTag(w, ForaDosGrupos);

    // Connected only after the tabs exist. A QTabWidget reports a change when its first tab is
    // added, and an earlier connection would send abaAberta while the page is still being built.
    connect(sPageControl4, &QTabWidget::currentChanged, this, &PaginaConfiguracoes::abaAberta);
    connect(sButton2, &QAbstractButton::clicked, this, &PaginaConfiguracoes::testarStatus);
    connect(sBitBtn13, &QAbstractButton::clicked, this, &PaginaConfiguracoes::atualizar);
    connect(sBitBtn17, &QAbstractButton::clicked, this, &PaginaConfiguracoes::testarAtualizacao);
}

QLineEdit *PaginaConfiguracoes::edit(const char *nome, QWidget *pai)
{
    return nomear(new QLineEdit(pai), nome);
}

// Tab moves to the next control instead of entering a tab character, so the keyboard can leave the
// memo as it leaves a line edit.
QPlainTextEdit *PaginaConfiguracoes::memo(const char *nome, QWidget *pai)
{
    auto *m = nomear(new QPlainTextEdit(pai), nome);
    m->setTabChangesFocus(true);
    return m;
}

// Creates all the controls of the tab, hidden ones included. Hidden fields still take part in
// mostrar() and valores(), so their stored values pass through the page unchanged.
QWidget *PaginaConfiguracoes::montarNotaFiscal()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);

    auto *transmissao = new QGroupBox(t("Transmissão NFe "), pagina);
    auto *form = new QFormLayout(transmissao);
    sComboBox15 = nomear(new QComboBox(transmissao), notaFiscal::Ambiente);
    // The position is the value: valores() stores the index, 0 for "1. Produção" and 1 for "2.
    // Homologação", not the number in the caption. Reordering the items would change what an
    // already stored setting means.
    sComboBox15->addItems({t("1. Produção"), t("2. Homologação")});
    form->addRow(t("Ambiente de Destino:"), sComboBox15);
    sComboBox10 = nomear(new QComboBox(transmissao), notaFiscal::ModoTransmissao);
    // Stored by index as well, from 0 for normal transmission to 3 for SVC-RS, so a new mode
    // belongs at the end.
    sComboBox10->addItems({t("Transmissão Normal (Não Contingência)"),
                           t("SCAN - Sistema de Contingência do Ambiente Nacional"),
                           t("SVC-AN - Sefaz Virtual de Contingência Ambiente Nacional"),
                           t("SVC-RS - Sefaz Virtual de Contingência Rio Grande do Sul")});
    form->addRow(t("Modo de Transmissão:"), sComboBox10);
    sEdit75 = edit(notaFiscal::VersaoXml, transmissao);
    form->addRow(t("Versão XML:"), sEdit75);
    sCheckBox1 = nomear(new QCheckBox(t("Retorno Detalhado?"), transmissao), notaFiscal::RetornoDetalhado);
    auto *linhaRetorno = new QHBoxLayout;
    linhaRetorno->addWidget(sCheckBox1);
    linhaRetorno->addWidget(new QLabel(t("(habilitar somente para debug)"), transmissao));
    linhaRetorno->addStretch();
    form->addRow(linhaRetorno);
    sEdit72 = edit(notaFiscal::CpfCnpjAutorizacao, transmissao);
    form->addRow(t("CPF/CNPJ Autorização Download"), sEdit72);
    sMemo8 = memo(notaFiscal::Complementares, transmissao);
    form->addRow(new QLabel(t("Informações Complementares de Interesse do Contribuinte"), transmissao));
    form->addRow(sMemo8);
    sMemo9 = memo(notaFiscal::Fisco, transmissao);
    form->addRow(new QLabel(t("Informações Adicionais de Interesse do Fisco"), transmissao));
    form->addRow(sMemo9);
    sEdit119 = edit(notaFiscal::NumeroHomologacao, transmissao);
    form->addRow(t("Nº Nota Hom.:"), sEdit119);
    // Homologation numbers are counted per issuer and series in the database.
    form->setRowVisible(sEdit119, false);
    layout->addWidget(transmissao);

    // The files folder is chosen per issuer; this group stays hidden.
    grupoCaminhoArquivos = new QGroupBox(t("Caminho Arquivos "), pagina);
    auto *caminho = new QHBoxLayout(grupoCaminhoArquivos);
    caminho->addWidget(new QLabel(t("Pasta NFe"), grupoCaminhoArquivos));
    sEdit68 = edit(notaFiscal::PastaNFe, grupoCaminhoArquivos);
    caminho->addWidget(sEdit68);
    // The group number has to differ from the 10 of sBitBtn1, since both buttons call the same
    // ChoosePath and are told apart by it.
    sBitBtn2 = nomear(new QPushButton(t("..."), grupoCaminhoArquivos), notaFiscal::EscolherPastaNFe, 11);
    caminho->addWidget(sBitBtn2);
    grupoCaminhoArquivos->setVisible(false);
    layout->addWidget(grupoCaminhoArquivos);

    auto *status = new QGroupBox(t("Status de Serviços "), pagina);
    auto *linhaStatus = new QHBoxLayout(status);
    linhaStatus->addWidget(new QLabel(t("UF de Destino:"), status));
    sComboBox9 = nomear(new QComboBox(status), notaFiscal::UfStatus);
    // Being editable lets mostrar() put back a text that is not in the list. In a box that is not
    // editable, setCurrentText ignores an unknown text and the old choice would stay.
    sComboBox9->setEditable(true);
    sComboBox9->addItems({QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                          QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                          QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                          QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                          QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                          QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                          QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO"), QStringLiteral("CO")});
    linhaStatus->addWidget(sComboBox9);
    sButton2 = nomear(new QPushButton(t("Testar Status"), status), notaFiscal::TestarStatus, 0);
    linhaStatus->addWidget(sButton2);
    linhaStatus->addStretch();
    layout->addWidget(status);
    // Created directly and not through memo(), because it is never typed in here: it stays hidden
    // and only receives text from mostrarTextoTransmissao().
    sMemo10 = nomear(new QPlainTextEdit(pagina), notaFiscal::TextoTransmissao, 0);
    sMemo10->setVisible(false);
    layout->addWidget(sMemo10);
    layout->addStretch();
    return pagina;
}

// Builds the list empty. The rows come from mostrarCertificados(), which the constructor does not
// call, so the database is not needed to build the page.
QWidget *PaginaConfiguracoes::montarCertificados()
{
    auto *pagina = nomear(new QWidget, AbaCertificados);
    auto *layout = new QVBoxLayout(pagina);
    layout->addWidget(new QLabel(t("Certificado digital padrão de cada emitente (pela raiz do CNPJ): as notas, "
                                   "eventos e inutilizações de um emitente são assinados e enviados com ele."),
                                 pagina));
    lvCertificadosEmitentes = nomear(new QTreeWidget(pagina), certificados::Lista);
    lvCertificadosEmitentes->setRootIsDecorated(false);
    lvCertificadosEmitentes->setUniformRowHeights(true);
    lvCertificadosEmitentes->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCertificadosEmitentes->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCertificadosEmitentes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCertificadosEmitentes->setHeaderLabels({t("CNPJ"), t("Emitente"), t("Certificado Padrão")});
    // Starting widths for the first two columns; the last one stretches over what is left, as is
    // the default of a tree view.
    lvCertificadosEmitentes->header()->resizeSection(0, 130);
    lvCertificadosEmitentes->header()->resizeSection(1, 260);
    layout->addWidget(lvCertificadosEmitentes, 1);
    auto *linha = new QHBoxLayout;
    btnCertificadoEmitente = nomear(new QPushButton(t("Alterar Certificado..."), pagina), certificados::Alterar);
    linha->addWidget(btnCertificadoEmitente);
    linha->addStretch();
    layout->addLayout(linha);
    connect(btnCertificadoEmitente, &QAbstractButton::clicked, this,
            [this] { protegido([&] { alterarCertificadoEmitente(); }); });
    // A double click does the same as the button. The first click has already made the row
    // current, and that is the row cnpjSelecionado() reads.
    connect(lvCertificadosEmitentes, &QTreeWidget::itemDoubleClicked, this,
            [this] { protegido([&] { alterarCertificadoEmitente(); }); });
    return pagina;
}

// Rebuilds the list from the database and keeps the selection by CNPJ, since the old row objects
// are destroyed. With nothing selected before, the first row is chosen; if the selected issuer is
// gone, no row is chosen here.
void PaginaConfiguracoes::mostrarCertificados()
{
    // Must be read before clear(), which deletes the current item and the CNPJ stored in it.
    const QString selecionado = cnpjSelecionado();
    lvCertificadosEmitentes->clear();
    // Only what opens without a question: a password is asked when the
    // certificate is chosen or used.
    CertStore store;
    store.setAskPassword(false);
    QList<CertificadoEmitente> linhas;
    try {
        linhas = CertificadosDosEmitentes(m_consultas.transacaoDaLista(), store);
    } catch (const std::exception &) {
        // The list was already cleared, so after a failure it is empty and shows no outdated rows.
        return; // no database: no issuers to show
    }
    for (const CertificadoEmitente &l : linhas) {
        auto *item = new QTreeWidgetItem(QStringList{l.cnpj, l.nome, l.certificado});
        // The CNPJ is also kept as data, so the selection does not depend on how the column's text
        // is displayed.
        item->setData(0, Qt::UserRole, l.cnpj);
        lvCertificadosEmitentes->addTopLevelItem(item);
        // The count includes the row just added, so 1 means the first row. If CNPJ "A" was
        // selected and the new rows are "B", "A", the first fails both tests and the second is
        // chosen. The item must already be in the tree to become current.
        if (l.cnpj == selecionado || (selecionado.isEmpty() && lvCertificadosEmitentes->topLevelItemCount() == 1))
            lvCertificadosEmitentes->setCurrentItem(item);
    }
}

// Empty when no row is current, which callers take as "no issuer selected".
QString PaginaConfiguracoes::cnpjSelecionado() const
{
    const QTreeWidgetItem *item = lvCertificadosEmitentes->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Asks for an issuer, opens the picker and stores the choice. Cancelling, or having no picker
// service, ends without a message and without touching the list.
void PaginaConfiguracoes::alterarCertificadoEmitente()
{
    const QString cnpj = cnpjSelecionado();
    if (cnpj.isEmpty()) {
        dialogs().showMessage(t("Selecione na lista o emitente cujo certificado padrão será alterado."));
        return;
    }
    SeletorCertificado *seletor = seletorCertificado();
    if (!seletor)
        return;
    // The same store goes to the picker and then to DefinirCertificadoEmitente, because
    // escolha.posicao is a position and means nothing in another store.
    CertStore store;
    // The picker receives only the base of the CNPJ, to preselect the issuer's certificate; the
    // choice itself is saved below under the full CNPJ of the row.
    const EscolhaCertificado escolha = seletor->exibirParaEmitente(store, baseCnpj(cnpj));
    if (!escolha.aceito)
        return;
    // An accepted choice can still lack a certificate. A negative position brings the picker's own
    // error text and nothing is stored; from 0 up the certificate is stored, and the text is the
    // result of that. An empty text means no message.
    const QString erro = escolha.posicao < 0 ? escolha.erro : DefinirCertificadoEmitente(store, cnpj, escolha.posicao);
    if (!erro.isEmpty())
        dialogs().showMessage(erro);
    // Runs after an error too, so the list shows what is really stored.
    mostrarCertificados();
}

// Two nested tabs under one shared version field. sPageControl6 is kept as a member because
// voltarAsPrimeirasAbas() resets it.
QWidget *PaginaConfiguracoes::montarEventos()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    auto *linhaVersao = new QFormLayout;
    sEdit76 = edit(eventos::VersaoXml, pagina);
    linhaVersao->addRow(t("Versão XML Evento:"), sEdit76);
    layout->addLayout(linhaVersao);

    sPageControl6 = nomear(new QTabWidget(pagina), eventos::Abas, 0);
    auto *canc = new QWidget;
    auto *formCanc = new QFormLayout(canc);
    sEdit85 = edit(eventos::CodigoCancelamento, canc);
    sEdit86 = edit(eventos::DescricaoCancelamento, canc);
    formCanc->addRow(t("Código do Evento:"), sEdit85);
    formCanc->addRow(t("Descrição do Evento:"), sEdit86);
    sPageControl6->addTab(canc, t("Cancelamento"));

    auto *cce = new QWidget;
    auto *layoutCce = new QVBoxLayout(cce);
    auto *formCce = new QFormLayout;
    sEdit87 = edit(eventos::CodigoCarta, cce);
    sEdit88 = edit(eventos::DescricaoCarta, cce);
    formCce->addRow(t("Código do Evento:"), sEdit87);
    formCce->addRow(t("Descrição do Evento:"), sEdit88);
    layoutCce->addLayout(formCce);
    auto *condicoes =
        new QGroupBox(t("Condições de Uso (Texto literal conforme Manual de Orientação do Contribuinte)"), cce);
    auto *layoutCond = new QVBoxLayout(condicoes);
    sEdit82 = edit(eventos::Condicao1, condicoes);
    sEdit84 = edit(eventos::Condicao2, condicoes);
    sEdit90 = edit(eventos::Condicao3, condicoes);
    sEdit91 = edit(eventos::Condicao4, condicoes);
    sEdit92 = edit(eventos::Condicao5, condicoes);
    // The display order is also the order of condUsoCCe: sEdit82 is element 0 and sEdit92 is
    // element 4. The names skip numbers, so keep the list the same here, in valores() and in
    // mostrar().
    for (QLineEdit *e : {sEdit82, sEdit84, sEdit90, sEdit91, sEdit92})
        layoutCond->addWidget(e);
    layoutCce->addWidget(condicoes);
    layoutCce->addStretch();
    sPageControl6->addTab(cce, t("Carta de Correção"));
    layout->addWidget(sPageControl6);
    return pagina;
}

// Makes only the settings part of the tab; hospedarInutilizacao() adds the rest around it later.
// The outer layout must stay a QVBoxLayout, because that method casts to it without a check.
QWidget *PaginaConfiguracoes::montarInutilizacao()
{
    sTabSheet8 = nomear(new QWidget, inutilizacao::Pagina, 3);
    auto *layout = new QVBoxLayout(sTabSheet8);
    auto *form = new QFormLayout;
    sEdit69 = edit(inutilizacao::Servico, sTabSheet8);
    sEdit104 = edit(inutilizacao::VersaoXml, sTabSheet8);
    // The service is one of the voiding's required fields: its caption is
    // the label the check marks.
    Label249 = nomear(new QLabel(t("Serviço Solicitado"), sTabSheet8), inutilizacao::RotuloServico);
    // A form row given a ready-made label does not link it to the field, as the overload taking a
    // text does, so the buddy is set by hand.
    Label249->setBuddy(sEdit69);
    form->addRow(Label249, sEdit69);
    form->addRow(t("Versão XML"), sEdit104);
    layout->addLayout(form);
    layout->addStretch();
    return sTabSheet8;
}

QWidget *PaginaConfiguracoes::montarBaseDeDados()
{
    auto *pagina = new QWidget;
    auto *form = new QFormLayout(pagina);
    sEdit39 = edit(base::Usuario, pagina);
    form->addRow(t("Nome Usuário:"), sEdit39);
    sEdit58 = edit(base::Senha, pagina);
    // Only the display is masked; text() still gives valores() the real password.
    sEdit58->setEchoMode(QLineEdit::Password);
    form->addRow(t("Senha:"), sEdit58);
    sEdit59 = edit(base::Servidor, pagina);
    form->addRow(t("Nome do Servidor:"), sEdit59);
    // The item's position is the value of conexaoRemota: 0 is "Local" and 1 is "Remoto".
    sRadioGroup1 = nomear(new RadioGroup(t("Acesso: "), {t("Local"), t("Remoto")}, pagina), base::Acesso);
    form->addRow(sRadioGroup1);
    auto *linhaCaminho = new QHBoxLayout;
    sEdit63 = edit(base::Caminho, pagina);
    linhaCaminho->addWidget(sEdit63);
    sBitBtn1 = nomear(new QPushButton(t("..."), pagina), base::EscolherCaminho, 10);
    linhaCaminho->addWidget(sBitBtn1);
    form->addRow(t("Caminho da Base de Dados:"), linhaCaminho);
    return pagina;
}

// Read from the control, so an edit counts before it is saved.
QString PaginaConfiguracoes::versaoXml() const
{
    return sEdit75->text();
}

void PaginaConfiguracoes::mostrarVersao(const QString &versao)
{
    sLabel37->setText(versao);
}

// A real change of tab also sends abaAberta; asking for the tab already open sends nothing.
void PaginaConfiguracoes::abrirAba(int indice)
{
    sPageControl4->setCurrentIndex(indice);
}

// Both levels are reset, since each tab control remembers its own position. Only the outer one
// reports the change through abaAberta.
void PaginaConfiguracoes::voltarAsPrimeirasAbas()
{
    sPageControl4->setCurrentIndex(0);
    sPageControl6->setCurrentIndex(0);
}

// Changes the field alone; the new path reaches the settings when valores() is next read.
void PaginaConfiguracoes::definirBaseDeDados(const QString &arquivo)
{
    sEdit63->setText(arquivo);
}

void PaginaConfiguracoes::definirPastaNFe(const QString &pasta)
{
    sEdit68->setText(pasta);
}

// Takes a snapshot of the controls without checking or trimming anything. A combo box with no
// selection gives -1, and hidden fields are read like the visible ones.
Config::ValoresPagina PaginaConfiguracoes::valores() const
{
    Config::ValoresPagina v;
    v.userName = sEdit39->text();
    v.password = sEdit58->text();
    v.conexaoRemota = sRadioGroup1->itemIndex();
    v.serverName = sEdit59->text();
    v.dbPath = sEdit63->text();
    v.proxNFHom = sEdit119->text();
    // The text and not the index, because this box also accepts typed entries.
    v.ufDestino = sComboBox9->currentText();
    v.modoTransmissao = sComboBox10->currentIndex();
    v.ambienteDestino = sComboBox15->currentIndex();
    v.versaoXML = sEdit75->text();
    v.retornoDetalhado = sCheckBox1->isChecked();
    v.cpfCnpjAutorizacao = sEdit72->text();
    v.pastaNFe = sEdit68->text();
    v.complementares = sMemo8->toPlainText();
    v.fisco = sMemo9->toPlainText();
    v.versaoXMLEvento = sEdit76->text();
    v.codigoEventoCanc = sEdit85->text();
    v.descricaoEventoCanc = sEdit86->text();
    v.codigoEventoCCe = sEdit87->text();
    v.descricaoEventoCCe = sEdit88->text();
    v.condUsoCCe = {sEdit82->text(), sEdit84->text(), sEdit90->text(), sEdit91->text(), sEdit92->text()};
    v.xServico = sEdit69->text();
    v.versaoXMLInut = sEdit104->text();
    v.atualizacaoAuto = sCheckBox5->isChecked();
    return v;
}

// The reverse of valores(), covering the same fields. A field missing here would keep the
// control's old content, and the next valores() would return that instead of the loaded value.
void PaginaConfiguracoes::mostrar(const Config::ValoresPagina &v)
{
    sEdit39->setText(v.userName);
    sEdit58->setText(v.password);
    sRadioGroup1->setItemIndex(v.conexaoRemota);
    sEdit59->setText(v.serverName);
    sEdit63->setText(v.dbPath);
    sEdit119->setText(v.proxNFHom);
    sComboBox9->setCurrentText(v.ufDestino);
    // The stored number may not match an item, so it goes through escolherIndice().
    escolherIndice(sComboBox10, v.modoTransmissao);
    escolherIndice(sComboBox15, v.ambienteDestino);
    sEdit75->setText(v.versaoXML);
    sEdit72->setText(v.cpfCnpjAutorizacao);
    sCheckBox1->setChecked(v.retornoDetalhado);
    sEdit68->setText(v.pastaNFe);
    {
        // The limit is for what is typed or pasted; the file's text is shown whole,
        // so that saving other keys does not cut it.
        const QSignalBlocker b8(sMemo8), b9(sMemo9);
        sMemo8->setPlainText(v.complementares);
        sMemo9->setPlainText(v.fisco);
    }
    sEdit76->setText(v.versaoXMLEvento);
    sEdit69->setText(v.xServico);
    sEdit85->setText(v.codigoEventoCanc);
    sEdit86->setText(v.descricaoEventoCanc);
    sEdit87->setText(v.codigoEventoCCe);
    sEdit88->setText(v.descricaoEventoCCe);
    sEdit82->setText(v.condUsoCCe[0]);
    sEdit84->setText(v.condUsoCCe[1]);
    sEdit90->setText(v.condUsoCCe[2]);
    sEdit91->setText(v.condUsoCCe[3]);
    sEdit92->setText(v.condUsoCCe[4]);
    sCheckBox5->setChecked(v.atualizacaoAuto);
    sEdit104->setText(v.versaoXMLInut);
}

bool PaginaConfiguracoes::atualizacaoAutomatica() const
{
    return sCheckBox5->isChecked();
}

void PaginaConfiguracoes::habilitarAtualizar(bool habilitar)
{
    sBitBtn13->setEnabled(habilitar);
}

// Meant to be called once, after the page is built, as each call inserts again. The tab takes over
// both layouts and their widgets.
void PaginaConfiguracoes::hospedarInutilizacao(QLayout *campos, QLayout *abaixo, QWidget *flutuante)
{
    auto *layout = static_cast<QVBoxLayout *>(sTabSheet8->layout());
    layout->insertLayout(0, campos);
    // Goes after the spacer of montarInutilizacao(). The stretch of 1 against the spacer's 0 gives
    // the free height to this part.
    layout->addLayout(abaixo, 1);
    // Stays out of the layout, so it takes no room and its position is up to its owner. Qt hides a
    // widget when its parent changes, so it has to be shown again afterwards.
    flutuante->setParent(sTabSheet8);
}

// CamposPreenchidos runs first in every case, so a mark from an earlier check does not outlast a
// corrected field. Spaces alone count as empty: "  " returns false, although valores() would still
// pass them on as typed.
bool PaginaConfiguracoes::conferirServicoInutilizacao()
{
    CamposPreenchidos(Label249);
    if (!sEdit69->text().trimmed().isEmpty())
        return true;
    CamposNaoPreenchidos(Label249);
    return false;
}

// Inserts the widgets right after the button in the order of the list. With label, combo box and
// button at 0, 1 and 2, two widgets land at 3 and 4, ahead of the stretch that keeps the row to
// the left. A second call would place its widgets before those of the first.
void PaginaConfiguracoes::mostrarAoLadoDoStatus(const QList<QWidget *> &widgets)
{
    auto *linha = qobject_cast<QHBoxLayout *>(sButton2->parentWidget()->layout());
    if (!linha)
        return;
    int i = linha->indexOf(sButton2);
    for (QWidget *w : widgets)
        linha->insertWidget(++i, w);
}

// Replaces the previous text and leaves the memo hidden.
void PaginaConfiguracoes::mostrarTextoTransmissao(const QString &texto)
{
    sMemo10->setPlainText(texto);
}
