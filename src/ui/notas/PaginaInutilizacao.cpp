/*
 * Collects and sends the voiding of a range of invoice numbers, and runs the service status check,
 * using controls displayed by the settings page. The form is filled by typing, by picking an
 * issuer from a floating list searched by CNPJ, or from the invoice list through I1Click;
 * sBitBtn8Click then validates and sends it, and clears it once the voiding is registered. While
 * code fills the fields, m_buscando holds the issuer search back, and m_cnpjEscolhido remembers
 * the issuer picked so that Enter can move on. Picking an issuer or an invoice can also change
 * PastaArquivos, the folder passed to the transmission.
 */
#include "ui/notas/PaginaInutilizacao.h"

#include "core/helpers/Texto.h"
#include "core/notas/SituacaoNota.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "transmission/inutilizacao/Inutilizacao.h"
#include "transmission/status/StatusServico.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

// Height of the issuer pick: its title and some eight rows.
constexpr int AlturaEmitentes = 220;

QTableWidget *grade(const char *nome, QWidget *pai, const QList<std::pair<QString, int>> &colunas)
{
    auto *g = nomear(new QTableWidget(pai), nome);
    // There is no hidden key column here, so the title at index i is column i and the code filling
    // the rows starts at 0.
    g->setColumnCount(int(colunas.size()));
    QStringList titulos;
    for (const auto &c : colunas)
        titulos << c.first;
    g->setHorizontalHeaderLabels(titulos);
    for (int i = 0; i < colunas.size(); ++i)
        g->setColumnWidth(i, colunas[i].second);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

} // namespace

using namespace NomesPaginaInutilizacao;

PaginaInutilizacao::PaginaInutilizacao(TForm2 *janela, ConsultasJanela &consultas, PaginaConfiguracoes *config,
                                       PaginaNFe *nfe)
    : QObject(janela), m_janela(janela), m_consultas(consultas), m_config(config), m_nfe(nfe)
{
    // Both builders run before the connections below, which need the button, the fields and the
    // issuer grid to exist.
    montarFormulario();
    montarStatus();

    // "Inutilizar Nota" of the invoice list.
    QAction *i1 = nfe->novoItemLista(t("Inutilizar Nota"), InutilizarNota);
    connect(i1, &QAction::triggered, this, [this] { protegido([&] { I1Click(); }); });

    connect(sBitBtn8, &QAbstractButton::clicked, this, [this] { protegido([&] { sBitBtn8Click(); }); });
    connect(config, &PaginaConfiguracoes::testarStatus, this, [this] { protegido([&] { sButton2Click(); }); });
    // textEdited reports typing but not setText, whereas the label connection further down uses
    // textChanged so that it follows both.
    connect(sEdit83, &QLineEdit::textEdited, this, [this](const QString &texto) {
        protegido([&] {
            if (!m_buscando)
                return;
            // An emptied field closes the pick instead of searching, since the pattern would
            // become "%%" and match any CNPJ.
            if (texto.isEmpty())
                sPanel25->setVisible(false);
            else
                PesquisaEmitenteInut();
        });
    });
    for (QLineEdit *e : {sEdit83, sEdit74, sEdit64, sEdit65})
        connect(e, &QLineEdit::textChanged, this, [this] { atualizarRotuloNota(); });
    connect(DBGrid9, &QTableWidget::cellDoubleClicked, this, [this] { protegido([&] { DBGrid9DblClick(); }); });
    // Installed after the entry convention's filter, so it sees the keys first.
    sEdit83->installEventFilter(this);
    DBGrid9->installEventFilter(this);
    // States and voided numbers are read when the tab opens, so the list is fresh each time the
    // user comes to it.
    connect(config, &PaginaConfiguracoes::abaAberta, this, [this](int i) {
        if (i == PaginaConfiguracoes::AbaInutilizacao)
            protegido([&] {
                preencherUFs();
                atualizarLista();
            });
    });
}

