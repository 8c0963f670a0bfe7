// Start of the program on a database holding many invoices against the same
// start on an empty database: a child process starts the program the way
// VO_DUv does (data module, settings, single-instance guard, main window,
// connection) and stops when the main window has been shown, its queries are
// open and its thread is free for the user's first key. Each start runs in a
// fresh process; the two databases alternate, RUNS starts each. Reports each
// database's median time to the window (wall clock, and the CPU time of the
// window's thread, which a busy machine moves much less), their ratios, and
// the peak memory.
//
//   build/bench/bin/bench_arranque [invoices [runs [folder]]]
//
// Defaults: 100,000 invoices, 7 runs. The folder keeps both program folders
// (settings file and database) between runs, so a second run of the
// benchmark measures the starts alone; without one a temporary folder is
// filled first.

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
#include <QTimer>

#include <algorithm>
#include <ctime>

#include "Medida.h"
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

// The child: one start of the program, up to the activated main window with
// nothing left queued on its thread.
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
        bool livre = false;
        QTimer::singleShot(0, [&livre] { livre = true; });
        while (!livre)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double janela = ms(relogio);
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const double cpuJanela = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
        const bool listaAberta = w->consultas().QryPedidos.Active();
        QTextStream(stdout) << "window_ms=" << janela << " thread_cpu_ms=" << cpuJanela
                            << " peak_kb=" << picoMemoriaKb() << " list=" << (listaAberta ? "open" : "closed") << "\n";
        rc = listaAberta ? 0 : 3;
    }
    shutdownFirebird();
    return rc;
}

// One start's figures.
struct Partida {
    double janela = -1;   // wall time to the window, ms
    double cpuJanela = 0; // CPU time of the window's thread up to then, ms
};

// One start in a fresh process, so that nothing of the filling or of an
// earlier start is warm in it (janela -1 when it failed).
Partida iniciarFilho(const QString &pasta, long &picoKb)
{
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--medir"), pasta});
    Partida p;
    if (!filho.waitForFinished(600000) || filho.exitStatus() != QProcess::NormalExit || filho.exitCode() != 0)
        return p;
    const QString linha = QString::fromUtf8(filho.readAllStandardOutput()).trimmed();
    for (const QString &campo : linha.split(QLatin1Char(' '))) {
        if (campo.startsWith(QLatin1String("window_ms=")))
            p.janela = campo.mid(10).toDouble();
        else if (campo.startsWith(QLatin1String("thread_cpu_ms=")))
            p.cpuJanela = campo.mid(14).toDouble();
        else if (campo.startsWith(QLatin1String("peak_kb=")))
            picoKb = std::max(picoKb, campo.mid(8).toLong());
    }
    return p;
}

// The program folder `pasta` with its database holding `notas` invoices, made
// when missing.
bool prepararPasta(const QString &pasta, int notas, QTextStream &out)
{
    QDir().mkpath(pasta);
    const QString banco = pasta + QStringLiteral("/Banco/QmAutoIB.GDB");
    if (QFileInfo::exists(banco))
        return true;
    try {
        QElapsedTimer relogio;
        relogio.start();
        preencher(banco, notas);
        out << notas << " invoices written in " << relogio.elapsed() << " ms\n";
        out.flush();
        return true;
    } catch (const std::exception &e) {
        out << "filling failed: " << e.what() << "\n";
        return false;
    }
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
    const int execucoes = std::max(1, args.size() > 2 ? args[2].toInt() : 7);
    QTemporaryDir temporaria;
    const QString base = args.size() > 3 ? QFileInfo(args[3]).absoluteFilePath() : temporaria.path();
    const QString vazia = base + QStringLiteral("/vazio");
    const QString cheia = base + QStringLiteral("/notas-%1").arg(notas);
    if (!prepararPasta(vazia, 0, out) || !prepararPasta(cheia, notas, out))
        return 1;
    shutdownFirebird();

    std::vector<double> temposVazia, temposCheia, cpuVazia, cpuCheia;
    long picoVazia = 0, picoCheia = 0;
    for (int i = 0; i < execucoes; ++i) {
        const Partida v = iniciarFilho(vazia, picoVazia);
        const Partida c = iniciarFilho(cheia, picoCheia);
        if (v.janela < 0 || c.janela < 0) {
            out << "a start failed\n";
            return 1;
        }
        temposVazia.push_back(v.janela);
        temposCheia.push_back(c.janela);
        cpuVazia.push_back(v.cpuJanela);
        cpuCheia.push_back(c.cpuJanela);
    }
    const auto lista = [](const std::vector<double> &v) {
        QStringList t;
        for (double x : v)
            t << QString::number(x, 'f', 0);
        return t.join(QLatin1Char(' '));
    };
    const double mv = mediana(temposVazia), mc = mediana(temposCheia);
    const double cv = mediana(cpuVazia), cc = mediana(cpuCheia);
    out << QStringLiteral("empty database:  window in %1 ms (median of %2: %3), window thread CPU %4 ms (%5), "
                          "peak memory %6 kB\n")
               .arg(mv, 0, 'f', 0)
               .arg(execucoes)
               .arg(lista(temposVazia))
               .arg(cv, 0, 'f', 0)
               .arg(lista(cpuVazia))
               .arg(picoVazia);
    out << QStringLiteral("%1 invoices: window in %2 ms (median of %3: %4), window thread CPU %5 ms (%6), "
                          "peak memory %7 kB\n")
               .arg(notas)
               .arg(mc, 0, 'f', 0)
               .arg(execucoes)
               .arg(lista(temposCheia))
               .arg(cc, 0, 'f', 0)
               .arg(lista(cpuCheia))
               .arg(picoCheia);
    out << QStringLiteral("ratio=%1 cpu_ratio=%2 (target: at most 1.2)\n")
               .arg(mv > 0 ? mc / mv : 0, 0, 'f', 2)
               .arg(cv > 0 ? cc / cv : 0, 0, 'f', 2);
    return 0;
}
