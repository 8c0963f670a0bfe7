// 1,000 status queries in a row through the service call, against the local
// double on loopback: the whole path of a post (address lookup, certificate
// choice and key from the PKCS#12 file, envelope, TLS with client
// certificate, answer extraction). Prints time per call and peak memory.
#include "platform/system/ProgramFolder.h"
#include "support/sefaz/SefazDouble.h"
#include "transmission/soap/ServicosNFe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "Memoria.h"
#include "ProgramaSefaz.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double cpuSegundos()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int chamadas = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    qputenv("VO_SEFAZ_PKI", VO_BENCH_SEFAZ_PKI);
    qputenv("VO_SOURCE_DIR", VO_BENCH_SOURCE_DIR);

    ProgramaSefaz programa;
    if (!programa.preparar()) {
        std::fprintf(stderr, "bench_status: %s\n", qPrintable(programa.erro()));
        return 1;
    }

    const QByteArray pedido = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                              "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    // One call first: loads OpenSSL, curl and the certificate's password memory.
    if (!fncNFeStatusServico(pedido, {.uf = 35, .ambiente = 2, .versao = QStringLiteral("4.00")})
             .startsWith(QLatin1Char('<'))) {
        std::fprintf(stderr, "bench_status: the first call failed\n");
        return 1;
    }
    const long memoriaInicial = memoriaAtualKb();
    std::vector<double> tempos;
    tempos.reserve(size_t(chamadas));
    int falhas = 0;
    const double cpuInicial = cpuSegundos();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < chamadas; ++i) {
        QElapsedTimer t;
        t.start();
        const QString r = fncNFeStatusServico(pedido, {.uf = 35, .ambiente = 2, .versao = QStringLiteral("4.00")});
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!r.contains(QLatin1String("<cStat>107</cStat>")))
            ++falhas;
    }
    const double segundos = double(total.nsecsElapsed()) / 1e9;
    const double cpu = cpuSegundos() - cpuInicial;
    std::sort(tempos.begin(), tempos.end());
    auto quantil = [&](double q) { return tempos[std::min(tempos.size() - 1, size_t(q * double(tempos.size())))]; };
    std::printf("status queries: %d in %.2f s, %d failed\n", chamadas, segundos, falhas);
    std::printf("per call (ms): min %.2f  median %.2f  p95 %.2f  max %.2f  mean %.2f\n", tempos.front(), quantil(0.5),
                quantil(0.95), tempos.back(), segundos * 1000.0 / chamadas);
    std::printf("client CPU per call (ms): %.2f (the rest is the double's side and the loopback)\n",
                cpu * 1000.0 / chamadas);
    std::printf("memory (KiB): peak RSS %ld, resident after the first call %ld, at the end %ld\n", picoMemoriaKb(),
                memoriaInicial, memoriaAtualKb());
    return falhas == 0 ? 0 : 1;
}
