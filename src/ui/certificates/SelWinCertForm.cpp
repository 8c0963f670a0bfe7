/*
 * Shows the certificates in a list and returns the user's choice to the caller. The window holds
 * no choice of its own: clicks, the check box and the closing result are passed to m_selecao,
 * which supplies the rows and from which escolha is read once exec returns. A row's position in
 * the list is its index in m_selecao, so the two must keep the same order.
 */
#include "ui/certificates/SelWinCertForm.h"

#include "platform/crypto/CertStore.h"
#include "ui/forms/NomesFormularios.h"
#include "ui/widgets/Tela.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace NomesFormularios;

namespace {

struct Coluna {
    const char *titulo;
    int largura;
};

// Titles and least widths in pixels. The order must match the string list built in
// UpdateCertificates, or values land under the wrong title. The titles hold accented letters,
// hence fromUtf8 where they are read.
constexpr Coluna kColunas[] = {
    {"Certificado ID", 92}, {"Empresa Certificada", 166}, {"Empresa Certificadora", 162},
    {"Válido De", 80},      {"Válido Até", 80},           {"Chave Privada", 82},
};

QPushButton *botaoNegrito(const QString &texto, const QString &nome, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

// The signals are connected before UpdateCertificates fills the list, so the row it preselects
// also passes through lvCerificatesChange.
TfrmSelWinCert::TfrmSelWinCert(CertStore &store, QWidget *parent, const QString &cnpjBase)
    : QDialog(parent), m_selecao(store, cnpjBase)
{
    setObjectName(QLatin1String(certificado::Janela));
    setWindowTitle(QStringLiteral("Selecione um Certificado..."));
    resize(781, 345);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QLatin1String(certificado::Abas));
    // Created without a parent because addTab hands it to the tab widget, which then owns it and
    // the widgets inside.
    auto *TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QLatin1String(certificado::Aba));
    PageControl1->addTab(TabSheet1, QStringLiteral("Lista de Certificados"));

    lvCerificates = new QTreeWidget(TabSheet1);
    lvCerificates->setObjectName(QLatin1String(certificado::Lista));
    lvCerificates->setRootIsDecorated(false);
    lvCerificates->setItemsExpandable(false);
    lvCerificates->setUniformRowHeights(true);
    lvCerificates->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCerificates->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCerificates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titulos;
    for (const Coluna &c : kColunas)
        titulos << QString::fromUtf8(c.titulo);
    lvCerificates->setHeaderLabels(titulos);
    for (int i = 0; i < int(std::size(kColunas)); ++i)
        lvCerificates->header()->resizeSection(i, kColunas[i].largura);

    auto *Panel1 = new QWidget(TabSheet1);
    Panel1->setObjectName(QLatin1String(Painel));
    btnOK = botaoNegrito(QStringLiteral("&OK"), QLatin1String(certificado::Ok), Panel1);
    btnOK->setDefault(true);
    btnCancel = botaoNegrito(QStringLiteral("&Cancelar"), QLatin1String(certificado::Cancelar), Panel1);
    CheckBox1 = new QCheckBox(QStringLiteral("Usar este certificado como padrão e não perguntar novamente"), Panel1);
    CheckBox1->setObjectName(QLatin1String(certificado::Padrao));
    CheckBox1->setToolTip(QStringLiteral(
        "Quando marcada esta opção armazena o certificado selecionado em um arquivo chamado DefCertificado.res; "
        "Basta excluir o arquivo para que o sistema volte a solicitar a seleção do certificado."));
    auto *faixa = new QHBoxLayout(Panel1);
    faixa->addWidget(CheckBox1);
    faixa->addStretch();
    faixa->addWidget(btnOK);
    faixa->addWidget(btnCancel);

