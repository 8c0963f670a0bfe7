#include "ui/cadastros/ListaResultados.h"

#include "platform/db/IBQuery.h"
#include "ui/widgets/Tag.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

ModeloConsulta::ModeloConsulta(QVector<Coluna> colunas, const char *campoChave, QObject *parent)
    : QAbstractTableModel(parent), m_colunas(std::move(colunas)), m_campoChave(QLatin1String(campoChave))
{
}

void ModeloConsulta::carregar(IBQuery &consulta)
{
    beginResetModel();
    m_linhas.clear();
    m_chaves.clear();
    m_resultado = ResultadoBusca();
    m_lidosDoResultado = 0;
    m_consulta = &consulta;
    m_sql = consulta.SQL();
    ler(Lote, m_linhas, m_chaves);
    endResetModel();
}

void ModeloConsulta::carregar(const ResultadoBusca &resultado)
{
    QVector<QStringList> linhas;
    QVector<int> chaves;
    m_consulta = nullptr;
    m_resultado = resultado;
    m_lidosDoResultado = 0;
    ler(Lote, linhas, chaves);
    // The rows the grid shows are replaced where they are: no reset, which
    // would lay out the whole grid and its header again at each key.
    const int antes = int(m_linhas.size());
    const int depois = int(linhas.size());
    if (depois < antes) {
        beginRemoveRows(QModelIndex(), depois, antes - 1);
        m_linhas.resize(depois);
        m_chaves.resize(depois);
        endRemoveRows();
    }
    if (depois > antes)
        beginInsertRows(QModelIndex(), antes, depois - 1);
    m_linhas = std::move(linhas);
    m_chaves = std::move(chaves);
    if (depois > antes)
        endInsertRows();
    if (const int mudadas = std::min(antes, depois); mudadas > 0)
        emit dataChanged(index(0, 0), index(mudadas - 1, columnCount() - 1), {Qt::DisplayRole, Qt::ToolTipRole});
    emit recomecou();
}

void ModeloConsulta::soltar()
{
    m_consulta = nullptr;
    m_resultado = ResultadoBusca();
    m_lidosDoResultado = 0;
}

bool ModeloConsulta::largarResultado()
{
    const bool faltavam = m_lidosDoResultado < m_resultado.total();
    m_resultado = ResultadoBusca();
    m_lidosDoResultado = 0;
    return faltavam;
}

bool ModeloConsulta::lendo() const
{
    if (m_lidosDoResultado < m_resultado.total())
        return true;
    // Another search may have reopened the query with other rows meanwhile.
    return m_consulta && m_consulta->Active() && !m_consulta->Eof() && m_consulta->SQL() == m_sql;
}

void ModeloConsulta::ler(int quantas, QVector<QStringList> &linhas, QVector<int> &chaves)
{
    if (m_lidosDoResultado < m_resultado.total()) {
        QStringList campos;
        for (const Coluna &c : m_colunas)
            campos << QLatin1String(c.campo);
        for (ResultadoBusca::Linha &l : m_resultado.linhas(m_lidosDoResultado, quantas, campos)) {
            linhas << std::move(l.valores);
            chaves << l.chave;
        }
        m_lidosDoResultado = std::min(m_resultado.total(), m_lidosDoResultado + quantas);
        // Every row read: the names are not needed any more.
        if (m_lidosDoResultado == m_resultado.total())
            largarResultado();
        return;
    }
    for (int i = 0; i < quantas && lendo(); ++i) {
        QStringList linha;
        for (const Coluna &c : m_colunas)
            linha << m_consulta->FieldByName(c.campo).AsString();
        linhas << linha;
        chaves << m_consulta->FieldByName(m_campoChave).AsInteger();
        m_consulta->Next();
    }
}

int ModeloConsulta::chave(int linha) const
{
    return linha >= 0 && linha < m_chaves.size() ? m_chaves[linha] : 0;
}

int ModeloConsulta::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloConsulta::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloConsulta::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_linhas.value(index.row()).value(index.column());
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_colunas.size())
        return m_colunas[section].titulo;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloConsulta::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && lendo();
}

void ModeloConsulta::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !lendo())
        return;
    QVector<QStringList> linhas;
    QVector<int> chaves;
    ler(Lote, linhas, chaves);
    if (linhas.isEmpty())
        return;
    const int antes = int(m_linhas.size());
    beginInsertRows(QModelIndex(), antes, antes + int(linhas.size()) - 1);
    m_linhas += linhas;
    m_chaves += chaves;
    endInsertRows();
}

