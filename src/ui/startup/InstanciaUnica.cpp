#include "ui/startup/InstanciaUnica.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const char *const Nome = "Vo-DUv";
const QByteArray PedidoMostrar("mostrar\n");
const QByteArray Confirmacao("ok\n");

// One instance per user: the guard lives in the user's own runtime folder.
QString pastaDaTrava()
{
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty())
        pasta = QDir::tempPath();
    return pasta;
}

} // namespace

InstanciaUnica::InstanciaUnica(QObject *parent) : QObject(parent) {}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::arquivoTrava()
{
    return pastaDaTrava() + QLatin1Char('/') + QLatin1String(Nome) + QStringLiteral(".lock");
}

QString InstanciaUnica::nomeServidor()
{
    return pastaDaTrava() + QLatin1Char('/') + QLatin1String(Nome);
}

bool InstanciaUnica::adquirir()
{
    m_trava = std::make_unique<QLockFile>(arquivoTrava());
    // Held for the life of the process; a lock left by a process that died is taken over.
    m_trava->setStaleLockTime(0);
    if (!m_trava->tryLock(0)) {
        if (m_trava->error() == QLockFile::LockFailedError)
            return false;
        return true;
    }
    // A socket left by a process that died would refuse the new server.
    QLocalServer::removeServer(nomeServidor());
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_servidor->listen(nomeServidor()))
        connect(m_servidor, &QLocalServer::newConnection, this, &InstanciaUnica::atender);
    return true;
}

void InstanciaUnica::atender()
{
    while (QLocalSocket *s = m_servidor->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine())
                return;
            if (s->readLine() == PedidoMostrar) {
                emit mostrarSolicitado();
                s->write(Confirmacao);
                s->flush();
            }
            s->disconnectFromServer();
        });
    }
}

bool InstanciaUnica::pedirParaMostrar(int esperaMs)
{
    QLocalSocket s;
    s.connectToServer(nomeServidor());
    if (!s.waitForConnected(esperaMs))
        return false;
    s.write(PedidoMostrar);
    if (!s.waitForBytesWritten(esperaMs))
        return false;
    while (!s.canReadLine())
        if (!s.waitForReadyRead(esperaMs))
            return false;
    return s.readLine() == Confirmacao;
}
