#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// The single-instance guard "Vo-DUv": a lock file and a local socket of that
// name in the user's runtime folder. The running instance holds the lock for
// its whole life and listens on the socket; a second start finds the lock
// taken and asks, through the socket, that the running window be shown and
// brought to the front.
class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(QObject *parent = nullptr);
    ~InstanciaUnica() override;

    // True when this process is (now) the running instance. Only a lock held
    // by another live process makes it false; when the lock cannot be checked
    // at all the program goes on as the running instance.
    bool adquirir();

    // Asks the running instance to show its window; true when it confirmed
    // within `esperaMs`.
    static bool pedirParaMostrar(int esperaMs = 3000);

    // The lock file and the socket of the guard.
    static QString arquivoTrava();
    static QString nomeServidor();

signals:
    // A second start asked for the window.
    void mostrarSolicitado();

private:
    void atender();

    std::unique_ptr<QLockFile> m_trava;
    QLocalServer *m_servidor = nullptr;
};
