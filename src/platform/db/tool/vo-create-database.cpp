// vo-create-database PATH: creates the program's embedded database at PATH
// from the schema and reference data built into the program, unless a file is
// already there (scripts/create-database calls it).

#include "platform/db/CriarBanco.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        err << "uso: vo-create-database CAMINHO\n";
        return 2;
    }
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    int code = 0;
    try {
        QElapsedTimer timer;
        timer.start();
        switch (criarBancoSeAusente(path)) {
        case CriacaoBanco::Criado:
            out << "Banco de dados criado em " << path << " (" << timer.elapsed() << " ms)\n";
            break;
        case CriacaoBanco::JaExistia:
            out << "Já existe um arquivo em " << path << "; nada foi alterado.\n";
            break;
        }
    } catch (const DbError &e) {
        err << e.message() << "\n";
        code = 1;
    }
    shutdownFirebird();
    return code;
}
