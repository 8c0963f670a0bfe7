/*
 * Lays out the customer and carrier register, searches it by name and saves its rows. Typing in
 * sEdit14 runs a search that fills the floating list; picking a hit locates its row in qryCliente,
 * and mostrar copies it to the fields. The toolbar reaches the commands through actions registered
 * with the window, and both saves end in gravar, which reads the page with lerPagina, checks it
 * and writes. sEdit14 is search box and name field at once, so the window's mode and m_carregando
 * decide whether a change searches. m_codigo ties the page to its row.
 */
#include "ui/cadastros/PaginaCliente.h"

#include "core/cadastros/Municipios.h"
#include "core/startup/ConsultasJanela.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/ListasReferencia.h"
#include "ui/cadastros/NomesPaginaCliente.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using namespace Cadastros;
using namespace NomesPaginaCliente;

PaginaCliente::PaginaCliente(TForm2 *janela, ConsultasJanela &consultas, QWidget *tab)
    : QObject(janela), sTabCliente(tab), m_janela(janela), m_consultas(consultas)
{
    auto *layout = new QVBoxLayout(tab);
    sGroupBox4 = nomear(new QGroupBox(QStringLiteral("Cadastro de Clientes"), tab), cliente::Cadastro, 1);
    auto *g = new QGridLayout(sGroupBox4);
    const auto edit = [this](const char *nome) { return nomear(new QLineEdit(sGroupBox4), nome, 1); };

    // Position 0 is "C" and 1 is "T", the values of TipoCadastro, so the enum can be cast straight
    // to an index. Label and list are hidden: escolherTipo and abrirCadastro set the kind, not the
    // user.
    sComboBox8 = nomear(new QComboBox(sGroupBox4), cliente::Tipo, -1);
    sComboBox8->addItems({QStringLiteral("C"), QStringLiteral("T")});
    QLabel *rotuloTipo = adicionar(
        g, m_rotulos, {.linha = 0, .coluna = 0, .texto = QStringLiteral("Tipo de Cadastro"), .campo = sComboBox8});
    rotuloTipo->hide();
    sComboBox8->hide();

    sEdit14 = nomear(new QLineEdit(sGroupBox4), cliente::Nome, -1);
    sEdit14->setMaxLength(65);
    sEdit10 = edit(cliente::CpfCnpj);
    sEdit24 = edit(cliente::Telefone);
    sEdit16 = edit(cliente::InscricaoEstadual);
    sEdit15 = edit(cliente::Email);
    // INDIE_CLIENTE stores the position in this list, not the digit in the text: the entry
    // starting with "9" is position 3. Reordering the entries would change the meaning of saved
    // rows.
    sComboBox20 = nomear(new QComboBox(sGroupBox4), cliente::IndicadorIE, 1);
    sComboBox20->addItems(
        {QString(), QStringLiteral("1 - Contribuinte ICMS (informar a IE do destinatário); "),
         QStringLiteral("2 - Contribuinte isento de Inscrição no cadastro de Contribuintes"),
         QStringLiteral("9 - Não Contribuinte, que pode ou não possuir Inscrição Estadual no Cadastro de "
                        "Contribuintes do ICMS.")});
    // The long entries need a wide drop-down list.
    sComboBox20->view()->setMinimumWidth(750);
    sEdit17 = edit(cliente::Logradouro);
    sEdit18 = edit(cliente::Numero);
    sEdit19 = edit(cliente::Complemento);
    sEdit20 = edit(cliente::Bairro);
    sEdit21 = edit(cliente::Cep);
    sDBLookupComboBox4 = nomear(new LookupComboBox(sGroupBox4), cliente::Uf, 1);
    sDBLookupComboBox2 = nomear(new LookupComboBox(sGroupBox4), cliente::Municipio, 1);
    sDBLookupComboBox3 = nomear(new LookupComboBox(sGroupBox4), cliente::Pais, 1);

    // The obrigatorio flag only concerns the layout. What gravar checks is CamposFaltandoCliente,
    // so a field made required here needs its counterpart there.
    adicionar(g, m_rotulos,
              {.linha = 1,
               .coluna = 0,
               .texto = QStringLiteral("Nome/Razão Social"),
               .campo = sEdit14,
               .obrigatorio = true,
               .extensao = 2});
    adicionar(g, m_rotulos,
              {.linha = 2, .coluna = 0, .texto = QStringLiteral("CPF/CNPJ"), .campo = sEdit10, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 2, .coluna = 1, .texto = QStringLiteral("Telefone"), .campo = sEdit24, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 3, .coluna = 0, .texto = QStringLiteral("Insc. Est."), .campo = sEdit16, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 3, .coluna = 1, .texto = QStringLiteral("E-Mail"), .campo = sEdit15, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 4,
               .coluna = 0,
               .texto = QStringLiteral("Indicador da IE do Destinatário"),
               .campo = sComboBox20,
               .obrigatorio = true,
               .extensao = 2});
    adicionar(g, m_rotulos,
              {.linha = 5, .coluna = 0, .texto = QStringLiteral("Logradouro"), .campo = sEdit17, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 5, .coluna = 1, .texto = QStringLiteral("N°"), .campo = sEdit18, .obrigatorio = true});
    adicionar(g, m_rotulos, {.linha = 6, .coluna = 0, .texto = QStringLiteral("Complemento"), .campo = sEdit19});
    adicionar(g, m_rotulos,
              {.linha = 6, .coluna = 1, .texto = QStringLiteral("Bairro"), .campo = sEdit20, .obrigatorio = true});
    adicionar(g, m_rotulos, {.linha = 7, .coluna = 0, .texto = QStringLiteral("CEP"), .campo = sEdit21});
    adicionar(
        g, m_rotulos,
        {.linha = 7, .coluna = 1, .texto = QStringLiteral("UF"), .campo = sDBLookupComboBox4, .obrigatorio = true});
    adicionar(g, m_rotulos,
              {.linha = 8,
               .coluna = 0,
               .texto = QStringLiteral("Município"),
               .campo = sDBLookupComboBox2,
               .obrigatorio = true});
    adicionar(
        g, m_rotulos,
        {.linha = 8, .coluna = 1, .texto = QStringLiteral("País"), .campo = sDBLookupComboBox3, .obrigatorio = true});
    layout->addWidget(sGroupBox4);
    layout->addWidget(new QLabel(QStringLiteral("Campos com (*) são obrigatórios."), tab));
    layout->addStretch();

    // CODCLI, the last argument, is the key column: DBGrid2DblClick gets it from chaveAtual and
    // finds the row by it.
    lista = new ListaResultados(tab, busca::Painel, busca::Grade, QStringLiteral("Cliente"),
                                {{"NOME", QStringLiteral("Nome"), 250},
                                 {"UF", QStringLiteral("UF"), 50},
                                 {"CGCCPF", QStringLiteral("CPF/CNPJ"), 150}},
                                "CODCLI");

    for (QWidget *w : std::initializer_list<QWidget *>{sEdit14, sEdit16, sEdit15, sEdit17, sEdit18, sEdit19, sEdit20,
                                                       sEdit21, sComboBox20})
        Entrada::padrao(w);
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit10, sEdit24}) {
        Entrada::focoAqua(w);
        Entrada::somenteDigitos(w);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{sDBLookupComboBox4, sDBLookupComboBox2, sDBLookupComboBox3})
        Entrada::moverComEnterEsc(w);
    // The edit is the validator's parent and so frees it, as setValidator takes no ownership. The
    // pattern also accepts an empty text, so the field can be cleared.
    sEdit16->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sEdit16));

    // The page starts locked. sEdit14 is not in this list, since disabling it would leave no way
    // to search.
    for (QWidget *w :
         std::initializer_list<QWidget *>{sEdit10, sEdit24, sEdit16, sEdit15, sComboBox20, sEdit17, sEdit18, sEdit19,
                                          sEdit20, sEdit21, sDBLookupComboBox4, sDBLookupComboBox2, sDBLookupComboBox3})
        w->setEnabled(false);

    // textChanged also fires when code sets the text, as mostrar, NovoCliente and abrirCadastro
    // do, so sEdit14Change has to sort out which changes are searches.
    connect(sEdit14, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit14Change(); }); });
    sEdit14->installEventFilter(this);
    connect(lista, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid2DblClick(); }); });
    // Searched again as left; emptied meanwhile, the list just hides.
    lista->aoReabrir([this] {
        if (sEdit14->text().isEmpty())
            lista->esconder();
        else
            protegido([&] { sEdit14Change(); });
    });
    connect(lista, &ListaResultados::cancelada, this, [this] { protegido([&] { DBGrid2Esc(); }); });
    // This signal too follows changes made by code, such as setKeyValue in mostrar. The slot skips
    // those while m_carregando is set.
    connect(sDBLookupComboBox4, &QComboBox::currentIndexChanged, this,
            [this] { protegido([&] { sDBLookupComboBox4Click(); }); });

    // The actions capture this, so the page must live as long as the window can call them. Being a
    // child of janela ties the two lives together.
    TForm2::AcoesPagina acoes;
    acoes.novo = [this] { NovoCliente(); };
    acoes.salvarNovo = [this] { SalvarCliente(); };
    acoes.salvarEdicao = [this] { EditarCliente(); };
    janela->definirAcoesPagina(TForm2::PaginaCliente, acoes);
}