ListaResultados::ListaResultados(QWidget *pagina, const char *nomePainel, const char *nomeGrade,
                                 const QString &textoTitulo, const QVector<Coluna> &colunas, const char *campoChave)
    : QObject(pagina)
{
    painel = nomear(new QFrame(pagina), nomePainel);
    painel->setFrameShape(QFrame::StyledPanel);
    painel->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(painel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    titulo = new QLabel(textoTitulo, painel);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    layout->addWidget(titulo);
    grade = nomear(new QTableView(painel), nomeGrade);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->setVisible(false);
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    grade->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grade);
    QVector<ModeloConsulta::Coluna> doModelo;
    for (const Coluna &c : colunas) {
        doModelo.push_back({c.campo, c.titulo});
        m_larguras << c.largura;
    }
    modelo = new ModeloConsulta(doModelo, campoChave, this);
    grade->setModel(modelo);
    aplicarLarguras();
    // A new search starts on its first row, at the top.
    const auto noInicio = [this] {
        if (modelo->rowCount() > 0)
            grade->setCurrentIndex(modelo->index(0, 0));
        grade->scrollToTop();
    };
    connect(modelo, &ModeloConsulta::recomecou, grade, noInicio);
    // A reset lays the header out anew, with its default widths.
    connect(modelo, &QAbstractItemModel::modelReset, grade, [this, noInicio] {
        aplicarLarguras();
        noInicio();
    });
    connect(grade, &QAbstractItemView::doubleClicked, this, &ListaResultados::escolhida);
    grade->installEventFilter(this);
    painel->installEventFilter(this);
    painel->resize(400, AlturaPainel);
    painel->hide();
}

int ListaResultados::chaveAtual() const
{
    const QModelIndex atual = grade->currentIndex();
    return atual.isValid() ? modelo->chave(atual.row()) : 0;
}

QString ListaResultados::textoAtual(int coluna) const
{
    const QModelIndex atual = grade->currentIndex();
    return atual.isValid() ? modelo->data(atual.siblingAtColumn(coluna), Qt::DisplayRole).toString() : QString();
}

void ListaResultados::focarGrade()
{
    grade->setFocus();
}

void ListaResultados::posicionar(QWidget *edit, int largura, int deslocamentoX, int deslocamentoY)
{
    QWidget *pai = painel->parentWidget();
    const QPoint canto = edit->mapTo(pai, QPoint(0, 0));
    const QRect area = pai->rect();
    // Kept inside the page: narrowed to it, moved left when it would pass its
    // right edge, and put above the edit when there is no room below.
    const int w = std::min(largura > 0 ? largura : edit->width(), area.width());
    const int h = std::min(AlturaPainel, area.height());
    const int x = std::clamp(canto.x() + deslocamentoX, 0, std::max(0, area.width() - w));
    int y = canto.y() + deslocamentoY;
    if (y + h > area.height())
        y = canto.y() - h >= 0 ? canto.y() - h : std::max(0, area.height() - h);
    // Unchanged (each key of a search), nothing is laid out again.
    if (painel->geometry() != QRect(x, y, w, h))
        painel->setGeometry(x, y, w, h);
}

int ListaResultados::larguraColunas() const
{
    int soma = 0;
    for (int l : m_larguras)
        soma += l;
    const QMargins m = painel->layout()->contentsMargins();
    return soma + m.left() + m.right() + 2 * painel->frameWidth() + 2 * grade->frameWidth() +
           grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grade);
}

void ListaResultados::aplicarLarguras()
{
    for (int i = 0; i < m_larguras.size(); ++i)
        if (m_larguras[i] > 0)
            grade->setColumnWidth(i, m_larguras[i]);
}

void ListaResultados::mostrar()
{
    // Already shown above the page's other widgets (each key of a search),
    // raising it again would only paint it whole once more.
    QWidget *pai = painel->parentWidget();
    if (!painel->isHidden() && pai && pai->children().constLast() == painel)
        return;
    painel->show();
    painel->raise();
}

void ListaResultados::esconder()
{
    painel->hide();
    // Hidden while its page was (no hide event then).
    if (m_reabrir && modelo->largarResultado())
        m_cortada = true;
}

bool ListaResultados::visivel() const
{
    return painel->isVisible();
}

bool ListaResultados::teclaDaLista(int tecla)
{
    return tecla == Qt::Key_Down || tecla == Qt::Key_Up || tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

bool ListaResultados::entrar()
{
    if (modelo->rowCount() == 0)
        return false;
    mostrar();
    grade->setFocus();
    return true;
}

bool ListaResultados::teclaNoEdit(int tecla)
{
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        return escolherDestacada();
    return teclaDaLista(tecla) && entrar();
}

bool ListaResultados::escolherDestacada()
{
    if (!visivel() || chaveAtual() == 0)
        return false;
    emit escolhida();
    return true;
}

void ListaResultados::desistirPara(QLineEdit *edit)
{
    edit->setFocus();
    esconder();
    edit->clear();
}

bool ListaResultados::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == painel && m_reabrir) {
        if (evento->type() == QEvent::Hide && modelo->largarResultado())
            m_cortada = true;
        else if (evento->type() == QEvent::Show && std::exchange(m_cortada, false))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (painel->isVisible())
                        m_reabrir();
                },
                Qt::QueuedConnection);
    }
    if (objeto == grade && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            emit escolhida();
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            emit cancelada();
            return true;
        }
    }
    return QObject::eventFilter(objeto, evento);
}
