#include "ui/dialogs/QtEspera.h"

#include "ui/dialogs/NomesDialogos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// How often the elapsed time is redrawn.
constexpr int IntervaloRelogioMs = 200;

// The window the box stands over: the active one, else the first visible
// main window.
QWidget *janelaDona()
{
    if (QWidget *ativa = QApplication::activeWindow())
        return ativa;
    const QWidgetList janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas)
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

// Holds back a request to close the program (QEvent::Quit, from the session
// ending or from the last window closing) while a call runs, and makes it
// again once the call is over: the program then closes as it was asked to,
// without leaving the call behind.
class AdiarSaida : public QObject {
public:
    AdiarSaida() { QCoreApplication::instance()->installEventFilter(this); }
    ~AdiarSaida() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_pedida)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    AdiarSaida(const AdiarSaida &) = delete;
    AdiarSaida &operator=(const AdiarSaida &) = delete;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Quit || objeto != QCoreApplication::instance())
            return false;
        m_pedida = true;
        return true;
    }

private:
    bool m_pedida = false;
};

} // namespace

CaixaEspera::CaixaEspera(const QString &passo, QWidget *parent, std::atomic<bool> *cancelar)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QLatin1String(NomesDialogos::espera::Janela));
    setWindowTitle(QStringLiteral("Aguarde"));
    setWindowModality(Qt::ApplicationModal);

    auto *layout = new QVBoxLayout(this);
    m_passo = new QLabel(passo, this);
    m_passo->setObjectName(QLatin1String(NomesDialogos::espera::Passo));
    QFont negrito = m_passo->font();
    negrito.setBold(true);
    m_passo->setFont(negrito);
    layout->addWidget(m_passo);

    auto *barra = new QProgressBar(this); // without a range it runs as a busy indicator
    barra->setObjectName(QLatin1String(NomesDialogos::espera::Barra));
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    layout->addWidget(barra);

    m_tempo = new QLabel(this);
    m_tempo->setObjectName(QLatin1String(NomesDialogos::espera::Tempo));
    layout->addWidget(m_tempo);
    if (cancelar) {
        m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
        m_cancelar->setObjectName(QLatin1String(NomesDialogos::espera::Cancelar));
        m_cancelar->setAutoDefault(false);
        layout->addWidget(m_cancelar, 0, Qt::AlignRight);
        connect(m_cancelar, &QPushButton::clicked, this, [this, cancelar] {
            cancelar->store(true);
            m_cancelar->setEnabled(false);
            m_passo->setText(QStringLiteral("Cancelando…"));
        });
    }
    setMinimumWidth(340);

    m_relogio.start();
    atualizarTempo();
}

QString CaixaEspera::passo() const
{
    return m_passo->text();
}

QString CaixaEspera::tempo() const
{
    return m_tempo->text();
}

QString CaixaEspera::textoTempo(qint64 milissegundos)
{
    const qint64 s = milissegundos / 1000;
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void CaixaEspera::atualizarTempo()
{
    m_tempo->setText(QStringLiteral("Tempo decorrido: ") + textoTempo(m_relogio.elapsed()));
}

void CaixaEspera::encerrar()
{
    m_encerrada = true;
    close();
}

void CaixaEspera::reject()
{
    if (m_encerrada)
        QDialog::reject();
}

void CaixaEspera::closeEvent(QCloseEvent *event)
{
    if (m_encerrada)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void QtEspera::aguardar(const QString &passo, const std::function<void()> &trabalho)
{
    executar(passo, trabalho, nullptr);
}

void QtEspera::aguardarCancelavel(const QString &passo, const std::function<void()> &trabalho,
                                  std::atomic<bool> &cancelar)
{
    executar(passo, trabalho, &cancelar);
}

void QtEspera::executar(const QString &passo, const std::function<void()> &trabalho, std::atomic<bool> *cancelar)
{
    // Only the window thread has a window to show the box over.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        trabalho();
        return;
    }

    CaixaEspera caixa(passo, janelaDona(), cancelar);
    QTimer relogio;
    relogio.setInterval(IntervaloRelogioMs);
    QObject::connect(&relogio, &QTimer::timeout, &caixa, &CaixaEspera::atualizarTempo);
    caixa.show();
    relogio.start();

    QEventLoop laco;
    std::atomic<bool> terminou{false};
    std::exception_ptr falha;
    AdiarSaida saida;
    {
        // The work's thread is joined before the loop it wakes goes away.
        std::jthread executor([&] {
            try {
                trabalho();
            } catch (...) {
                falha = std::current_exception();
            }
            terminou.store(true);
            QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // Made to leave at once (QCoreApplication::exit), the program ends
        // every running event loop and any later one (exec gives -1): the call
        // is then waited for here, without events, until it ends or its
        // time-out fires (or it stops, when it can).
        while (!terminou.load())
            if (laco.exec() < 0) {
                // Work that can stop is told to, rather than waited for to its end.
                if (cancelar)
                    cancelar->store(true);
                break;
            }
    }
    relogio.stop();
    caixa.encerrar();
    if (falha)
        std::rethrow_exception(falha);
}