void PaginaInutilizacao::montarFormulario()
{
    // Built apart; the settings page takes the layouts into its sub-page.
    QWidget *pagina = nullptr;
    // With a null parent the widgets stay unowned until hospedarInutilizacao takes the layouts; Qt
    // gives them a parent once their layout is installed on a widget.
    auto *form = new QFormLayout;
    rotuloNota = nomear(new QLabel(pagina), Nota);
    QFont negrito = rotuloNota->font();
    negrito.setBold(true);
    rotuloNota->setFont(negrito);
    rotuloNota->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line always: the fields below keep their places with or without an invoice.
    rotuloNota->setMinimumHeight(rotuloNota->fontMetrics().height());
    form->addRow(rotuloNota);
    // The field and label pointers are taken by reference because the lambda assigns the members
    // themselves. The order of the calls is the order of the rows on screen.
    const auto linha = [&](QLineEdit *&e, const char *nome, QLabel *&rotulo, const char *nomeRotulo,
                           const char *texto) {
        e = nomear(new QLineEdit(pagina), nome);
        Entrada::padrao(e);
        rotulo = nomear(Entrada::rotuloObrigatorio(t(texto), pagina), nomeRotulo);
        form->addRow(rotulo, e);
    };
    linha(sEdit83, campo::Cnpj, Label93, rotulo::Cnpj, "CNPJ Emitente");
    sPanel25 = nomear(new QFrame(pagina), PainelEmitentes);
    sPanel25->setFrameShape(QFrame::StyledPanel);
    auto *layoutPick = new QVBoxLayout(sPanel25);
    layoutPick->addWidget(new QLabel(t("Emitentes"), sPanel25));
    // DBGrid9DblClick reads the CNPJ back from column 1, so these columns cannot be reordered on
    // their own.
    DBGrid9 = grade(GradeEmitentes, sPanel25, {{t("Nome"), 430}, {t("CNPJ"), 150}, {t("UF"), 200}});
    layoutPick->addWidget(DBGrid9);
    // The pick floats over the fields below the CNPJ (mostrarEmitentes): the
    // fields and the list of voided numbers never move when it opens or closes.
    sPanel25->setAutoFillBackground(true);
    sPanel25->setVisible(false);
    linha(sEdit74, campo::Serie, Label216, rotulo::Serie, "Série");
    linha(sEdit81, campo::Modelo, Label245, rotulo::Modelo, "Mod. Doc.");
    linha(sEdit105, campo::Ano, Label246, rotulo::Ano, "Ano (2 Dígitos)");
    Entrada::somenteDigitos(sEdit105);
    // Caps the year at two characters; sBitBtn8Click still has to refuse a shorter one.
    sEdit105->setMaxLength(2);
    linha(sEdit64, campo::NumeroInicial, Label247, rotulo::NumeroInicial, "Número Inicial");
    linha(sEdit65, campo::NumeroFinal, Label248, rotulo::NumeroFinal, "Número Final");
    Entrada::somenteDigitos(sEdit64);
    Entrada::somenteDigitos(sEdit65);
    sDBLookupComboBox5 = nomear(new LookupComboBox(pagina), campo::Uf);
    Label250 = nomear(Entrada::rotuloObrigatorio(t("UF"), pagina), rotulo::Uf);
    form->addRow(Label250, sDBLookupComboBox5);
    sMemo6 = nomear(new QPlainTextEdit(pagina), campo::Justificativa);
    Label251 = nomear(Entrada::rotuloObrigatorio(t("Justificativa"), pagina), rotulo::Justificativa);
    form->addRow(Label251, sMemo6);

    auto *layout = new QVBoxLayout;
    sBitBtn8 = nomear(new QPushButton(t("Inutilizar"), pagina), Inutilizar);
    layout->addWidget(sBitBtn8);
    sPanel35 = nomear(new QFrame(pagina), PainelResposta);
    auto *layoutRetorno = new QVBoxLayout(sPanel35);
    Label48 = nomear(new QLabel(sPanel35), RotuloResposta);
    sMemo7 = nomear(new QPlainTextEdit(sPanel35), TextoResposta);
    sMemo7->setReadOnly(true);
    layoutRetorno->addWidget(Label48);
    layoutRetorno->addWidget(sMemo7);
    reservarLugar(sPanel35, Label48, sMemo7);
    // Stays hidden until sBitBtn8Click has an answer to show, and is hidden again before each new
    // request.
    sPanel35->setVisible(false);
    layout->addWidget(sPanel35);
    sDBGrid4 = grade(Inutilizadas, pagina,
                     {{t("CNPJ"), 150},
                      {t("Protocolo"), 150},
                      {t("Data"), 160},
                      {t("Ano"), 30},
                      {t("Nº Inicial"), 65},
                      {t("Nº Final"), 65}});
    // The stretch factor gives the list the spare height of this layout.
    layout->addWidget(sDBGrid4, 1);
    // sPanel25 is handed over separately because it is in neither layout: mostrarEmitentes
    // positions it by hand.
    m_config->hospedarInutilizacao(form, layout, sPanel25);
}

