#include "ui/main/ConvencoesEntrada.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

enum class Filtro { Nenhum, Digitos, DigitosELetras };

// The next (or previous) control in the window's tab order that can take the focus.
void moverFoco(QWidget *w, bool adiante)
{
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

class FiltroApagar final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla != Qt::Key_Delete && tecla != Qt::Key_Backspace)
            return false;
        static_cast<QComboBox *>(o)->setCurrentIndex(-1);
        return true;
    }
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

void apagarComDelete(QComboBox *lookup)
{
    lookup->installEventFilter(new FiltroApagar(lookup));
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
