#include "platform/dialogs/Dialogs.h"
#include "platform/system/ProgramFolder.h"
#include "ui/certificates/SelWinCertForm.h"
#include "ui/dialogs/QtDialogs.h"
#include "ui/dialogs/QtEspera.h"
#include "ui/report/PreviewRelatorio.h"
#include "ui/startup/IniciarAplicacao.h"
#include "ui/startup/SinalEncerramento.h"

#include "core/atualizacao/ConferenciaPrograma.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // The update's proof that a downloaded program runs here: its version,
    // and nothing else (no window, settings or database).
    if (argc == 2 && std::strcmp(argv[1], Atualizacao::ArgumentoVerificarVersao) == 0) {
        std::puts(VO_VERSION);
        return 0;
    }

    // Before any thread starts: a termination request ends the program at any moment.
    vigiarSinaisDeEncerramento();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vo-DUv"));
    QApplication::setApplicationVersion(QStringLiteral(VO_VERSION));
    // The standard dialogs' own texts (Sim/Não/Cancelar, the file chooser) in Portuguese.
    instalarTraducoesQt();

    // VO_DUV_HOME names another program folder (settings, log, database).
    const QString pasta = qEnvironmentVariable("VO_DUV_HOME");
    if (!pasta.isEmpty())
        setProgramFolder(pasta);

    // Without a screen (Qt's offscreen or minimal platform) nobody could answer
    // a message box: messages then go to standard error with their default answer.
    // The certificate picker likewise: without it a choice that needs the user chooses nothing.
    QtDialogs qtDialogs;
    QtSeletorCertificado seletorCertificado;
    PreviewRelatorio preview;
    // Web-service calls run beside the window, under a box that names the step;
    // with or without a screen, since it asks nothing.
    QtEspera qtEspera;
    installEspera(&qtEspera);
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma != QLatin1String("offscreen") && plataforma != QLatin1String("minimal")) {
        installDialogs(&qtDialogs);
        installSeletorCertificado(&seletorCertificado);
        installReportOutput(&preview);
    }

    const int rc = IniciarAplicacao(QApplication::arguments());
    installReportOutput(nullptr);
    installSeletorCertificado(nullptr);
    installDialogs(nullptr);
    installEspera(nullptr);
    return rc;
}
