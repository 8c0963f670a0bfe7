// One authorisation round trip as "Transmitir" runs it once the batch is
// written, against the local tax-authority double on loopback: send the
// batch, wait the authority's tMed, query the receipt, store the protocol and
// write the distribution file (no print, no mail). Measures the CPU time of
// this process (the double runs in its own; the wait costs none) and the wall
// time, for a 1-item and a 990-item invoice.
//
//   build/bench/bin/bench_autorizacao [runs]
//
// Targets: under 100 ms of our CPU for 1 item, under 400 ms for 990 items.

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
#include <QTemporaryDir>
#include <QTextStream>

#include "FixturesBanco.h"
#include "Medida.h"
#include "Memoria.h"
#include "ProgramaSefaz.h"
#include "Silencio.h"
#include <cstdio>
#include <ctime>
#include <exception>

namespace {

// The real steps up to the batch; the send is left for the measured press.
class AteOLote final : public PassosNFe {
public:
    QString gerarNota(IBTransaction &tr, int cod, const QString &v, const QString &p, QString &n) override
    {
        return passosReais().gerarNota(tr, cod, v, p, n);
    }
    QString assinar(const QString &p, const QString &n, const QString &num) override
    {
        return passosReais().assinar(p, n, num);
    }
    QString gerarLote(const QString &num, int l, const QString &a, const QString &b, const QString &n,
                      const EnvioNFe &e) override
    {
        return passosReais().gerarLote(num, l, a, b, n, e);
    }
    QString transmitir(const QString &, const QString &, const QString &, const QString &, const EnvioNFe &) override
    {
        return {};
    }
    QString consultarRecibo(const QString &, const QString &, const QString &, const QString &,
                            const EnvioNFe &) override
    {
        return {};
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    qputenv("VO_SEFAZ_PKI", VO_BENCH_SEFAZ_PKI);
    qputenv("VO_SOURCE_DIR", VO_BENCH_SOURCE_DIR);
    ProgramaSefaz pasta;
    Silencio silencio;
    installDialogs(&silencio);
    if (!pasta.preparar("[NFe]\nAmbieteDestino=1\nProx_NF_Hom=1\n")) {
        std::fprintf(stderr, "bench_autorizacao: %s\n", qPrintable(pasta.erro()));
        return 1;
    }
    out << "round trip: send, wait tMed (at most " << esperaMaximaReciboSegundos()
        << " s), receipt query, protocol stored, distribution file; " << rodadas << " runs per size\n";
    int falhas = 0;
    try {
        IBDatabase db;
        abrirBancoSemeado(db, pasta.arquivo(QStringLiteral("bench.fdb")));
        IBTransaction tr(&db);
        tr.StartTransaction();
        IBQuery q(tr);
        q.setSQL(u"update SINTEGRA_INFO set PATH_ARQUIVOS = :P where COD_SINTEGRA_INFO = 1");
        q.ParamByName(u"P").AsString(pasta.arquivo(QStringLiteral("arquivos")));
        q.ExecSQL();
        tr.CommitRetaining();

        SeguimentosFluxo semImpressao;
        semImpressao.imprimir = [](const NotaDoFluxo &) {};
        semImpressao.enviarEmail = [](const NotaDoFluxo &) {};
        semImpressao.relatorioErroRetorno = [](const NotaDoFluxo &) {};
        semImpressao.relatorioErroConsulta = [](const NotaDoFluxo &) {};

        for (const auto &[itens, alvo] : {std::pair{1, 100.0}, std::pair{990, 400.0}}) {
            ajustarItens(tr, itens);
            Medida cpu{QStringLiteral("%1 item(s), our CPU").arg(itens)};
            Medida parede{QStringLiteral("%1 item(s), wall").arg(itens)};
            for (int r = 0; r < rodadas; ++r) {
                // A fresh invoice at its written batch.
                executar(tr, QStringLiteral("update PEDIDOS set sitNFe = 0, STATUS = 0 where COD_PEDIDOS = 101"));
                tr.CommitRetaining();
                AteOLote preparo;
                QString numero;
                if (FluxoNFe(tr, preparo).transmitir(101, numero) != 3)
                    throw std::runtime_error("the batch was not written: " +
                                             silencio.textos.join(QStringLiteral(" | ")).toStdString());
                silencio.textos.clear();

                QElapsedTimer relogio;
                relogio.start();
                const double antes = cpuMs();
                const int sit = FluxoNFe(tr, passosReais(), semImpressao).transmitir(101, numero);
                cpu.add(cpuMs() - antes);
                parede.add(ms(relogio));
                if (sit != 6) {
                    out << "not authorised (sitNFe " << sit << "): " << silencio.textos.join(QStringLiteral(" | "))
                        << "\n";
                    ++falhas;
                }
            }
            const double mediana_ = mediana(cpu.ms);
            out << cpu.texto(28) << "  (target under " << alvo << " ms: " << (mediana_ < alvo ? "met" : "MISSED")
                << ")\n";
            out << parede.texto(28) << "\n";
            out.flush();
        }
        out << "peak memory " << picoMemoriaKb() / 1024 << " MiB\n";
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 4;
    }
    installDialogs(nullptr);
    return falhas ? 2 : 0;
}