void PaginaCliente::escolherTipo(TipoCadastro tipo)
{
    sComboBox8->setCurrentIndex(static_cast<int>(tipo));
}

void PaginaCliente::abrirCadastro(TipoCadastro tipo)
{
    // The kind is set before the search is emptied, so whatever the emptying sets off already
    // works with the new kind.
    sComboBox8->setCurrentIndex(static_cast<int>(tipo));
    sGroupBox4->setTitle(tipo == TipoCadastro::Cliente ? QStringLiteral("Cadastro de Clientes")
                                                       : QStringLiteral("Cadastro de Transportadora"));
    // If there was text, this runs sEdit14Change, which in browse mode hides the hits of the
    // former kind and turns "Editar" off.
    sEdit14->clear();
}

// Anything but position 0 counts as a carrier, an empty selection (-1) included. The letter limits
// the search and is saved in TIPO.
QString PaginaCliente::tipo() const
{
    return sComboBox8->currentIndex() != 0 ? QStringLiteral("T") : QStringLiteral("C");
}

// ---------------------------------------------------------------- search and pick

void PaginaCliente::sEdit14Change()
{
    // No search while mostrar or NovoCliente sets the text, while the window has the searches off,
    // or while a record is being entered or edited: then the text is a name, not a search.
    if (m_carregando || !m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
        return;
    IBQuery &q = m_consultas.qryCliente;
    if (q.Active()) {
        if (!sEdit14->text().isEmpty()) {
            PesquisaCliente();
        } else {
            // With nothing to search for, the list is hidden and let go before the query moves to
            // its first row.
            lista->esconder();
            lista->soltar();
            q.First();
            sEdit14->setFocus();
        }
    }
    // A text that is not empty reports nothing here: "Editar" comes on only when DBGrid2DblClick
    // has put a row on the page.
    if (sEdit14->text().isEmpty())
        emit estadoComandosAlterado(EstadoBarra{.editar = false});
    lista->posicionar(sEdit14);
}

void PaginaCliente::PesquisaCliente()
{
    lista->soltar();
    // Until the names are held the list waits; the search runs again then, if the text is still the same.
    const QString texto = sEdit14->text();
    // If "MAR" is still waiting when the user types "MARI", the callback for "MAR" finds another
    // text and does nothing; the search for "MARI" has its own callback.
    const ResultadoBusca r = m_consultas.buscas->clientes.pesquisar(texto, tipo(), [this, texto] {
        if (sEdit14->text() == texto)
            protegido([&] { sEdit14Change(); });
    });
    lista->carregar(r);
    if (r.pendente())
        lista->esconder();
    // A late answer can come after the user has moved to another page. The page check keeps the
    // list from opening there.
    if (!r.vazio() && m_janela->paginaAtual() == TForm2::PaginaCliente)
        lista->mostrar();
}

bool PaginaCliente::sEdit14KeyDown(int tecla)
{
    // While a record is being entered or edited the keys are left alone, so Enter serves the name
    // field like any other.
    if (!m_janela->buscasCadastroLigadas() || m_janela->modo() != TForm2::Modo::Browse)
        return false;
    if (tecla != Qt::Key_Down && tecla != Qt::Key_Up && tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    // Enter picks the row the shown list highlights.
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && lista->escolherDestacada())
        return true;
    // Reached by an arrow key, or by Enter when there was no highlighted row to pick. The focus
    // goes to the grid so the next arrows move through the hits.
    lista->posicionar(sEdit14);
    lista->mostrar();
    lista->focarGrade();
    return true;
}

bool PaginaCliente::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == sEdit14 && evento->type() == QEvent::KeyPress) {
        // False lets the key go on to the edit. It becomes true only when sEdit14KeyDown reports
        // the key as used.
        bool tratado = false;
        protegido([&] { tratado = sEdit14KeyDown(static_cast<QKeyEvent *>(evento)->key()); });
        return tratado;
    }
    return QObject::eventFilter(objeto, evento);
}

