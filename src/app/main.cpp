#include "core/settings/Configuracoes.h"
#include "ui/dialogs/QtDialogs.h"
#include "ui/main/TForm2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vo-DUv"));
    QApplication::setApplicationVersion(QStringLiteral(VO_VERSION));
    QtDialogs qtDialogs;
    installDialogs(&qtDialogs);

    CreateIniFile();
    TForm2 form;
    form.showMaximized();
    const int rc = app.exec();
    installDialogs(nullptr);
    return rc;
}