    auto *pagina = new QVBoxLayout(TabSheet1);
    pagina->addWidget(lvCerificates, 1);
    pagina->addWidget(Panel1);
    auto *janela = new QVBoxLayout(this);
    janela->addWidget(PageControl1);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The mark is passed on at each toggle, so m_selecao already knows it when done closes the
    // selection.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool marcado) { m_selecao.definirPadrao(marcado); });
    connect(lvCerificates, &QTreeWidget::itemSelectionChanged, this, &TfrmSelWinCert::lvCerificatesChange);
    connect(lvCerificates, &QTreeWidget::itemDoubleClicked, this, &TfrmSelWinCert::lvCerificatesDblClick);

    UpdateCertificates();
}

// Runs when the form leaves scope in exibir or exibirParaEmitente. Their return value is built
// before that, so ending the selection here does not disturb the choice handed back.
TfrmSelWinCert::~TfrmSelWinCert()
{
    m_selecao.encerrar();
}

void TfrmSelWinCert::UpdateCertificates()
{
    lvCerificates->clear();
    for (const LinhaCertificado &l : m_selecao.linhas())
        lvCerificates->addTopLevelItem(new QTreeWidgetItem(
            QStringList{l.id, l.empresaCertificada, l.empresaCertificadora, l.validoDe, l.validoAte, l.chavePrivada}));
    // Comes after the rows are added, since the widths are measured from their texts.
    ajustarColunas();
    // topLevelItem gives null for an index out of range, so with -1, or with an empty list, no row
    // is preselected.
    if (QTreeWidgetItem *linha = lvCerificates->topLevelItem(m_selecao.selecionada())) {
        lvCerificates->setCurrentItem(linha);
        lvCerificates->scrollToItem(linha);
    }
}

void TfrmSelWinCert::ajustarColunas()
{
    // A serial number or a company name is read in full, so a column is never
    // narrower than its title and its texts; the window widens to show the
    // columns as far as the screen allows, the list scrolls beyond that.
    int total = 0;
    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        lvCerificates->resizeColumnToContents(i);
        // The six least widths add up to 662, and with Entorno to 742, which fits the initial 781.
        // If the first column needs 200 instead of 92, the total is 770 and the window is asked to
        // grow to 850.
        const int largura = std::max(kColunas[i].largura, lvCerificates->header()->sectionSize(i));
        lvCerificates->header()->resizeSection(i, largura);
        total += largura;
    }
    // Around the columns lie the window's and the page's margins, the frames
    // and the list's vertical scroll bar.
    constexpr int Entorno = 80;
    // Taking the larger of the current and needed width means the window is not narrowed for short
    // texts; the height is kept.
    resize(limitarATela(QSize(std::max(width(), total + Entorno), height()), parentWidget()));
}

void TfrmSelWinCert::lvCerificatesChange()
{
    const QList<QTreeWidgetItem *> sel = lvCerificates->selectedItems();
    // An empty selection is reported as -1, the value lvCerificatesDblClick tests for. Sorting the
    // widget alone would break this index.
    m_selecao.selecionar(sel.isEmpty() ? -1 : lvCerificates->indexOfTopLevelItem(sel.first()));
}

void TfrmSelWinCert::lvCerificatesDblClick()
{
    if (m_selecao.selecionada() >= 0)
        accept();
}

// OK, Cancel, Esc and the title bar's close button all end here, so the selection is closed
// whichever way the user leaves. It is settled before QDialog::done emits the finished signals.
void TfrmSelWinCert::done(int result)
{
    m_selecao.fechar(result == QDialog::Accepted);
    QDialog::done(result);
}

// activeWindow is null when no window of the program is active; the dialog then opens without a
// parent.
EscolhaCertificado QtSeletorCertificado::exibir(CertStore &store)
{
    TfrmSelWinCert form(store, QApplication::activeWindow());
    form.exec();
    return form.escolha();
}

// Same course as exibir, with cnpjBase handed on to m_selecao; the dialog itself does not use it.
EscolhaCertificado QtSeletorCertificado::exibirParaEmitente(CertStore &store, const QString &cnpjBase)
{
    TfrmSelWinCert form(store, QApplication::activeWindow(), cnpjBase);
    form.exec();
    return form.escolha();
}
