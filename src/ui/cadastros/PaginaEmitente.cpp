/*
 * Lays out the issuer register, searches it by name and saves its rows, including the data used to
 * issue invoices: logo, model, series and files folder. Typing in sEdit1 fills the floating list;
 * a pick locates the row in qryEmitente, mostrar puts it on the page and CodigoEmitenteAtual takes
 * its code. New and changed records both go through gravar, which reads the page, checks it,
 * prepares the issuer's files and only then writes. m_carregando marks changes made by code, and
 * m_codigo keeps the row's code between mostrar and lerPagina. The folder button is switched
 * separately from the other controls.
 */
#include "ui/cadastros/PaginaEmitente.h"

#include "core/cadastros/Municipios.h"
#include "core/helpers/Documentos.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/ListasReferencia.h"
#include "ui/cadastros/NomesPaginaEmitente.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using namespace Cadastros;
using namespace NomesPaginaEmitente;

namespace {

// Each call makes a validator owned by dono, since setValidator takes no ownership. The pattern
// covers the whole text and also accepts an empty one.
QValidator *soNumeros(QObject *dono)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), dono);
}

} // namespace

PaginaEmitente::PaginaEmitente(TForm2 *janela, ConsultasJanela &consultas, QWidget *tab)
    : QObject(janela), sTabEmitente(tab), m_janela(janela), m_consultas(consultas)
{
    auto *layout = new QVBoxLayout(tab);
    const auto edit = [](QWidget *pai, const char *nome) { return nomear(new QLineEdit(pai), nome, 0); };

    auto *caixaEmitente = new QGroupBox(QStringLiteral("Emitente"), tab);
    auto *g1 = new QGridLayout(caixaEmitente);
    // Group -1 sets the name apart from the group 0 fields: it is also the search box and has to
    // stay usable while the rest is locked.
    sEdit1 = nomear(new QLineEdit(caixaEmitente), emitente::Nome, -1);
    sEdit1->setMaxLength(65);
    sEdit2 = edit(caixaEmitente, emitente::Fantasia);
    sEdit2->setMaxLength(65);
    sEdit25 = edit(caixaEmitente, emitente::Cnpj);
    sEdit4 = edit(caixaEmitente, emitente::InscricaoEstadual);
    sCheckBox2 = nomear(new QCheckBox(QStringLiteral("ISENTO IE"), caixaEmitente), emitente::Isento, 0);
    sEdit5 = edit(caixaEmitente, emitente::InscricaoMunicipal);
    sEdit3 = edit(caixaEmitente, emitente::Cnae);
    sEdit12 = edit(caixaEmitente, emitente::Telefone);
    // The position is saved as CRT, so the order matters: 0 is blank, 1 Simples Nacional, 2 the
    // excess case, 3 Regime Normal. A new entry can only go at the end without changing saved
    // rows.
    sComboBox1 = nomear(new QComboBox(caixaEmitente), emitente::Regime, 0);
    sComboBox1->addItems({QString(), QStringLiteral("Simples Nacional"),
                          QStringLiteral("Simples Nacional - excesso de sublimite de receita bruta"),
                          QStringLiteral("Regime Normal")});
    sEdit71 = edit(caixaEmitente, emitente::Email);
    adicionar(g1, m_rotulos,
              {.linha = 0,
               .coluna = 0,
               .texto = QStringLiteral("Nome/Razão Social"),
               .campo = sEdit1,
               .obrigatorio = true,
               .extensao = 2});
    adicionar(g1, m_rotulos,
              {.linha = 1, .coluna = 0, .texto = QStringLiteral("Nome Fantasia"), .campo = sEdit2, .extensao = 2});
    adicionar(g1, m_rotulos,
              {.linha = 2, .coluna = 0, .texto = QStringLiteral("CNPJ"), .campo = sEdit25, .obrigatorio = true});
    adicionar(g1, m_rotulos,
              {.linha = 2, .coluna = 1, .texto = QStringLiteral("Insc. Est."), .campo = sEdit4, .obrigatorio = true});
    g1->addWidget(sCheckBox2, 2, 4);
    adicionar(g1, m_rotulos, {.linha = 3, .coluna = 0, .texto = QStringLiteral("Insc. Municipal"), .campo = sEdit5});
    adicionar(g1, m_rotulos, {.linha = 3, .coluna = 1, .texto = QStringLiteral("CNAE Fiscal"), .campo = sEdit3});
    adicionar(g1, m_rotulos, {.linha = 4, .coluna = 0, .texto = QStringLiteral("Telefone"), .campo = sEdit12});
    adicionar(g1, m_rotulos,
              {.linha = 4,
               .coluna = 1,
               .texto = QStringLiteral("Regime Tributário"),
               .campo = sComboBox1,
               .obrigatorio = true});
    adicionar(g1, m_rotulos,
              {.linha = 5,
               .coluna = 0,
               .texto = QStringLiteral("E-Mail"),
               .campo = sEdit71,
               .obrigatorio = true,
               .extensao = 2});
    layout->addWidget(caixaEmitente);

    auto *caixaEndereco = new QGroupBox(QStringLiteral("Endereço"), tab);
    auto *g2 = new QGridLayout(caixaEndereco);
    sEdit7 = edit(caixaEndereco, endereco::Logradouro);
    sEdit9 = edit(caixaEndereco, endereco::Numero);
    sEdit9->setMaxLength(60); // the number as typed: "S/N" too
    sEdit8 = edit(caixaEndereco, endereco::Complemento);
    sEdit11 = edit(caixaEndereco, endereco::Bairro);
    sEdit13 = edit(caixaEndereco, endereco::Cep);
    CombPaisEmi = nomear(new LookupComboBox(caixaEndereco), endereco::Pais, 0);
    ComboUFEmi = nomear(new LookupComboBox(caixaEndereco), endereco::Uf, 0);
    ComboMunEmi = nomear(new LookupComboBox(caixaEndereco), endereco::Municipio, 0);
    adicionar(g2, m_rotulos,
              {.linha = 0, .coluna = 0, .texto = QStringLiteral("Logradouro"), .campo = sEdit7, .obrigatorio = true});
    adicionar(g2, m_rotulos,
              {.linha = 0, .coluna = 1, .texto = QStringLiteral("Número"), .campo = sEdit9, .obrigatorio = true});
    adicionar(g2, m_rotulos, {.linha = 1, .coluna = 0, .texto = QStringLiteral("Complemento"), .campo = sEdit8});
    adicionar(g2, m_rotulos,
              {.linha = 1, .coluna = 1, .texto = QStringLiteral("Bairro"), .campo = sEdit11, .obrigatorio = true});
    adicionar(g2, m_rotulos,
              {.linha = 2, .coluna = 0, .texto = QStringLiteral("CEP"), .campo = sEdit13, .obrigatorio = true});
    adicionar(g2, m_rotulos,
              {.linha = 2, .coluna = 1, .texto = QStringLiteral("País"), .campo = CombPaisEmi, .obrigatorio = true});
    adicionar(g2, m_rotulos,
              {.linha = 3, .coluna = 0, .texto = QStringLiteral("UF"), .campo = ComboUFEmi, .obrigatorio = true});
    adicionar(
        g2, m_rotulos,
        {.linha = 3, .coluna = 1, .texto = QStringLiteral("Município"), .campo = ComboMunEmi, .obrigatorio = true});
    layout->addWidget(caixaEndereco);
    layout->addWidget(new QLabel(QStringLiteral("Campos com (*) são obrigatórios."), tab));

    auto *caixaNota = new QGroupBox(QStringLiteral("Dados para emissão da nota"), tab);
    auto *g3 = new QGridLayout(caixaNota);
    sEdit77 = edit(caixaNota, nota::Logo);
    sBitBtn7 = nomear(new QPushButton(QStringLiteral("..."), caixaNota), nota::EscolherLogo, 0);
    // adicionar places one widget per field, so edit and button share a container without margins
    // that lines up with the plain edits.
    auto *logo = new QWidget(caixaNota);
    auto *linhaLogo = new QHBoxLayout(logo);
    linhaLogo->setContentsMargins(0, 0, 0, 0);
    linhaLogo->addWidget(sEdit77);
    linhaLogo->addWidget(sBitBtn7);
    sEdit78 = edit(caixaNota, nota::Modelo);
    sEdit79 = edit(caixaNota, nota::Serie);
    sEdit118 = edit(caixaNota, nota::Pasta);
    // Group 12 instead of 0 keeps this button apart from the sheet's other controls. It is
    // switched by hand: on in NovoEmitente and habilitarPasta, off here and after a save.
    sBitBtn12 = nomear(new QPushButton(QStringLiteral("..."), caixaNota), nota::EscolherPasta, 12);
    sBitBtn12->setEnabled(false);
    auto *pasta = new QWidget(caixaNota);
    auto *linhaPasta = new QHBoxLayout(pasta);
    linhaPasta->setContentsMargins(0, 0, 0, 0);
    linhaPasta->addWidget(sEdit118);
    linhaPasta->addWidget(sBitBtn12);
    adicionar(g3, m_rotulos,
              {.linha = 0, .coluna = 0, .texto = QStringLiteral("Logo para DANFE"), .campo = logo, .extensao = 2});
    adicionar(g3, m_rotulos,
              {.linha = 1, .coluna = 0, .texto = QStringLiteral("Modelo"), .campo = sEdit78, .obrigatorio = true});
    adicionar(g3, m_rotulos,
              {.linha = 1, .coluna = 1, .texto = QStringLiteral("Série"), .campo = sEdit79, .obrigatorio = true});
    adicionar(g3, m_rotulos,
              {.linha = 2,
               .coluna = 0,
               .texto = QStringLiteral("Pasta NFe"),
               .campo = pasta,
               .obrigatorio = true,
               .extensao = 2});
    layout->addWidget(caixaNota);
    layout->addStretch();

    // COD_SINTEGRA_INFO is the key column: DBGrid1DblClick gets it from chaveAtual and locates the
    // issuer by it.
    lista = new ListaResultados(tab, busca::Painel, busca::Grade, QStringLiteral("Emitentes"),
                                {{"NOME_CONTRIBUINTE", QStringLiteral("Nome"), 430},
                                 {"UF", QStringLiteral("UF"), 50},
                                 {"CGC", QStringLiteral("CNPJ"), 200}},
                                "COD_SINTEGRA_INFO");

    // Entry conventions: aqua while focused, Enter/Esc moves, digit filters.
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit1, sEdit2, sEdit5, sEdit71, sEdit7, sEdit9, sEdit8, sEdit11,
                                                       sEdit78, sEdit79, sEdit118, sComboBox1})
        Entrada::padrao(w);
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit25, sEdit3, sEdit12, sEdit13}) {
        Entrada::focoAqua(w);
        Entrada::somenteDigitos(w);
    }
    // Set up apart from the digit fields because this edit can also hold the word "ISENTO", put
    // there by sCheckBox2Click.
    Entrada::focoAqua(sEdit4);
    Entrada::digitosELetras(sEdit4);
    for (QWidget *w : std::initializer_list<QWidget *>{CombPaisEmi, ComboUFEmi, ComboMunEmi})
        Entrada::moverComEnterEsc(w);
    // The numbers-only edit refuses anything but digits, typed or pasted.
    sEdit4->setValidator(soNumeros(sEdit4));

    // Viewing until "Novo" or "Editar".
    for (QWidget *w : std::initializer_list<QWidget *>{
             sEdit2,      sEdit25, sEdit4,   sCheckBox2, sEdit5,  sEdit3,  sEdit12,     sComboBox1,
             sEdit71,     sEdit7,  sEdit9,   sEdit8,     sEdit11, sEdit13, CombPaisEmi, ComboUFEmi,
             ComboMunEmi, sEdit77, sBitBtn7, sEdit78,    sEdit79, sEdit118})
        w->setEnabled(false);

    // The signal also fires when mostrar, NovoEmitente or limparBusca changes the text;
    // sEdit1Change decides which of these count as a search.
    connect(sEdit1, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit1Change(); }); });
    sEdit1->installEventFilter(this);
    connect(lista, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid1DblClick(); }); });
    // Searched again as left; emptied meanwhile, the list just hides.
    lista->aoReabrir([this] {
        if (sEdit1->text().isEmpty())
            lista->esconder();
        else
            protegido([&] { sEdit1Change(); });
    });
    connect(lista, &ListaResultados::cancelada, this, [this] { protegido([&] { DBGrid1Esc(); }); });
    connect(ComboUFEmi, &QComboBox::currentIndexChanged, this, [this] { protegido([&] { ComboUFEmiClick(); }); });
    // clicked comes from the user and not from setChecked, so code that sets the box does not wipe
    // the registration number.
    connect(sCheckBox2, &QCheckBox::clicked, this, [this](bool m) { protegido([&] { sCheckBox2Click(m); }); });
    // The button passed is what tells the logo request from the folder request. The chosen paths
    // are set through definirLogo and definirPasta.
    connect(sBitBtn7, &QPushButton::clicked, this, [this] { protegido([&] { m_janela->ChoosePath(sBitBtn7); }); });
    connect(sBitBtn12, &QPushButton::clicked, this, [this] { protegido([&] { m_janela->ChoosePath(sBitBtn12); }); });

    // "Salvar" has one action for a new record and one for a changed one, so the page need not
    // remember which of the two is under way.
    TForm2::AcoesPagina acoes;
    acoes.novo = [this] { NovoEmitente(); };
    acoes.salvarNovo = [this] { SalvarEmitente(); };
    acoes.salvarEdicao = [this] { EditarEmitente(); };
    janela->definirAcoesPagina(TForm2::PaginaEmitente, acoes);
}