void PaginaCliente::DBGrid2DblClick()
{
    // The key is read while the list still holds its rows, before soltar below. Zero means there
    // is no current row.
    const int chave = lista->chaveAtual();
    if (chave == 0)
        return;
    IBQuery &q = m_consultas.qryCliente;
    lista->esconder();
    lista->soltar();
    LocalizarCliente(q, chave);
    // The row may be gone since the search ran. The page then keeps what it showed and "Editar" is
    // not turned on.
    if (q.IsEmpty())
        return;
    mostrar(CarregarClienteFormulario(q));
    emit estadoComandosAlterado(EstadoBarra{.editar = true});
    sEdit14->setFocus();
}

void PaginaCliente::DBGrid2Esc()
{
    sEdit14->setFocus();
    lista->esconder();
    // Emptying the text runs sEdit14Change, which resets the query position and turns "Editar"
    // off.
    sEdit14->clear();
}

// ---------------------------------------------------------------- fields

void PaginaCliente::encherListas()
{
    // Each list is filled only while it is empty, so repeated calls cost nothing and keep the
    // current choice.
    if (sDBLookupComboBox3->count() == 0)
        encherLookup(sDBLookupComboBox3, m_consultas.qryPais, "COD_PAIS_BACEN", "DESC_PAIS");
    if (sDBLookupComboBox4->count() == 0)
        encherLookup(sDBLookupComboBox4, m_consultas.qryUF, "COD_UF_IBGE", "DESC_UF");
    if (sDBLookupComboBox2->count() == 0)
        encherMunicipios(sDBLookupComboBox2, m_consultas.qryMunicipio);
}

