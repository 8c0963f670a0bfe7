// One press of "Transmitir" on a stored invoice of 990 items, from the
// database to the stored protocol, against the local tax-authority double on
// loopback: generation, signing, batch, authorisation, receipt query and
// return (distribution file included; no print). Prints the time of each
// step and the peak memory of the process.
//
//   build/bench/bin/bench_fluxo [items]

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

#include <cstdio>
#include <exception>
#include "FixturesBanco.h"
#include "Memoria.h"
#include "ProgramaSefaz.h"
#include "Silencio.h"

namespace {

// The real steps, each timed.
class PassosMedidos final : public PassosNFe {
public:
    QList<QPair<QString, qint64>> tempos;
    template <typename F>
    QString medir(const char *nome, F &&f)
    {
        QElapsedTimer t;
        t.start();
        QString r = f();
        tempos << qMakePair(QString::fromLatin1(nome), t.elapsed());
        return r;
    }
    QString gerarNota(IBTransaction &tr, int cod, const QString &v, const QString &p, QString &n) override
    {
        return medir("GerarNota (generation)", [&] { return passosReais().gerarNota(tr, cod, v, p, n); });
    }
    QString assinar(const QString &p, const QString &n, const QString &num) override
    {
        return medir("Assinar (signing)", [&] { return passosReais().assinar(p, n, num); });
    }
    QString gerarLote(const QString &num, int l, const QString &a, const QString &b, const QString &n) override
    {
        return medir("GerarLote (batch)", [&] { return passosReais().gerarLote(num, l, a, b, n); });
    }
    QString transmitir(const QString &n, const QString &a, const QString &b, const QString &num,
                       const EnvioNFe &e) override
    {
        return medir("Transmitir (authorisation post)", [&] { return passosReais().transmitir(n, a, b, num, e); });
    }
    QString consultarRecibo(const QString &n, const QString &a, const QString &b, const QString &num,
                            const EnvioNFe &e) override
    {
        return medir("Retorno (receipt-query post)", [&] { return passosReais().consultarRecibo(n, a, b, num, e); });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int itens = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 990;
    qputenv("VO_SEFAZ_PKI", VO_BENCH_SEFAZ_PKI);
    qputenv("VO_SOURCE_DIR", VO_BENCH_SOURCE_DIR);
    ProgramaSefaz pasta;
    Silencio silencio;
    installDialogs(&silencio);
    if (!pasta.preparar("[NFe]\nAmbieteDestino=1\nProx_NF_Hom=1\n")) {
        std::fprintf(stderr, "bench_fluxo: %s\n", qPrintable(pasta.erro()));
        return 1;
    }
    try {
        IBDatabase db;
        abrirBancoSemeado(db, pasta.arquivo(QStringLiteral("bench.fdb")));
        IBTransaction tr(&db);
        tr.StartTransaction();
        IBQuery q(tr);
        q.setSQL(u"update SINTEGRA_INFO set PATH_ARQUIVOS = :P where COD_SINTEGRA_INFO = 1");
        q.ParamByName(u"P").AsString(pasta.arquivo(QStringLiteral("arquivos")));
        q.ExecSQL();
        // The fixture's first item repeated up to `itens` positions.
        IBQuery copia(tr);
        copia.setSQL(u"insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, NCM, "
                     u"CEST, CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, "
                     u"VALOR_DESCONTO, VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, "
                     u"CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, ALIQ_COFINS, "
                     u"VALOR_COFINS) select COD_PEDIDOS, :N, REF_PRODUTOS, PRODUTO || ' ' || :N, CEAN, CEANTRIB, "
                     u"NCM, CEST, CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, "
                     u"VALOR_DESCONTO, VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, "
                     u"CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, ALIQ_COFINS, "
                     u"VALOR_COFINS from PEDIDOS_ITENS where COD_PEDIDOS_ITENS = 1011");
        IBQuery existentes(tr);
        existentes.setSQL(u"select max(NUM_ITEM) from PEDIDOS_ITENS where COD_PEDIDOS = 101");
        existentes.Open();
        const int primeiro = existentes.Fields(0).AsInteger() + 1;
        existentes.Close();
        for (int n = primeiro; n <= itens; ++n) {
            copia.ParamByName(u"N").AsInteger(n);
            copia.ExecSQL();
        }
        tr.CommitRetaining();
        out << "invoice of " << itens << " items stored; peak memory " << picoMemoriaKb() / 1024 << " MiB\n";
        out.flush();

        PassosMedidos passos;
        QString numero;
        QElapsedTimer total;
        total.start();
        FluxoNFe fluxo(tr, passos);
        const int sit = fluxo.transmitir(101, numero);
        const qint64 ms = total.elapsed();
        qint64 passosMs = 0;
        for (const auto &[nome, t] : passos.tempos) {
            out << "  " << nome << ": " << t << " ms\n";
            passosMs += t;
        }
        out << "  the chain's own work (database, reply reading, request, distribution file): " << ms - passosMs
            << " ms\n";
        out << "one press: " << ms << " ms, sitNFe " << sit << ", peak memory " << picoMemoriaKb() / 1024 << " MiB\n";
        if (sit != 6) {
            out << "not authorised: " << silencio.textos.join(QStringLiteral(" | ")) << "\n";
            return 2;
        }
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 4;
    }
    installDialogs(nullptr);
    return 0;
}