void PaginaInutilizacao::montarStatus()
{
    // The status display, beside "Testar Status".
    sImage3 = nomear(new QLabel, StatusOk);
    sImage4 = nomear(new QLabel, StatusFalha);
    sLabel14 = nomear(new QLabel, StatusTexto);
    sImage3->setPixmap(sImage3->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24));
    sImage4->setPixmap(sImage4->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
    m_config->mostrarAoLadoDoStatus({sImage3, sImage4, sLabel14});
    // Nothing is shown before the first check; sButton2Click then reveals the text with one of the
    // two icons.
    for (QLabel *l : {sImage3, sImage4, sLabel14})
        l->setVisible(false);
}

void PaginaInutilizacao::preencherUFs()
{
    // Kept and put back at the end, because adding the first item to an empty combo box can select
    // that item, and a state nobody chose would then pass the required-field check.
    const QVariant escolhida = sDBLookupComboBox5->keyValue();
    // The states are loaded once and kept, so later calls cost no query.
    if (sDBLookupComboBox5->count() == 0) {
        IBQuery q(m_consultas.transacaoDaLista());
        q.setSQL("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF");
        q.Open();
        for (; !q.Eof(); q.Next())
            sDBLookupComboBox5->addItem(q.FieldByName("DESC_UF").AsString(), q.FieldByName("COD_UF_IBGE").AsInteger());
    }
    sDBLookupComboBox5->setKeyValue(escolhida);
}

void PaginaInutilizacao::atualizarLista()
{
    IBQuery &q = m_consultas.QryInutilizacao;
    q.Close();
    q.Open();
    sDBGrid4->setRowCount(0);
    for (; !q.Eof(); q.Next()) {
        const int linha = sDBGrid4->rowCount();
        sDBGrid4->insertRow(linha);
        int coluna = 0;
        // The fields must stay in the order of the titles given to sDBGrid4, since they are placed
        // by position.
        for (const char *campo : {"CNPJ", "NUM_PROT_NF", "DATAHORA_INUT", "ANO", "NUM_INI", "NUM_FIN"})
            sDBGrid4->setItem(linha, coluna++, new QTableWidgetItem(q.FieldByName(campo).AsString()));
    }
}

