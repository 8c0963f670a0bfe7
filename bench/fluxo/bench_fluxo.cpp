// Presses of "Transmitir" on a stored invoice, from the database to the
// stored protocol, against the local tax-authority double on loopback:
// generation and signing, batch, authorisation, receipt query and return
// (distribution file included; no print, no mail).
//
// The first press of the process is measured apart from the later ones (the
// same invoice sent again from the start: steady state); the invoice has its
// number already, so that every press does the same work. Our time is
// the CPU time of this process (the double runs in its own; the wait for the
// authority's tMed costs none); the wall time is printed beside it. One line
// per size, then the steps of the first press and of the median later one:
//   items=990 first_cpu_ms=… warm_cpu_ms=… ratio=… first_wall_ms=… warm_wall_ms=…
// Each size runs in a process of its own, so that every first press is the
// first of its process.
//
//   build/bench/bin/bench_fluxo                     sizes 1 and 990, 7 later presses each
//   build/bench/bin/bench_fluxo ITEMS [PRESSES]

#include "fluxo/FluxoNFe.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "support/sefaz/SefazDouble.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "FixturesBanco.h"
#include "Medida.h"
#include "Memoria.h"
#include "PorTamanho.h"
#include "ProgramaSefaz.h"
#include "Silencio.h"
#include <cstdio>
#include <ctime>
#include <exception>

