#include "ui/forms/TFormSalvando.h"

#include "ui/forms/NomesFormularios.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace NomesFormularios;

TFormSalvando *FormSalvando = nullptr;

TFormSalvando::~TFormSalvando()
{
    if (FormSalvando == this)
        FormSalvando = nullptr;
}

TFormSalvando::TFormSalvando(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QLatin1String(salvando::Janela));
    setFixedSize(209, 105);
    auto *painel = new QFrame(this);
    painel->setFrameShape(QFrame::Box);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(painel);
    auto *layout = new QVBoxLayout(painel);

    sLabel1 = new QLabel(QStringLiteral("Salvando..."), painel);
    sLabel1->setObjectName(QLatin1String(salvando::Texto));
    sLabel1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(21);
    f.setBold(true);
    sLabel1->setFont(f);
    layout->addWidget(sLabel1);

    sProgressBar1 = new QProgressBar(painel);
    sProgressBar1->setObjectName(QLatin1String(salvando::Progresso));
    sProgressBar1->setTextVisible(false);
    sProgressBar1->setStyleSheet(QStringLiteral("QProgressBar { background: navy; border: 1px solid navy; }"
                                                "QProgressBar::chunk { background: aqua; }"));
    layout->addWidget(sProgressBar1);

    // A bar without a range runs as a busy indicator.
    sArcPreloader1 = new QProgressBar(painel);
    sArcPreloader1->setObjectName(QLatin1String(salvando::Ocupado));
    sArcPreloader1->setRange(0, 0);
    sArcPreloader1->setTextVisible(false);
    sArcPreloader1->setVisible(false);
    layout->addWidget(sArcPreloader1);

    btnCancelarAtualizacao = new QPushButton(QStringLiteral("Cancelar"), painel);
    btnCancelarAtualizacao->setObjectName(QLatin1String(salvando::CancelarAtualizacao));
    btnCancelarAtualizacao->setVisible(false);
    layout->addWidget(btnCancelarAtualizacao);
    connect(btnCancelarAtualizacao, &QPushButton::clicked, this, [this] {
        m_cancelado = true;
        btnCancelarAtualizacao->setEnabled(false);
        sLabel1->setText(QStringLiteral("Cancelando..."));
    });
}

void TFormSalvando::reject()
{
    // Esc during an update asks for the cancel; the update closes the form.
    if (m_atualizando) {
        if (btnCancelarAtualizacao->isEnabled())
            btnCancelarAtualizacao->click();
        return;
    }
    if (!m_gravando)
        QDialog::reject();
}

void TFormSalvando::iniciarAtualizacao()
{
    m_atualizando = true;
    m_cancelado = false;
    m_tamanhoDownload = 0;
    modoGravacao(false);
    sLabel1->setText(QStringLiteral("0%"));
    sProgressBar1->setRange(0, 100);
    sProgressBar1->setValue(0);
    btnCancelarAtualizacao->setEnabled(true);
    btnCancelarAtualizacao->setVisible(true);
    setFixedSize(209, 140);
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TFormSalvando::encerrarAtualizacao()
{
    m_atualizando = false;
    m_tamanhoDownload = 0;
    close();
    setWindowModality(Qt::NonModal);
    btnCancelarAtualizacao->setVisible(false);
    setFixedSize(209, 105);
    sLabel1->setText(QStringLiteral("Salvando..."));
}

bool TFormSalvando::continuar()
{
    // While the form is on screen (modal) only its cancel button takes input.
    QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !m_cancelado;
}

void TFormSalvando::modoGravacao(bool gravando)
{
    m_gravando = gravando;
    sProgressBar1->setVisible(!gravando);
    sArcPreloader1->setVisible(gravando);
}

void TFormSalvando::showEvent(QShowEvent *event)
{
    if (QWidget *dono = parentWidget()) {
        const QRect r = dono->window()->geometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TFormSalvando::IdFTP1WorkBegin(qint64 esperado)
{
    m_tamanhoDownload = esperado;
    sProgressBar1->setRange(0, int(esperado / 1024));
    sProgressBar1->setValue(0);
}

void TFormSalvando::IdFTP1Work(qint64 recebidos)
{
    if (m_tamanhoDownload == 0)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const qint64 feito = recebidos / 1024;
    const qint64 total = m_tamanhoDownload / 1024;
    // A file below one kilobyte counts as done when it arrived.
    const qint64 porcento = total > 0 ? 100 * feito / total : (recebidos >= m_tamanhoDownload ? 100 : 0);
    sLabel1->setText(QStringLiteral("%1%").arg(porcento));
    sProgressBar1->setValue(int(feito));
    // Hidden, not closed: closing a dialog rejects it, which here cancels.
    if (recebidos >= m_tamanhoDownload)
        hide();
}