bool PaginaInutilizacao::TodosCamposPreenchidosInut()
{
    // Pairs each label with whether its field is empty, counting blanks alone as empty. The entry
    // without a label marks the point where the settings page checks its own field.
    const std::pair<QLabel *, bool> campos[] = {
        {Label93, sEdit83->text().trimmed().isEmpty()},
        {Label216, sEdit74->text().trimmed().isEmpty()},
        {Label245, sEdit81->text().trimmed().isEmpty()},
        {Label246, sEdit105->text().trimmed().isEmpty()},
        {Label247, sEdit64->text().trimmed().isEmpty()},
        {Label248, sEdit65->text().trimmed().isEmpty()},
        {nullptr, false}, // "Serviço Solicitado", checked by the settings page
        {Label251, sMemo6->toPlainText().trimmed().isEmpty()},
        {Label250, sDBLookupComboBox5->isNull()},
    };
    bool todos = true;
    for (const auto &[rotulo, vazio] : campos) {
        if (!rotulo) {
            // The call stands before && so that it runs even when an earlier field has failed; the
            // other way round, short-circuiting would skip that check.
            todos = m_config->conferirServicoInutilizacao() && todos;
            continue;
        }
        // Each label is first put back to its filled look, so a field corrected since the last
        // attempt loses its mark.
        CamposPreenchidos(rotulo);
        if (vazio) {
            CamposNaoPreenchidos(rotulo);
            todos = false;
        }
    }
    // One message covers all the missing fields, after the loop has marked each of them.
    if (!todos)
        dialogs().messageBox(t("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento dos campos em "
                               "vermelho e tente novamente..."),
                             t("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
    return todos;
}

void PaginaInutilizacao::sBitBtn8Click()
{
    const QString justificativa = sMemo6->toPlainText();
    // The minimum counts the trimmed text and the maximum the text as typed. Fourteen letters
    // followed by five spaces are refused, because trimming leaves 14, while those spaces do count
    // towards the 255.
    if (justificativa.trimmed().size() < 15 || justificativa.size() > 255) {
        dialogs().showMessage(t("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos."));
        return;
    }
    if (sEdit105->text().size() != 2) {
        dialogs().showMessage(t("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16)."));
        return;
    }
    // Runs after the length checks, so an empty justification or year is answered by its own
    // message above.
    if (!TodosCamposPreenchidosInut())
        return;

    PedidoInutilizacao p;
    p.cnpj = sEdit83->text();
    p.serie = sEdit74->text();
    p.modelo = sEdit81->text();
    p.ano = sEdit105->text();
    p.numeroInicial = sEdit64->text();
    p.numeroFinal = sEdit65->text();
    // The service and the version come from the settings page; the other values are this form's
    // own.
    const Config::ValoresPagina config = m_config->valores();
    p.servico = config.xServico;
    p.justificativa = justificativa;
    p.versao = config.versaoXMLInut;
    p.uf = sDBLookupComboBox5->keyValue().toInt();

    m_nfe->limparRetorno();
    // The previous answer is removed before sending, so that it cannot be mistaken for this
    // request's if the call fails.
    sPanel35->setVisible(false);
    QString memo;
    const ResultadoInutilizacao r = InutilizacaoNFE(m_consultas.transacaoDaLista(), p, PastaArquivos, &memo);
    // The transmission text is shown whether or not the voiding was registered.
    if (!memo.isEmpty())
        m_config->mostrarTextoTransmissao(memo);
    mostrarPainelRetorno(sPanel35, Label48, sMemo7, r.painel);
    // Without a registration the fields keep their contents, so the user can correct them and send
    // again.
    if (!r.registrada)
        return;
    // Clearing also blanks the invoice label, because atualizarRotuloNota no longer finds the
    // invoice's number in the fields.
    for (QLineEdit *e : {sEdit83, sEdit74, sEdit81, sEdit105, sEdit64, sEdit65})
        e->clear();
    sMemo6->clear();
    sDBLookupComboBox5->setKeyValue(QVariant());
    atualizarLista();
}

void PaginaInutilizacao::sButton2Click()
{
    // The old result goes first, so that a request that fails does not leave an earlier icon on
    // screen.
    for (QLabel *l : {sImage3, sImage4, sLabel14})
        l->setVisible(false);
    const Config::ValoresPagina config = m_config->valores();
    PedidoStatus p;
    p.versao = config.versaoXML;
    p.ambienteIndice = config.ambienteDestino;
    p.uf = config.ufDestino;
    p.modoTransmissao = config.modoTransmissao;
    p.detalhado = config.retornoDetalhado;
    QString memo;
    const ResultadoStatus r = ConsStatusServicoNFe(m_consultas.transacaoDaLista(), PastaArquivos, p, &memo);
    if (!memo.isEmpty())
        m_config->mostrarTextoTransmissao(memo);
    // The three labels then stay hidden, though any transmission text has already been shown.
    if (!r.mostrar)
        return;
    sLabel14->setText(r.texto);
    (r.emOperacao ? sImage3 : sImage4)->setVisible(true);
    sLabel14->setVisible(true);
}

void PaginaInutilizacao::PesquisaEmitenteInut()
{
    IBQuery &q = m_consultas.qryEmitente_Inut;
    q.Close();
    q.setSQL(
        "Select COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, UF, COD_UF, MODELO_NF, SERIE_NF, PATH_ARQUIVOS "
        "from SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 and UPPER(CGC) LIKE UPPER(:1) order by NOME_CONTRIBUINTE");
    // The wildcards on both sides find the typed digits anywhere in the CNPJ: "345" matches a
    // value containing 12345. Binding the text as a parameter keeps quotes typed by the user out
    // of the SQL.
    q.ParamByName("1").AsString(QLatin1Char('%') + sEdit83->text() + QLatin1Char('%'));
    q.Open();
    DBGrid9->setRowCount(0);
    for (; !q.Eof(); q.Next()) {
        const int linha = DBGrid9->rowCount();
        DBGrid9->insertRow(linha);
        auto *nome = new QTableWidgetItem(q.FieldByName("NOME_CONTRIBUINTE").AsString());
        // What the grid does not show travels with the row in a fixed order: state code, series,
        // model, folder. DBGrid9DblClick reads them by the indices 0 to 3.
        nome->setData(Qt::UserRole,
                      QVariantList{q.FieldByName("COD_UF").AsInteger(), q.FieldByName("SERIE_NF").AsString(),
                                   q.FieldByName("MODELO_NF").AsString(), q.FieldByName("PATH_ARQUIVOS").AsString()});
        DBGrid9->setItem(linha, 0, nome);
        DBGrid9->setItem(linha, 1, new QTableWidgetItem(q.FieldByName("CGC").AsString()));
        DBGrid9->setItem(linha, 2, new QTableWidgetItem(q.FieldByName("UF").AsString()));
    }
    // While typing, a search without matches closes the pick; mostrarEscolhaEmitente opens it
    // again regardless.
    if (DBGrid9->rowCount() > 0)
        mostrarEmitentes();
    else
        sPanel25->setVisible(false);
    if (DBGrid9->rowCount() > 0)
        DBGrid9->selectRow(0);
}

void PaginaInutilizacao::mostrarEmitentes()
{
    // The panel is placed in its parent's coordinates, so it must already have been given a page.
    QWidget *pagina = sPanel25->parentWidget();
    // Adds up frames, scroll bar, margins and columns so that the rows fit without horizontal
    // scrolling. The initial columns alone take 430 + 150 + 200 = 780 pixels; a narrower page caps
    // the result.
    int largura = 2 * sPanel25->frameWidth() + 2 * DBGrid9->frameWidth() +
                  DBGrid9->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid9);
    if (const QLayout *l = sPanel25->layout())
        largura += l->contentsMargins().left() + l->contentsMargins().right();
    for (int c = 0; c < DBGrid9->columnCount(); ++c)
        largura += DBGrid9->columnWidth(c);
    largura = std::min(largura, pagina->width());
    const QPoint sob = sEdit83->mapTo(pagina, QPoint(0, sEdit83->height() + 2));
    const int altura = std::min(AlturaEmitentes, pagina->height());
    // Shifts the panel left when it would pass the right edge. On a page 900 wide, a panel of 800
    // under a field at x = 150 goes to 100; the inner max keeps the upper bound from becoming
    // negative.
    const int x = std::clamp(sob.x(), 0, std::max(0, pagina->width() - largura));
    // Moves the panel up when there is too little room below. On a page 500 high, a start at 300
    // would end at 520, so the panel starts at 500 - 220 = 280 instead.
    const int y = sob.y() + altura <= pagina->height() ? sob.y() : std::max(0, pagina->height() - altura);
    sPanel25->setGeometry(x, y, largura, altura);
    sPanel25->setVisible(true);
    // The panel overlaps its sibling fields, so it has to be brought in front of them.
    sPanel25->raise();
}

bool PaginaInutilizacao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress || (objeto != sEdit83 && objeto != DBGrid9))
        return QObject::eventFilter(objeto, evento);
    const auto *tecla = static_cast<QKeyEvent *>(evento);
    // Combinations with Ctrl, Alt or Meta pass through untouched, so shortcuts keep working in the
    // field and the grid.
    if (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Starts as false so that, if the handler does not run to its end, the key still goes on to
    // the control.
    bool tratada = false;
    protegido([&] { tratada = objeto == sEdit83 ? sEdit83KeyDown(tecla->key()) : DBGrid9KeyPress(tecla->key()); });
    return tratada;
}