// ---------------------------------------------------------------- search and pick

void PaginaEmitente::sEdit1Change()
{
    // Outside browse mode the text is the issuer's name being typed, and under m_carregando it was
    // set by code. Neither may open the list or touch the toolbar.
    if (m_carregando || !m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
        return;
    IBQuery &q = m_consultas.qryEmitente;
    // With the query closed there is no search, but an empty text is still reported to the toolbar
    // below.
    if (q.Active()) {
        if (!sEdit1->text().isEmpty()) {
            PesquisaEmitente();
        } else {
            // The list is let go before the query moves, and the focus returns to the edit so the
            // user can type the next search.
            lista->esconder();
            lista->soltar();
            q.First();
            sEdit1->setFocus();
        }
    }
    if (sEdit1->text().isEmpty())
        emit estadoComandosAlterado(EstadoBarra{.editar = false});
    lista->posicionar(sEdit1);
}

void PaginaEmitente::PesquisaEmitente()
{
    // The hits of the previous text are dropped before the new search, so old rows cannot be
    // picked under a new text.
    lista->soltar();
    // Until the names are held the list waits; the search runs again then, if the text is still the same.
    const QString texto = sEdit1->text();
    // The text is copied into the callback for comparison: an answer for "LO" that comes when the
    // edit already says "LOJA" is ignored. The kind is passed empty, as issuers have none.
    const ResultadoBusca r = m_consultas.buscas->emitentes.pesquisar(texto, QString(), [this, texto] {
        if (sEdit1->text() == texto)
            protegido([&] { sEdit1Change(); });
    });
    lista->carregar(r);
    if (r.pendente())
        lista->esconder();
    // An answer may come when another page is in front, and the list must not open then. An empty
    // result opens nothing either.
    if (!r.vazio() && m_janela->paginaAtual() == TForm2::PaginaEmitente)
        lista->mostrar();
}

bool PaginaEmitente::sEdit1KeyDown(int tecla)
{
    // During entry or editing the key is not used here, so Enter and the arrows keep their normal
    // effect in the name field.
    if (!m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
        return false;
    if (tecla != Qt::Key_Down && tecla != Qt::Key_Up && tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    // Enter picks the row the shown list highlights.
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && lista->escolherDestacada())
        return true;
    // Arrows open the list, and so does Enter when no highlighted row could be picked. With the
    // focus in the grid, the following keys move among the hits.
    lista->posicionar(sEdit1);
    lista->mostrar();
    lista->focarGrade();
    return true;
}

bool PaginaEmitente::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == sEdit1 && evento->type() == QEvent::KeyPress) {
        // Stays false unless sEdit1KeyDown used the key, and false lets the edit receive it as
        // usual.
        bool tratado = false;
        protegido([&] { tratado = sEdit1KeyDown(static_cast<QKeyEvent *>(evento)->key()); });
        return tratado;
    }
    return QObject::eventFilter(objeto, evento);
}

