// What the waiting box costs a web-service call: status queries against the
// local double on loopback, one at a time, alternately straight on the
// calling thread (no waiting service) and under QtEspera over a shown window
// (worker thread, modal box, nested event loop) and on a thread of its own
// without the box (the tests' EsperaGravada); plus the box around a work that
// does nothing. Prints the median of each and the differences.
//   build/bench/bin/bench_caixaespera [calls of each kind]
// Needs Debian's /usr/bin/python3 with python3-lxml and python3-xmlsec.
#include "platform/espera/Espera.h"
#include "platform/system/ProgramFolder.h"
#include "support/EsperaGravada.h"
#include "support/sefaz/SefazDouble.h"
#include "transmission/soap/ServicosNFe.h"
#include "ui/dialogs/QtEspera.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "Medida.h"
#include "ProgramaSefaz.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int chamadas = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    qputenv("VO_SEFAZ_PKI", VO_BENCH_SEFAZ_PKI);
    qputenv("VO_SOURCE_DIR", VO_BENCH_SOURCE_DIR);

    ProgramaSefaz programa;
    if (!programa.preparar()) {
        std::fprintf(stderr, "bench_caixaespera: %s\n", qPrintable(programa.erro()));
        return 1;
    }

    QWidget janela;
    janela.resize(800, 600);
    janela.show();
    QtEspera qtEspera;
    EsperaGravada soThread;

    const QByteArray pedido = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                              "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    auto consultar = [&] {
        return fncNFeStatusServico(pedido, {.uf = 35, .ambiente = 2, .versao = QStringLiteral("4.00")})
            .contains(QLatin1String("<cStat>107</cStat>"));
    };
    // One call of each kind first: OpenSSL, curl, the certificate, the box's widgets.
    installEspera(&qtEspera);
    const bool primeira = consultar();
    installEspera(nullptr);
    if (!primeira || !consultar()) {
        std::fprintf(stderr, "bench_caixaespera: the first calls failed\n");
        return 1;
    }

    Medida direta{QStringLiteral("status query, no box")};
    Medida comCaixa{QStringLiteral("status query under the box")};
    Medida emThread{QStringLiteral("status query, thread, no box")};
    Espera *const modos[] = {nullptr, &qtEspera, &soThread};
    Medida *const medidas[] = {&direta, &comCaixa, &emThread};
    int falhas = 0;
    for (int i = 0; i < 3 * chamadas; ++i) {
        installEspera(modos[i % 3]);
        QElapsedTimer t;
        t.start();
        if (!consultar())
            ++falhas;
        medidas[i % 3]->add(ms(t));
    }
    installEspera(nullptr);

    Medida vazia{QStringLiteral("box around an empty work")};
    for (int i = 0; i < chamadas; ++i) {
        QElapsedTimer t;
        t.start();
        qtEspera.aguardar(QStringLiteral("Consultando status do serviço…"), [] {});
        vazia.add(ms(t));
    }

    const int largura = 30;
    for (const Medida *m : {&direta, &comCaixa, &emThread, &vazia})
        std::printf("%s\n", qPrintable(m->texto(largura)));
    std::printf("box over no box: %.2f ms per call; of it, the thread alone: %.2f ms (%d failed calls)\n",
                mediana(comCaixa.ms) - mediana(direta.ms), mediana(emThread.ms) - mediana(direta.ms), falhas);
    return falhas == 0 ? 0 : 1;
}
