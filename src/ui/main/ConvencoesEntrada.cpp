#include "ui/main/ConvencoesEntrada.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

enum class Filtro { Nenhum, Digitos, DigitosELetras };

// The page of a tab widget that `w` is, or null.
QTabWidget *abasDaPagina(QWidget *w)
{
    auto *pilha = qobject_cast<QStackedWidget *>(w->parentWidget());
    return pilha ? qobject_cast<QTabWidget *>(pilha->parentWidget()) : nullptr;
}

// A form laid out over tab pages, walked in reading order: Tab, Enter, Esc
// and Backtab go from field to field, opening the page of the next one.
class Percurso final : public QObject {
public:
    Percurso(const QList<QWidget *> &campos, QObject *dono) : QObject(dono)
    {
        for (QWidget *c : campos)
            m_campos << c;
    }

    // Moves from `de` to the next (previous) field that can take the focus;
    // false when `de` is not on the way or nothing follows on it.
    bool mover(QWidget *de, bool adiante)
    {
        int i = indice(de);
        if (i < 0)
            return false;
        for (i += adiante ? 1 : -1; i >= 0 && i < m_campos.size(); i += adiante ? 1 : -1) {
            QWidget *alvo = m_campos[i];
            if (!alvo || !alcancavel(alvo))
                continue;
            abrirPaginas(alvo);
            alvo->setFocus(adiante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        auto *w = static_cast<QWidget *>(o);
        const int tecla = k->key();
        if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) {
            const bool adiante = tecla == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            return mover(w, adiante);
        }
        // A button of the form is pressed with Enter as with the space bar.
        if (auto *botao = qobject_cast<QAbstractButton *>(w)) {
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                botao->click();
                return true;
            }
            if (tecla == Qt::Key_Escape)
                return mover(w, false);
        }
        return false;
    }

private:
    int indice(QWidget *w) const
    {
        for (int i = 0; i < m_campos.size(); ++i)
            if (m_campos[i] && (m_campos[i] == w || m_campos[i]->focusProxy() == w))
                return i;
        return -1;
    }

    // Enabled, taking the focus by Tab, and shown once the pages above it
    // are opened: a page whose tab is hidden or disabled is out of the way.
    static bool alcancavel(QWidget *w)
    {
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            return false;
        for (QWidget *x = w; x && !x->isWindow(); x = x->parentWidget()) {
            if (QTabWidget *abas = abasDaPagina(x)) {
                const int i = abas->indexOf(x);
                if (i < 0 || !abas->isTabVisible(i) || !abas->isTabEnabled(i))
                    return false;
            } else if (x->isHidden()) {
                return false;
            }
        }
        return true;
    }

    static void abrirPaginas(QWidget *w)
    {
        for (QWidget *x = w; x && !x->isWindow(); x = x->parentWidget())
            if (QTabWidget *abas = abasDaPagina(x); abas && abas->currentWidget() != x)
                abas->setCurrentWidget(x);
    }

    QList<QPointer<QWidget>> m_campos;
};

Percurso *percursoDe(QWidget *w)
{
    return dynamic_cast<Percurso *>(w->property("percurso").value<QObject *>());
}

// The next (or previous) control in the window's tab order that can take the
// focus; on a form walked in reading order, the next field of the form.
void moverFoco(QWidget *w, bool adiante)
{
    if (Percurso *p = percursoDe(w); p && p->mover(w, adiante))
        return;
    QWidget *proximo = w;
    for (;;) {
        proximo = adiante ? proximo->nextInFocusChain() : proximo->previousInFocusChain();
        if (!proximo || proximo == w)
            return;
        if (proximo->window() == w->window() && proximo->isVisible() && proximo->isEnabled() &&
            (proximo->focusPolicy() & Qt::TabFocus) && !proximo->focusProxy())
            break;
    }
    proximo->setFocus(adiante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Delete is no typed character, although some window systems give it a DEL text.
bool teclaDeEdicao(int key)
{
    return key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete;
}

class FiltroMovimento final : public QObject {
public:
    FiltroMovimento(QWidget *w, Filtro filtro) : QObject(w), m_filtro(filtro) {}
    void setFiltro(Filtro f) { m_filtro = f; }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        auto *w = static_cast<QWidget *>(o);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            moverFoco(w, true);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            moverFoco(w, false);
            return true;
        }
        if (m_filtro == Filtro::Nenhum || teclaDeEdicao(k->key()) || k->text().isEmpty())
            return false;
        for (const QChar c : k->text()) {
            const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool letra =
                (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
            if (!digito && !(m_filtro == Filtro::DigitosELetras && letra))
                return true;
        }
        return false;
    }

private:
    Filtro m_filtro;
};

class FiltroFoco final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::FocusIn) {
            m_original = w->palette();
            QPalette p = m_original;
            p.setColor(QPalette::Base, Entrada::corFoco());
            p.setColor(QPalette::Button, Entrada::corFoco());
            w->setPalette(p);
        } else if (e->type() == QEvent::FocusOut) {
            w->setPalette(m_original);
        }
        return false;
    }