void PaginaEmitente::DBGrid1DblClick()
{
    // Taken first, because the list gives up its rows a few steps below. Zero means that no row is
    // current.
    const int chave = lista->chaveAtual();
    if (chave == 0)
        return;
    IBQuery &q = m_consultas.qryEmitente;
    lista->esconder();
    lista->soltar();
    LocalizarEmitente(q, chave);
    // An issuer removed since the search leaves the query empty. The page and the current issuer
    // then stay as they were.
    if (q.IsEmpty())
        return;
    const Emitente e = CarregarEmitenteFormulario(q);
    mostrar(e);
    // Changes only after the row was found and shown. A save in this class does not change it, so
    // a new issuer has to be picked to become the current one.
    CodigoEmitenteAtual = e.COD_SINTEGRA_INFO;
    emit estadoComandosAlterado(EstadoBarra{.editar = true});
    sEdit1->setFocus();
}

void PaginaEmitente::DBGrid1Esc()
{
    // The text is emptied last; through sEdit1Change that turns "Editar" off and moves the query
    // to its first row.
    sEdit1->setFocus();
    lista->esconder();
    sEdit1->clear();
}

// ---------------------------------------------------------------- fields

void PaginaEmitente::limparBusca()
{
    // In browse mode this has the effects of a search emptied by hand: list hidden, "Editar" off.
    // If the edit is already empty, no signal comes and nothing happens.
    sEdit1->clear();
}