void PaginaCliente::municipiosDaUf(int codUf)
{
    // The issuer page filters this same query, so the filter is set again right before the list is
    // filled from it.
    IBQuery &q = m_consultas.qryMunicipio;
    FiltrarMunicipiosPorUf(q, codUf);
    encherMunicipios(sDBLookupComboBox2, q);
}

void PaginaCliente::sDBLookupComboBox4Click()
{
    if (m_carregando || sDBLookupComboBox4->isNull())
        return;
    // "EX" marks an address abroad, which has no Brazilian municipality. The null key makes
    // lerPagina return code 0 and an empty name for it.
    if (sDBLookupComboBox4->currentText() == QLatin1String("EX")) {
        sDBLookupComboBox2->setEnabled(false);
        sDBLookupComboBox2->setKeyValue(QVariant());
        return;
    }
    sDBLookupComboBox2->setEnabled(true);
    municipiosDaUf(sDBLookupComboBox4->keyValue().toInt());
}

Cliente PaginaCliente::lerPagina() const
{
    Cliente c;
    // Zero after NovoCliente, otherwise the code of the row last shown by mostrar.
    c.CODCLI = m_codigo;
    c.TIPO = tipo();
    c.NOME = sEdit14->text();
    c.CGCCPF = sEdit10->text();
    c.INSCEST = sEdit16->text();
    c.INDIE_CLIENTE = sComboBox20->currentIndex();
    c.ENDERECO = sEdit17->text();
    c.NRO = sEdit18->text();
    c.REFERENCIA = sEdit19->text();
    c.BAIRRO = sEdit20->text();
    c.CEP = sEdit21->text();
    c.FONE = sEdit24->text();
    c.EMAIL = sEdit15->text();
    // Code and text are read together, so a row never gets a name without its code. No choice
    // gives 0 and an empty text.
    const auto lookup = [](const LookupComboBox *l, QString &texto, int &codigo) {
        codigo = l->isNull() ? 0 : l->keyValue().toInt();
        texto = l->isNull() ? QString() : l->currentText();
    };
    lookup(sDBLookupComboBox3, c.PAIS, c.COD_PAIS);
    lookup(sDBLookupComboBox4, c.UF, c.COD_UF);
    lookup(sDBLookupComboBox2, c.CIDADE, c.COD_CIDADE);
    return c;
}