namespace {

// The real steps, each timed (wall).
class PassosMedidos final : public PassosNFe {
public:
    QList<QPair<QString, double>> tempos;
    template <typename F> auto medir(const char *nome, F &&f)
    {
        QElapsedTimer t;
        t.start();
        auto r = f();
        tempos << qMakePair(QString::fromLatin1(nome), ms(t));
        return r;
    }
    QString gerarNota(IBTransaction &tr, int cod, const QString &v, const QString &p, QString &n) override
    {
        return passosReais().gerarNota(tr, cod, v, p, n);
    }
    NotaGerada gerarEAssinar(IBTransaction &tr, int cod, const QString &v, const QString &p, QString &n) override
    {
        return medir("generation + signing", [&] { return passosReais().gerarEAssinar(tr, cod, v, p, n); });
    }
    QString assinar(const QString &p, const QString &n, const QString &num) override
    {
        return medir("signing (file)", [&] { return passosReais().assinar(p, n, num); });
    }
    QString gerarLote(const QString &num, int l, const QString &a, const QString &b, const QString &n,
                      const EnvioNFe &e) override
    {
        return medir("batch", [&] { return passosReais().gerarLote(num, l, a, b, n, e); });
    }
    QString transmitir(const QString &n, const QString &a, const QString &b, const QString &num,
                       const EnvioNFe &e) override
    {
        return medir("authorisation post", [&] { return passosReais().transmitir(n, a, b, num, e); });
    }
    QString consultarRecibo(const QString &n, const QString &a, const QString &b, const QString &num,
                            const EnvioNFe &e) override
    {
        return medir("receipt-query post", [&] { return passosReais().consultarRecibo(n, a, b, num, e); });
    }
};

struct Pressao {
    double cpu = 0, parede = 0;
    QList<QPair<QString, double>> passos;
};

int medirTamanho(int itens, int pressoes)
{
    QTextStream out(stdout);
    qputenv("VO_SEFAZ_PKI", VO_BENCH_SEFAZ_PKI);
    qputenv("VO_SOURCE_DIR", VO_BENCH_SOURCE_DIR);
    ProgramaSefaz pasta;
    Silencio silencio;
    installDialogs(&silencio);
    if (!pasta.preparar("[NFe]\nAmbieteDestino=1\nProx_NF_Hom=1\n")) {
        std::fprintf(stderr, "bench_fluxo: %s\n", qPrintable(pasta.erro()));
        return 1;
    }
    IBDatabase db;
    abrirBancoSemeado(db, pasta.arquivo(QStringLiteral("bench.fdb")));
    IBTransaction tr(&db);
    tr.StartTransaction();
    IBQuery q(tr);
    q.setSQL(u"update SINTEGRA_INFO set PATH_ARQUIVOS = :P where COD_SINTEGRA_INFO = 1");
    q.ParamByName(u"P").AsString(pasta.arquivo(QStringLiteral("arquivos")));
    q.ExecSQL();
    ajustarItens(tr, itens);
    // Numbered already, so that every press does the same work.
    executar(tr, QStringLiteral("update PEDIDOS set NUM_NF = '4321' where COD_PEDIDOS = 101"));
    tr.CommitRetaining();

    SeguimentosFluxo semImpressao;
    semImpressao.imprimir = [](const NotaDoFluxo &) {};
    semImpressao.enviarEmail = [](const NotaDoFluxo &) {};
    semImpressao.relatorioErroRetorno = [](const NotaDoFluxo &) {};
    semImpressao.relatorioErroConsulta = [](const NotaDoFluxo &) {};

    QString numero;
    auto pressionar = [&](Pressao &p) {
        executar(tr, QStringLiteral("update PEDIDOS set sitNFe = 0, STATUS = 0 where COD_PEDIDOS = 101"));
        tr.CommitRetaining();
        PassosMedidos passos;
        QElapsedTimer relogio;
        relogio.start();
        const double antes = cpuMs();
        const int sit = FluxoNFe(tr, passos, semImpressao).transmitir(101, numero);
        p.cpu = cpuMs() - antes;
        p.parede = ms(relogio);
        p.passos = passos.tempos;
        if (sit != 6)
            throw std::runtime_error("not authorised (sitNFe " + std::to_string(sit) +
                                     "): " + silencio.textos.join(QStringLiteral(" | ")).toStdString());
    };

    Pressao primeira;
    pressionar(primeira);
    std::vector<Pressao> depois(size_t(std::max(1, pressoes)));
    for (Pressao &p : depois)
        pressionar(p);
    std::vector<double> cpus, paredes;
    for (const Pressao &p : depois) {
        cpus.push_back(p.cpu);
        paredes.push_back(p.parede);
    }
    const double cpu = mediana(cpus);
    const Pressao *tipica = &depois.front();
    for (const Pressao &p : depois)
        if (std::abs(p.cpu - cpu) < std::abs(tipica->cpu - cpu))
            tipica = &p;

    out << QStringLiteral("items=%1 first_cpu_ms=%2 warm_cpu_ms=%3 ratio=%4 first_wall_ms=%5 warm_wall_ms=%6\n")
               .arg(itens)
               .arg(primeira.cpu, 0, 'f', 1)
               .arg(cpu, 0, 'f', 1)
               .arg(cpu > 0 ? primeira.cpu / cpu : 0, 0, 'f', 2)
               .arg(primeira.parede, 0, 'f', 1)
               .arg(mediana(paredes), 0, 'f', 1);
    for (int i = 0; i < primeira.passos.size(); ++i)
        out << QStringLiteral("  %1 first %2 ms, later %3 ms\n")
                   .arg(primeira.passos[i].first, -22)
                   .arg(primeira.passos[i].second, 7, 'f', 1)
                   .arg(i < tipica->passos.size() ? tipica->passos[i].second : 0, 7, 'f', 1);
    out << "  peak memory " << picoMemoriaKb() / 1024 << " MiB\n";
    out.flush();
    installDialogs(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The largest sizes pass the authorities' 500 KB: the program refuses
    // them before numbering; measured here all the same.
    qputenv("VO_LIMITE_MENSAGEM_AUTORIZACAO", "100000000");
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        try {
            return medirTamanho(std::max(1, args[0].toInt()), args.size() > 1 ? args[1].toInt() : 7);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_fluxo: %s\n", e.what());
            return 4;
        }
    }
    return executarPorTamanho({1, 990});
}