void PaginaEmitente::habilitarPasta(bool habilitar)
{
    sBitBtn12->setEnabled(habilitar);
}

void PaginaEmitente::definirLogo(const QString &arquivo)
{
    sEdit77->setText(arquivo);
}

void PaginaEmitente::definirPasta(const QString &pasta)
{
    // The trade name is appended as it is, with no separator added: "C:/NFe/" and "LOJA" give
    // "C:/NFe/LOJA". With no trade name typed yet, the folder stands alone, so the name should be
    // filled in first.
    sEdit118->setText(pasta + sEdit2->text());
}

void PaginaEmitente::encherListas()
{
    // A list that already has entries is left alone, which keeps its choice and saves reading the
    // tables again.
    if (CombPaisEmi->count() == 0)
        encherLookup(CombPaisEmi, m_consultas.qryPais, "COD_PAIS_BACEN", "DESC_PAIS");
    if (ComboUFEmi->count() == 0)
        encherLookup(ComboUFEmi, m_consultas.qryUF, "COD_UF_IBGE", "DESC_UF");
    if (ComboMunEmi->count() == 0)
        encherMunicipios(ComboMunEmi, m_consultas.qryMunicipio);
}

void PaginaEmitente::municipiosDaUf(int codUf)
{
    // The customer page uses this query with its own state, so it is filtered anew each time
    // before the list is rebuilt.
    IBQuery &q = m_consultas.qryMunicipio;
    FiltrarMunicipiosPorUf(q, codUf);
    encherMunicipios(ComboMunEmi, q);
}