bool PaginaInutilizacao::sEdit83KeyDown(int tecla)
{
    // Qt reports the main Enter key and the keypad one as different codes; both count here.
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    if (tecla != Qt::Key_Down && tecla != Qt::Key_Up && !enter)
        return false; // Esc moves back, as in every entry field
    // With the issuer already picked, Enter moves on to the next field.
    if (enter && !m_cnpjEscolhido.isEmpty() && sEdit83->text() == m_cnpjEscolhido)
        return false;
    mostrarEscolhaEmitente();
    return true;
}

void PaginaInutilizacao::mostrarEscolhaEmitente()
{
    PesquisaEmitenteInut();
    // The search hides the panel when nothing matches, so this call opens it even when empty. An
    // empty CNPJ field searches with "%%" and so offers the issuers without narrowing them by
    // CNPJ.
    mostrarEmitentes();
    if (DBGrid9->currentRow() < 0 && DBGrid9->rowCount() > 0)
        DBGrid9->selectRow(0);
    // From here the keys go to DBGrid9KeyPress: Enter takes the row and Esc gives up.
    DBGrid9->setFocus();
}

bool PaginaInutilizacao::DBGrid9KeyPress(int tecla)
{
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        DBGrid9DblClick();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        // Focus leaves the grid before the panel is hidden; otherwise Qt would choose the next
        // widget to receive it.
        sEdit83->setFocus();
        sPanel25->setVisible(false);
        sEdit83->clear();
        return true;
    }
    return false;
}