private:
    QPalette m_original;
};

// Runs an action on a press of either of two keys and keeps the key from the control.
class FiltroTeclas final : public QObject {
public:
    FiltroTeclas(QObject *dono, int tecla1, int tecla2, std::function<void()> acao)
        : QObject(dono), m_tecla1(tecla1), m_tecla2(tecla2), m_acao(std::move(acao))
    {
    }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla != m_tecla1 && tecla != m_tecla2)
            return false;
        m_acao();
        return true;
    }

private:
    int m_tecla1;
    int m_tecla2;
    std::function<void()> m_acao;
};

void instalarMovimento(QWidget *w, Filtro filtro)
{
    // An editable list takes its keys through its line edit.
    if (QWidget *proxy = w->focusProxy())
        instalarMovimento(proxy, filtro);
    // One filter per control; a second call only changes what it lets through.
    if (auto *existente = static_cast<FiltroMovimento *>(w->property("filtroMovimento").value<QObject *>())) {
        existente->setFiltro(filtro);
        return;
    }
    auto *novo = new FiltroMovimento(w, filtro);
    w->setProperty("filtroMovimento", QVariant::fromValue<QObject *>(novo));
    w->installEventFilter(novo);
}

} // namespace

namespace Entrada {

QColor corFoco()
{
    return QColor(Qt::cyan);
}

void focoAqua(QWidget *w)
{
    if (QWidget *proxy = w->focusProxy())
        focoAqua(proxy);
    if (w->property("filtroFoco").toBool())
        return;
    w->setProperty("filtroFoco", true);
    w->installEventFilter(new FiltroFoco(w));
}

void moverComEnterEsc(QWidget *w)
{
    instalarMovimento(w, Filtro::Nenhum);
}

void somenteDigitos(QWidget *w)
{
    instalarMovimento(w, Filtro::Digitos);
}

void digitosELetras(QWidget *w)
{
    instalarMovimento(w, Filtro::DigitosELetras);
}

void padrao(QWidget *w)
{
    focoAqua(w);
    moverComEnterEsc(w);
}

void percurso(const QList<QWidget *> &campos, QObject *dono)
{
    auto *p = new Percurso(campos, dono);
    QWidget *anterior = nullptr;
    for (QWidget *c : campos) {
        if (anterior)
            QWidget::setTabOrder(anterior, c);
        anterior = c;
        c->setProperty("percurso", QVariant::fromValue<QObject *>(p));
        if (QWidget *proxy = c->focusProxy())
            proxy->setProperty("percurso", QVariant::fromValue<QObject *>(p));
        if (!qobject_cast<QAbstractButton *>(c) && !c->property("filtroMovimento").value<QObject *>())
            moverComEnterEsc(c);
        // Read before the control's own keys and its movement's.
        c->installEventFilter(p);
    }
}

void enterPressiona(QAbstractButton *botao)
{
    botao->installEventFilter(new FiltroTeclas(botao, Qt::Key_Return, Qt::Key_Enter, [botao] { botao->click(); }));
}

void apagarComDelete(QComboBox *lookup)
{
    lookup->installEventFilter(
        new FiltroTeclas(lookup, Qt::Key_Delete, Qt::Key_Backspace, [lookup] { lookup->setCurrentIndex(-1); }));
}

void limitarMemo(QPlainTextEdit *m, int limite)
{
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, limite] {
        const QString texto = m->toPlainText();
        if (texto.size() <= limite)
            return;
        QSignalBlocker bloqueio(m);
        m->setPlainText(texto.left(limite));
        m->moveCursor(QTextCursor::End);
    });
}

QLabel *rotuloObrigatorio(const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto.toHtmlEscaped() + QStringLiteral("<font color=\"red\">*</font>"), parent);
    l->setTextFormat(Qt::RichText);
    // "Cancelar" gives every such label its normal look back.
    l->setProperty("obrigatorio", true);
    return l;
}

} // namespace Entrada

void CamposNaoPreenchidos(QWidget *rotulo)
{
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    rotulo->setPalette(p);
    QFont f = rotulo->font();
    f.setBold(true);
    rotulo->setFont(f);
}

void CamposPreenchidos(QWidget *rotulo)
{
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, rotulo->parentWidget()
                                         ? rotulo->parentWidget()->palette().color(QPalette::WindowText)
                                         : QPalette().color(QPalette::WindowText));
    rotulo->setPalette(p);
    QFont f = rotulo->font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    rotulo->setFont(f);
}