void PaginaEmitente::ComboUFEmiClick()
{
    // mostrar sets the state under m_carregando and lists the municipalities itself. With no state
    // chosen there is no code to filter by.
    if (m_carregando || ComboUFEmi->isNull())
        return;
    municipiosDaUf(ComboUFEmi->keyValue().toInt());
}

void PaginaEmitente::sCheckBox2Click(bool marcado)
{
    // Emptied in both directions: neither a typed number stays behind "ISENTO", nor the word
    // behind a number to be typed.
    sEdit4->clear();
    if (marcado) {
        // The digits validator would count "ISENTO" as invalid input, so it is taken off before
        // the word is set. The edit is then locked so the word cannot be changed.
        sEdit4->setValidator(nullptr);
        sEdit4->setText(QStringLiteral("ISENTO"));
        sEdit4->setEnabled(false);
    } else {
        sEdit4->setEnabled(true);
        // Digits only again. The edit was emptied above, so the validator starts from a valid
        // text.
        sEdit4->setValidator(soNumeros(sEdit4));
    }
}

Emitente PaginaEmitente::lerPagina() const
{
    Emitente e;
    // Zero after NovoEmitente, otherwise the code of the issuer last shown.
    e.COD_SINTEGRA_INFO = m_codigo;
    e.NOME_CONTRIBUINTE = sEdit1->text();
    e.NOME_FANTASIA = sEdit2->text();
    e.CGC = sEdit25->text();
    e.INSC_EST = sEdit4->text();
    e.INSC_MUNICIPAL = sEdit5->text();
    e.CNAE = sEdit3->text();
    e.CRT = sComboBox1->currentIndex();
    e.TELEFONE = sEdit12->text();
    e.EMAIL = sEdit71->text();
    e.LOGRADOURO = sEdit7->text();
    e.NRO = sEdit9->text();
    e.COMPLEMENTO = sEdit8->text();
    e.BAIRRO = sEdit11->text();
    e.CEP = sEdit13->text();
    // Takes code and name from the same choice, so the two agree in the saved row. With nothing
    // chosen they become 0 and an empty text.
    const auto lookup = [](const LookupComboBox *l, QString &texto, int &codigo) {
        codigo = l->isNull() ? 0 : l->keyValue().toInt();
        texto = l->isNull() ? QString() : l->currentText();
    };
    lookup(CombPaisEmi, e.PAIS, e.COD_PAIS);
    lookup(ComboUFEmi, e.UF, e.COD_UF);
    lookup(ComboMunEmi, e.MUNICIPIO, e.COD_MUNICIPIO);
    e.SERIE_NF = sEdit79->text();
    e.MODELO_NF = sEdit78->text();
    e.LOGO_PATH = sEdit77->text();
    e.PATH_ARQUIVOS = sEdit118->text();
    return e;
}