void PaginaCliente::mostrar(const Cliente &c)
{
    // Held until all fields are set: without it the name would start a search and the state would
    // refill the municipalities halfway through.
    m_carregando = true;
    m_codigo = c.CODCLI;
    sEdit14->setText(c.NOME);
    sEdit17->setText(c.ENDERECO);
    sEdit19->setText(c.REFERENCIA);
    sEdit20->setText(c.BAIRRO);
    sEdit10->setText(c.CGCCPF);
    sEdit16->setText(c.INSCEST);
    sEdit24->setText(c.FONE);
    sEdit21->setText(c.CEP);
    sEdit15->setText(c.EMAIL);
    sEdit18->setText(c.NRO);
    // The list has positions 0 to 3. A stored 2 is selected as it is; a 4 or a negative value
    // leaves the list without a selection instead of picking a wrong entry.
    sComboBox20->setCurrentIndex(c.INDIE_CLIENTE >= 0 && c.INDIE_CLIENTE < sComboBox20->count() ? c.INDIE_CLIENTE : -1);
    // The lists must have their entries before the keys below are set.
    encherListas();
    sDBLookupComboBox3->setKeyValue(c.COD_PAIS);
    sDBLookupComboBox4->setKeyValue(c.COD_UF);
    // The row's own municipality is listed, whatever state was chosen before.
    if (c.COD_UF != 0)
        municipiosDaUf(c.COD_UF);
    // Zero is how lerPagina writes "no municipality", so it is turned back into a null key.
    sDBLookupComboBox2->setKeyValue(c.COD_CIDADE == 0 ? QVariant() : QVariant(c.COD_CIDADE));
    m_carregando = false;
}

bool PaginaCliente::TodosCamposPreenchidosCli(const Cliente &c)
{
    // Works on c and not on the widgets, so what is checked is exactly what will be written. False
    // stops gravar.
    return marcarObrigatorios(m_rotulos, CamposObrigatoriosCliente(), CamposFaltandoCliente(c),
                              QStringLiteral("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento "
                                             "dos campos em negrito e tente novamente..."));
}

// ---------------------------------------------------------------- commands

void PaginaCliente::NovoCliente()
{
    // The flag keeps the emptied name from being handled as an emptied search. Only the name is
    // cleared here.
    m_carregando = true;
    sEdit14->clear();
    m_carregando = false;
    lista->esconder();
    // Without this, lerPagina would hand the code of the row shown before to the new record.
    m_codigo = 0;
    encherListas();
}

void PaginaCliente::SalvarCliente()
{
    gravar(true);
}

void PaginaCliente::EditarCliente()
{
    gravar(false);
}

void PaginaCliente::gravar(bool novo)
{
    // The page is read once and the same copy is checked and written. The checks run from missing
    // fields to wrong contents, and the first failure ends the save with the page untouched.
    const Cliente c = lerPagina();
    // Asked only of new records, and before the general check, so the user gets this particular
    // message first.
    if (novo && FaltaInscricaoEstadual(c)) {
        dialogs().showMessage(QStringLiteral("Campo Inscrição Estadual obrigatório."));
        return;
    }
    if (!TodosCamposPreenchidosCli(c))
        return;
    // The check answers with the text to show; an empty text means it passed.
    if (const QString problema = ConferirCliente(c); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    if (const QString problema = ConferirInscricaoCliente(c); !problema.isEmpty()) {
        aviso(problema);
        return;
    }
    // A changed row gets the same message as a new one.
    if (!DocumentoClienteValido(c.CGCCPF)) {
        aviso(QStringLiteral("Aviso: Número de CPF ou CNPJ ") + c.CGCCPF + QStringLiteral(" inválido!\r"));
        return;
    }
    // A transaction of its own, as the invoices: a refused statement is shown
    // by the deferred save, wrote nothing and keeps the page as typed.
    if (!m_janela->GravarComTSalvaNota(NumeroAleatorio(9999) / 2, [&] {
            // The lambda borrows novo and c by reference, so it has to run before
            // GravarComTSalvaNota returns.
            if (novo)
                GravarNovoCliente(conexao(m_consultas.qryCliente), c);
            else
                GravarAlteracaoCliente(conexao(m_consultas.qryCliente), c);
        }))
        return;
    m_janela->definirModo(TForm2::Modo::Browse);
    IBQuery &q = m_consultas.qryCliente;
    if (q.Active()) {
        // The list lets go of its rows before the query is closed. Reopening it makes the saved
        // row visible to the next search.
        lista->soltar();
        q.Close();
        q.Open();
    }
    m_janela->Habilita();
    // The page goes on showing the row as saved, its lists included.
    m_janela->ControlarComponentesDeUmTab(sTabCliente, false);
}
