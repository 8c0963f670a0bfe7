#include "ui/widgets/Tela.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {

// Characters a list keeps room for, however narrow its place.
constexpr int CaracteresMinimos = 10;

// The opened list as wide as its longest entry (and its scroll bar).
void listaAbertaInteira(QComboBox *lista)
{
    int largura = 0;
    const QFontMetrics medida(lista->view()->font());
    for (int i = 0; i < lista->count(); ++i)
        largura = std::max(largura, medida.horizontalAdvance(lista->itemText(i)));
    if (largura == 0)
        return;
    const int entorno = 2 * lista->view()->frameWidth() + lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
    lista->view()->setMinimumWidth(std::max(lista->view()->minimumWidth(), largura + entorno));
}

// A title bar and thin borders, as desktops draw them, for a window whose
// frame is not known yet.
const QMargins MolduraComum(8, 31, 8, 8);

QMargins molduraDe(const QWidget *janela)
{
    if (!janela || !janela->isWindow() || !janela->isVisible() || !janela->windowHandle())
        return {};
    return janela->windowHandle()->frameMargins();
}

} // namespace

QRect areaDisponivel(const QWidget *w)
{
    QScreen *tela = w ? w->screen() : nullptr;
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect(0, 0, 1366, 728);
}

QMargins margensMoldura(const QWidget *janela)
{
    if (janela && janela->isWindow() && janela->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QMargins m = molduraDe(janela); !m.isNull())
        return m;
    for (const QWidget *t : QApplication::topLevelWidgets())
        if (qobject_cast<const QMainWindow *>(t))
            if (const QMargins m = molduraDe(t); !m.isNull())
                return m;
    return MolduraComum;
}

QSize limitarATela(QSize desejado, const QWidget *referencia)
{
    const QRect area = areaDisponivel(referencia);
    const QMargins m = margensMoldura(referencia && referencia->isWindow() ? referencia : nullptr);
    return desejado.boundedTo(area.size().shrunkBy(m));
}

void manterNaTela(QWidget *janela, QPoint ancora)
{
    const QRect area = areaDisponivel(janela);
    const QSize total = janela->size().expandedTo(janela->minimumSizeHint()).grownBy(margensMoldura(janela));
    const int x =
        std::clamp(ancora.x(), area.left(), std::max(area.left(), area.left() + area.width() - total.width()));
    const int y = std::clamp(ancora.y(), area.top(), std::max(area.top(), area.top() + area.height() - total.height()));
    janela->move(x, y);
}

void rolarParaTopo(QScrollArea *area)
{
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
}

void mostrarNaRolagem(QWidget *w)
{
    if (!w || !w->isVisible())
        return;
    // A control just shown has its place only once the layouts above it have
    // run, and each layout that runs may ask the one above it again.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w, 0, 8);
}

void mostrarNaRolagem(QWidget *w, const QRect &parte)
{
    if (!w || !w->isVisible())
        return;
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect r(w->mapTo(area->widget(), parte.topLeft()), parte.size());
        const QRect vista(-area->widget()->pos(), area->viewport()->size());
        if (!vista.contains(r))
            area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2, r.height() / 2 + 8);
    }
}

QRect parteEmFoco(const QWidget *w)
{
    const auto *lista = qobject_cast<const QAbstractItemView *>(w);
    if (!lista)
        return w->rect();
    // The header above the rows comes with them.
    const int topo = lista->viewport()->mapTo(lista, QPoint(0, 0)).y();
    const QRect linha = lista->visualRect(lista->currentIndex());
    if (linha.isValid() && lista->viewport()->rect().intersects(linha)) {
        const QRect r(lista->viewport()->mapTo(lista, linha.topLeft()), linha.size());
        return QRect(0, std::min(topo, r.top()), lista->width(), r.bottom() - std::min(topo, r.top()) + 1)
            .intersected(lista->rect());
    }
    return QRect(0, 0, lista->width(), std::min(lista->height(), topo + 3 * lista->fontMetrics().height() + 12));
}

void tamanhoPelaPaginaAtual(QTabWidget *abas)
{
    const auto ajustar = [abas] {
        for (int i = 0; i < abas->count(); ++i) {
            const auto politica = i == abas->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            abas->widget(i)->setSizePolicy(politica, politica);
        }
        abas->updateGeometry();
    };
    ajustar();
    QObject::connect(abas, &QTabWidget::currentChanged, abas, ajustar);
}

void listasEncolhiveis(QWidget *raiz)
{
    for (QComboBox *lista : raiz->findChildren<QComboBox *>()) {
        if (lista->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow)
            continue;
        lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        lista->setMinimumContentsLength(CaracteresMinimos);
        listaAbertaInteira(lista);
        QAbstractItemModel *entradas = lista->model();
        // Entries often come one by one (thousands of municipalities): the
        // width is measured once, after the last.
        const auto ajustar = [lista] {
            if (lista->property("larguraPendente").toBool())
                return;
            lista->setProperty("larguraPendente", true);
            QTimer::singleShot(0, lista, [lista] {
                lista->setProperty("larguraPendente", false);
                listaAbertaInteira(lista);
            });
        };
        QObject::connect(entradas, &QAbstractItemModel::rowsInserted, lista, ajustar);
        QObject::connect(entradas, &QAbstractItemModel::modelReset, lista, ajustar);
        QObject::connect(entradas, &QAbstractItemModel::dataChanged, lista, ajustar);
    }
}