void PaginaEmitente::mostrar(const Emitente &e)
{
    // Covers the whole filling: the name must not start a search, and the state must not rebuild
    // the municipalities before the issuer's own code is set.
    m_carregando = true;
    m_codigo = e.COD_SINTEGRA_INFO;
    sEdit1->setText(e.NOME_CONTRIBUINTE);
    sEdit2->setText(e.NOME_FANTASIA);
    sEdit25->setText(e.CGC);
    sEdit4->setText(e.INSC_EST);
    sEdit5->setText(e.INSC_MUNICIPAL);
    sEdit3->setText(e.CNAE);
    // Valid positions are 0 to 3: a stored 3 selects "Regime Normal", while a 4 or a negative
    // value leaves the list without a selection.
    sComboBox1->setCurrentIndex(e.CRT >= 0 && e.CRT < sComboBox1->count() ? e.CRT : -1);
    sEdit12->setText(e.TELEFONE);
    sEdit71->setText(e.EMAIL);
    sEdit7->setText(e.LOGRADOURO);
    sEdit9->setText(e.NRO);
    sEdit8->setText(e.COMPLEMENTO);
    sEdit11->setText(e.BAIRRO);
    sEdit13->setText(e.CEP);
    sEdit79->setText(e.SERIE_NF);
    sEdit78->setText(e.MODELO_NF);
    sEdit77->setText(e.LOGO_PATH);
    sEdit118->setText(e.PATH_ARQUIVOS);
    // Filled before the keys are set, as a key can only be chosen among entries that are there.
    // The municipalities are then narrowed to the issuer's state.
    encherListas();
    CombPaisEmi->setKeyValue(e.COD_PAIS);
    ComboUFEmi->setKeyValue(e.COD_UF);
    // The issuer's own municipality is listed, whatever state was chosen before.
    if (e.COD_UF != 0)
        municipiosDaUf(e.COD_UF);
    ComboMunEmi->setKeyValue(e.COD_MUNICIPIO);
    m_carregando = false;
}