void PaginaInutilizacao::DBGrid9DblClick()
{
    const int linha = DBGrid9->currentRow();
    // Enter arrives here too, possibly with an empty grid and no current row.
    if (linha < 0 || !DBGrid9->item(linha, 0))
        return;
    const QVariantList dados = DBGrid9->item(linha, 0)->data(Qt::UserRole).toList();
    sPanel25->setVisible(false);
    m_buscando = false;
    sEdit83->setText(DBGrid9->item(linha, 1)->text());
    sEdit74->setText(dados.value(1).toString());
    sEdit81->setText(dados.value(2).toString());
    // The states must be loaded before the key is set, as the tab may not have filled them yet.
    preencherUFs();
    sDBLookupComboBox5->setKeyValue(dados.value(0).toInt());
    PastaArquivos = dados.value(3).toString();
    // The current year in two digits, as the field and its check expect: 2016 gives 16.
    sEdit105->setText(agora().toString(QStringLiteral("yy")));
    // Read back from the field, because sEdit83KeyDown compares it with the field's text to let
    // the next Enter move on.
    m_cnpjEscolhido = sEdit83->text();
    m_buscando = true;
    sEdit83->setFocus();
}

void PaginaInutilizacao::atualizarRotuloNota()
{
    // The label names the invoice only while the form stands for that invoice alone. With invoice
    // 120 loaded, changing the final number to 125 blanks it, since the range now covers six
    // numbers; typing 120 again brings it back.
    const bool daNota = !m_nota.numero.isEmpty() && sEdit83->text() == m_nota.cnpj && sEdit74->text() == m_nota.serie &&
                        sEdit64->text() == m_nota.numero && sEdit65->text() == m_nota.numero;
    rotuloNota->setText(daNota ? m_nota.identificacao : QString());
}

void PaginaInutilizacao::I1Click()
{
    IBQuery &pedidos = m_consultas.QryPedidos;
    if (!pedidos.Active() || pedidos.Eof() || pedidos.IsEmpty())
        return;
    // An invoice without a number has nothing to void, and STATUS 1 is the state the message calls
    // authorised.
    if (pedidos.FieldByName("NUM_NF").AsString().trimmed().isEmpty() ||
        pedidos.FieldByName("STATUS").AsInteger() == 1) {
        dialogs().showMessage(t("Só uma nota com número e não autorizada pode ser inutilizada."));
        return;
    }
    // The values are copied before the window changes page, so the rest does not depend on where
    // the shared query stands.
    const QString cnpj = pedidos.FieldByName("CNPJ_EMITENTE").AsString();
    const QString serie = pedidos.FieldByName("SERIE_NF").AsString();
    const QString modelo = pedidos.FieldByName("MODELO_NF").AsString();
    const QString numero = pedidos.FieldByName("NUM_NF").AsString();
    const int uf = pedidos.FieldByName("COD_UF_EMITENTE").AsInteger();
    const int emitente = pedidos.FieldByName("COD_EMITENTE").AsInteger();
    // Set before the fields, because each change of theirs compares against it; the label appears
    // once all four match.
    m_nota = {cnpj, serie, numero,
              identificacaoNota(numero, serie, pedidos.FieldByName("NOME_DESTINATARIO").AsString())};

    m_janela->sbtnConfigClick();
    m_buscando = false;
    m_janela->mostrarPagina(TForm2::PaginaConfig);
    m_config->abrirAba(PaginaConfiguracoes::AbaInutilizacao);
    sEdit83->setText(cnpj);
    m_cnpjEscolhido = cnpj;
    sEdit74->setText(serie);
    sEdit81->setText(modelo);
    sEdit64->setText(numero);
    sEdit65->setText(numero);
    // As in the issuer pick, the states are loaded before the key is chosen.
    preencherUFs();
    sDBLookupComboBox5->setKeyValue(uf);
    // The files of the voiding go to the folder of the invoice's issuer.
    IBQuery q(m_consultas.transacaoDaLista());
    q.setSQL("select PATH_ARQUIVOS from SINTEGRA_INFO where COD_SINTEGRA_INFO = :COD");
    q.ParamByName("COD").AsInteger(emitente);
    q.Open();
    // An issuer without a folder leaves the current PastaArquivos as it is.
    if (!q.Eof() && !q.FieldByName("PATH_ARQUIVOS").AsString().trimmed().isEmpty())
        PastaArquivos = q.FieldByName("PATH_ARQUIVOS").AsString().trimmed();
    m_janela->LerConfiguracoes();
    m_buscando = true;
    // Called explicitly because setText emits no textChanged when a field already holds the same
    // value, and the label would then keep its old text.
    atualizarRotuloNota();
}
