// Cold start of the program on a large database: a child process starts the
// program the way VO_DUv does (data module, settings, single-instance guard,
// main window, connection) and stops when the main window has been shown and
// its queries are open. Reports the child's wall time and peak memory.
//
//   build/bench/bin/bench_arranque [invoices] [program folder]
//
// The program folder keeps its settings file and database between runs, so a
// second run measures the start alone; without one a temporary folder is filled
// first. The first run fills the database with `invoices` invoices (100,000).

#include "core/startup/ConsultasJanela.h"
#include "platform/db/CriarBanco.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "ui/main/TForm2.h"
#include "ui/startup/IniciarAplicacao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "Memoria.h"

namespace {

// The invoice list's columns and a spread of issue times, so that the list's
// ORDER BY has real work to do.
void preencher(const QString &banco, int notas)
{
    (void)criarBancoSeAusente(banco);
    IBDatabase db;
    db.setDatabaseName(banco);
    db.Params() << QStringLiteral("user_name=SYSDBA");
    db.Open();
    IBTransaction tr(&db);
    IBQuery ins(tr);
    ins.setSQL(QStringLiteral(
        "INSERT INTO PEDIDOS (COD_EMITENTE, COD_CLI_DESTINATARIO, MODELO_NF, SERIE_NF, NUM_NF, DATAHORA_EMISSAO, "
        "TP_NF, STATUS, NOME_EMITENTE, NOME_DESTINATARIO, CNPJ_DESTINATARIO, UF_DESTINATARIO, VALOR_TOTALNF, "
        "SITNFE) VALUES (1, :CLI, '55', '1', :NUM, :EMISSAO, 1, 1, 'Empresa Exemplo Comércio Ltda', :DEST, "
        "'12345678000195', 'RJ', :TOTAL, 6)"));
    const QDateTime inicio(QDate(2020, 1, 1), QTime(8, 0));
    for (int n = 0; n < notas; ++n) {
        if (!tr.InTransaction())
            tr.StartTransaction();
        ins.ParamByName("CLI").AsInteger(n % 5000 + 1);
        ins.ParamByName("NUM").AsString(QString::number(n + 1));
        ins.ParamByName("EMISSAO").AsDateTime(inicio.addSecs(qint64((n * 7919LL) % (notas * 300LL))));
        ins.ParamByName("DEST").AsString(QStringLiteral("Cliente %1 Ltda").arg(n % 5000));
        ins.ParamByName("TOTAL").AsDecimal(Decimal(qint64(19900) * ((n % 7) + 1), 2));
        ins.ExecSQL();
        if ((n + 1) % 5000 == 0)
            tr.Commit();
    }
    if (tr.InTransaction())
        tr.Commit();
}

// The child: one start of the program, up to the activated main window.
int medir(const QString &pasta)
{
    QElapsedTimer relogio;
    relogio.start();
    setProgramFolder(pasta);
    int rc = 0;
    {
        Aplicacao app;
        if (app.iniciar({QStringLiteral("bench"), QStringLiteral("ns")}) != Aplicacao::Resultado::Executar)
            return 2;
        TForm2 *w = app.janela();
        while (!w->ativacaoConcluida())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const bool listaAberta = w->consultas().QryPedidos.Active();
        QTextStream(stdout) << "window shown in " << relogio.elapsed() << " ms, peak memory " << picoMemoriaKb()
                            << " kB, invoice list " << (listaAberta ? "open" : "NOT open") << "\n";
        rc = listaAberta ? 0 : 3;
    }
    shutdownFirebird();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--medir") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return medir(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int notas = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir temporaria;
    const QString pasta = args.size() > 2 ? QFileInfo(args[2]).absoluteFilePath() : temporaria.path();
    QDir().mkpath(pasta);
    const QString banco = pasta + QStringLiteral("/Banco/QmAutoIB.GDB");
    try {
        if (!QFileInfo::exists(banco)) {
            QElapsedTimer relogio;
            relogio.start();
            preencher(banco, notas);
            out << notas << " invoices written in " << relogio.elapsed() << " ms\n";
            shutdownFirebird();
        }
    } catch (const std::exception &e) {
        out << "filling failed: " << e.what() << "\n";
        return 1;
    }
    out.flush();

    // A fresh process, so that nothing of the filling is warm in it.
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    filho.setProcessEnvironment(env);
    QElapsedTimer relogio;
    relogio.start();
    filho.start(app.applicationFilePath(), {QStringLiteral("--medir"), pasta});
    if (!filho.waitForFinished(600000)) {
        out << "the start did not finish\n";
        return 1;
    }
    out << "process ran " << relogio.elapsed() << " ms (exit code " << filho.exitCode() << ")\n";
    return filho.exitCode();
}
