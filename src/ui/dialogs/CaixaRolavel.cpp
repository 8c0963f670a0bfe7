#include "ui/dialogs/CaixaRolavel.h"

#include "ui/dialogs/NomesDialogos.h"
#include "ui/widgets/Tela.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The largest the window is made at first; the free area of the screen
// bounds it further. A short list makes it smaller, down to the least width.
const QSize TamanhoMaximo(760, 560);
constexpr int LarguraMinima = 420;

// Above the text of a message box: its title bar and margins; below it: the
// buttons. A text taller than the free area less these does not fit.
constexpr int EntornoMensagem = 160;
// The width a message box wraps a long text at (half the screen, at most 500
// pixels, less the icon and margins).
constexpr int LarguraTextoMensagem = 420;

struct ParBotao {
    Dialogs::Button nosso;
    QDialogButtonBox::StandardButton qt;
};
constexpr ParBotao Botoes[] = {{Dialogs::Ok, QDialogButtonBox::Ok},
                               {Dialogs::Yes, QDialogButtonBox::Yes},
                               {Dialogs::No, QDialogButtonBox::No},
                               {Dialogs::Cancel, QDialogButtonBox::Cancel}};

QStyle::StandardPixmap figura(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case Dialogs::Icon::Error:
        return QStyle::SP_MessageBoxCritical;
    case Dialogs::Icon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case Dialogs::Icon::Information:
    case Dialogs::Icon::None:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Esc answers as in a message box: Cancel, else No, else the one button there is.
Dialogs::Button respostaEsc(Dialogs::Buttons buttons)
{
    if (buttons & Dialogs::Cancel)
        return Dialogs::Cancel;
    if (buttons & Dialogs::No)
        return Dialogs::No;
    for (const ParBotao &p : Botoes)
        if (buttons & p.nosso)
            return p.nosso;
    return Dialogs::Ok;
}

} // namespace

CaixaRolavel::CaixaRolavel(const QString &caption, const QString &heading, const QStringList &lines, Dialogs::Icon icon,
                           QWidget *parent)
    : QDialog(parent)
{
    auto *lista = new QListWidget(this);
    lista->setObjectName(QLatin1String(NomesDialogos::rolavel::Lista));
    lista->addItems(lines);
    // A long line wraps within the window instead of scrolling sideways.
    lista->setWordWrap(true);
    lista->setResizeMode(QListView::Adjust);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two lines make a small window, eighty a tall one.
    lista->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    montar(caption, heading, lista, icon, Dialogs::Ok, Dialogs::Ok);
    resize(limitarATela(sizeHint().expandedTo(QSize(LarguraMinima, 0)).boundedTo(TamanhoMaximo), parentWidget()));
}

CaixaRolavel::CaixaRolavel(const QString &caption, const QString &text, Dialogs::Icon icon, Dialogs::Buttons buttons,
                           Dialogs::Button defaultButton, QWidget *parent)
    : QDialog(parent)
{
    auto *texto = new QPlainTextEdit(this);
    texto->setObjectName(QLatin1String(NomesDialogos::rolavel::Texto));
    texto->setReadOnly(true);
    texto->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    texto->setPlainText(text);
    montar(caption, QString(), texto, icon, buttons, defaultButton);
    resize(limitarATela(TamanhoMaximo, parentWidget()));
}

void CaixaRolavel::montar(const QString &caption, const QString &heading, QWidget *corpo, Dialogs::Icon icon,
                          Dialogs::Buttons buttons, Dialogs::Button defaultButton)
{
    setWindowTitle(caption);
    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    if (icon != Dialogs::Icon::None) {
        auto *figuraIcone = new QLabel(this);
        figuraIcone->setObjectName(QLatin1String(NomesDialogos::rolavel::Icone));
        const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        figuraIcone->setPixmap(style()->standardIcon(figura(icon), nullptr, this).pixmap(lado, lado));
        topo->addWidget(figuraIcone, 0, Qt::AlignTop);
    }
    auto *coluna = new QVBoxLayout;
    if (!heading.isEmpty()) {
        auto *titulo = new QLabel(heading, this);
        titulo->setObjectName(QLatin1String(NomesDialogos::rolavel::Titulo));
        titulo->setWordWrap(true);
        coluna->addWidget(titulo);
    }
    coluna->addWidget(corpo, 1);
    topo->addLayout(coluna, 1);
    raiz->addLayout(topo, 1);

    m_botoes = new QDialogButtonBox(this);
    if (!(buttons & (Dialogs::Ok | Dialogs::Yes | Dialogs::No | Dialogs::Cancel)))
        buttons = Dialogs::Ok;
    for (const ParBotao &p : Botoes) {
        if (!(buttons & p.nosso))
            continue;
        QPushButton *b = m_botoes->addButton(p.qt);
        b->setProperty("resposta", int(p.nosso));
        if (p.nosso == defaultButton)
            b->setDefault(true);
    }
    m_escape = respostaEsc(buttons);
    connect(m_botoes, &QDialogButtonBox::clicked, this, [this](QAbstractButton *b) {
        m_resposta = Dialogs::Button(b->property("resposta").toInt());
        accept();
    });
    raiz->addWidget(m_botoes);
}

Dialogs::Button CaixaRolavel::perguntar()
{
    m_resposta = Dialogs::NoButton;
    exec();
    return m_resposta == Dialogs::NoButton ? m_escape : m_resposta;
}

bool CaixaRolavel::grandeDemais(const QString &text, const QWidget *referencia)
{
    const QRect area = areaDisponivel(referencia);
    const QFontMetrics medida(QApplication::font("QMessageBox"));
    const QRect ocupado = medida.boundingRect(QRect(0, 0, LarguraTextoMensagem, 1 << 20), Qt::TextWordWrap, text);
    return ocupado.height() > area.height() - EntornoMensagem || ocupado.width() > area.width() - EntornoMensagem;
}