bool PaginaEmitente::TodosCamposPreenchidosEmi(const Emitente &e)
{
    // Checks the copy read by lerPagina, with the labels collected in m_rotulos by the
    // constructor. False makes gravar stop before the checks on contents.
    return marcarObrigatorios(m_rotulos, CamposObrigatoriosEmitente(), CamposFaltandoEmitente(e),
                              QStringLiteral("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento "
                                             "dos campos em vermelho e tente novamente..."));
}

// ---------------------------------------------------------------- commands

void PaginaEmitente::NovoEmitente()
{
    // Emptying the name under the flag keeps sEdit1Change out of it, so the query does not move
    // and the toolbar gets no report. The other fields are not cleared here.
    m_carregando = true;
    sEdit1->clear();
    m_carregando = false;
    lista->esconder();
    // Drops the code of the issuer shown before, so the new record does not carry it.
    m_codigo = 0;
    // A new issuer needs its files folder, and this button is not switched with the group 0
    // controls.
    sBitBtn12->setEnabled(true);
    encherListas();
}

void PaginaEmitente::SalvarEmitente()
{
    gravar(true);
}

void PaginaEmitente::EditarEmitente()
{
    gravar(false);
}

void PaginaEmitente::gravar(bool novo)
{
    // One copy of the page serves the checks, the file preparation and the write, so they cannot
    // disagree. Each failed check returns with mode and fields unchanged.
    const Emitente e = lerPagina();
    if (!TodosCamposPreenchidosEmi(e))
        return;
    // The checks return the message for the user, empty when all is well. Only the first problem
    // is shown, so several mistakes take several attempts.
    if (const QString problema = ConferirEmitente(e); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    if (const QString problema = ConferirInscricaoEmitente(e); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    if (const QString problema = ConferirCnaeEmitente(e); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    // The check digits are tested after the plainer checks. An issuer is accepted with a CNPJ
    // only, while the customer page also takes a CPF.
    if (!ValidarCnpj(e.CGC)) {
        aviso(QStringLiteral("Aviso: Número de CNPJ ") + e.CGC + QStringLiteral(" inválido!\r"));
        return;
    }
    // Comes after the checks on the fields, so a page they refuse does not get as far as its
    // files, and before the write, so an issuer whose files cannot be prepared is not saved.
    if (const QString problema = PrepararArquivosEmitente(e); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    // A changed issuer waits up to ten seconds, a new one up to five.
    const int intervalo = novo ? NumeroAleatorio(9999) / 2 : NumeroAleatorio(9999);
    // A transaction of its own, as the invoices: a refused statement is shown
    // by the deferred save and wrote nothing; the mode stays, so the user can
    // correct the page and save again.
    if (!m_janela->GravarComTSalvaNota(intervalo, [&] {
            // novo and e are borrowed by reference, so the write has to happen before
            // GravarComTSalvaNota returns. The connection is that of qryEmitente.
            if (novo)
                GravarNovoEmitente(conexao(m_consultas.qryEmitente), e);
            else
                GravarAlteracaoEmitente(conexao(m_consultas.qryEmitente), e);
        }))
        return;
    // Reached only after a successful write. From here a change in sEdit1 counts as a search
    // again.
    m_janela->definirModo(TForm2::Modo::Browse);
    IBQuery &q = m_consultas.qryEmitente;
    if (q.Active()) {
        // The list must not hold rows of a query that is being closed. Closing and opening reads
        // the table again, so the saved issuer is included.
        lista->soltar();
        q.Close();
        q.Open();
    }
    m_janela->Habilita();
    // Locked by hand because it belongs to group 12; the call below deals with the sheet's own
    // controls.
    sBitBtn12->setEnabled(false);
    m_janela->ControlarComponentesDeUmTab(sTabEmitente, false);
    // Said here, once, rather than at every DANFE the issuer prints.
    if (e.LOGO_PATH.trimmed().isEmpty())
        dialogs().showMessage(QStringLiteral("Nenhuma Logo selecionada."));
}
