// The DANFE PDF of an NF-e of 1, 41 and 990 items, from the document on disk
// to the complete PDF file (open, parameters, layout, rendering, writing).
// Prints the median of the runs, in wall time and in this process's CPU time
// (which other work on a busy machine moves far less), and the peak memory.
// Run on demand:
//   build/bench/bin/bench_danfe [iterations] [items ...]
// With items given only those sizes run: `bench_danfe 1 41` under
// /usr/bin/time is one whole process making one DANFE of 41 items.
#include "nfe/NFe.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/system/ProgramFolder.h"
#include "printing/danfe/GerarPdfDanfe.h"
#include "printing/danfe/ParametrosDanfe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Medida.h"
#include "Memoria.h"

namespace {

QString criarNota(const QString &arquivo, int itens)
{
    auto nfe = CriarDocumentoNFe();
    auto inf = nfe->Get_infNFe();
    inf->Set_versao(QStringLiteral("4.00"));
    inf->Set_Id(QStringLiteral("NFe35260412345678000195550010000000011000000015"));
    auto ide = inf->Get_ide();
    ide->Set_natOp(QStringLiteral("VENDA DE MERCADORIA"));
    ide->Set_serie(QStringLiteral("1"));
    ide->Set_nNF(QStringLiteral("1"));
    ide->Set_dhEmi(QStringLiteral("2026-04-10T10:00:00-03:00"));
    ide->Set_tpNF(QStringLiteral("1"));
    auto emitente = inf->Get_emit();
    emitente->Set_CNPJ(QStringLiteral("12345678000195"));
    emitente->Set_xNome(QStringLiteral("EMPRESA DE TESTE LTDA"));
    auto ender = emitente->Get_enderEmit();
    ender->Set_xLgr(QStringLiteral("RUA DA CONCEIÇÃO"));
    ender->Set_nro(QStringLiteral("100"));
    ender->Set_xMun(QStringLiteral("SÃO PAULO"));
    ender->Set_UF(QStringLiteral("SP"));
    auto dest = inf->Get_dest();
    dest->Set_CNPJ(QStringLiteral("11222333000181"));
    dest->Set_xNome(QStringLiteral("CLIENTE DE TESTE"));
    auto dets = inf->Get_det();
    for (int i = 1; i <= itens; ++i) {
        auto det = dets->Add();
        det->Set_nItem(QString::number(i));
        auto prod = det->Get_prod();
        prod->Set_cProd(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
        prod->Set_xProd(QStringLiteral("PRODUTO DE TESTE NÚMERO %1 COM DESCRIÇÃO MAIS LONGA").arg(i));
        prod->Set_NCM(QStringLiteral("84713012"));
        prod->Set_CFOP(QStringLiteral("5102"));
        prod->Set_uCom(QStringLiteral("UN"));
        prod->Set_qCom(QStringLiteral("3.0000"));
        prod->Set_vUnCom(QStringLiteral("1234.5600"));
        prod->Set_vProd(QStringLiteral("3703.68"));
        auto icms = det->Get_imposto()->Get_ICMS()->Get_ICMS00();
        icms->Set_orig(QStringLiteral("0"));
        icms->Set_CST(QStringLiteral("00"));
        icms->Set_vBC(QStringLiteral("3703.68"));
        icms->Set_pICMS(QStringLiteral("18.00"));
        icms->Set_vICMS(QStringLiteral("666.66"));
        auto ipi = det->Get_imposto()->Get_IPI()->Get_IPITrib();
        ipi->Set_CST(QStringLiteral("50"));
        ipi->Set_pIPI(QStringLiteral("5.00"));
        ipi->Set_vIPI(QStringLiteral("185.18"));
    }
    auto tot = inf->Get_total()->Get_ICMSTot();
    tot->Set_vBC(QStringLiteral("1000.00"));
    tot->Set_vICMS(QStringLiteral("180.00"));
    tot->Set_vProd(QStringLiteral("1000.00"));
    tot->Set_vNF(QStringLiteral("1000.00"));
    inf->Get_transp()->Set_modFrete(QStringLiteral("9"));
    nfe->OwnerDocument()->SaveToFile(arquivo);
    return arquivo;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QList<int> tamanhos;
    for (int i = 2; i < argc; ++i)
        tamanhos.append(std::max(1, atoi(argv[i])));
    if (tamanhos.isEmpty())
        tamanhos = {1, 41, 990};
    QTemporaryDir pasta;
    setProgramFolder(pasta.path());
    QFile::copy(QStringLiteral(VO_BENCH_LAYOUTS "/DANFE_Retrato.rav"),
                pasta.filePath(QStringLiteral("DANFE_Retrato.rav")));

    for (int itens : std::as_const(tamanhos)) {
        const QString nfe = criarNota(pasta.filePath(QStringLiteral("NFe_%1.xml").arg(itens)), itens);
        const QString pdf = pasta.filePath(QStringLiteral("DANFE_%1.pdf").arg(itens));
        std::vector<double> tempos, cpu;
        for (int i = 0; i < vezes; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMs();
            const QString r =
                GerarArquivoPdfDanfe(nfe, QString(), QStringLiteral("135260000012345 - 10/04/2026 10:05:00"), pdf);
            cpu.push_back(cpuMs() - cpu0);
            tempos.push_back(t.nsecsElapsed() / 1e6);
            if (!r.isEmpty()) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(r));
                return 1;
            }
        }
        std::sort(tempos.begin(), tempos.end());
        // Phases of one more run (not for a single run, which stands for a whole process):
        // document and parameters, layout, drawing and writing.
        if (vezes > 1) {
            QElapsedTimer t;
            t.start();
            ParametrosDanfe p = MontarParametrosDanfe(AbrirDocumentoNFe(nfe), QString(), QString());
            const double tParametros = t.nsecsElapsed() / 1e6;
            t.restart();
            auto layout = ReportLayout::load(pasta.filePath(QStringLiteral("DANFE_Retrato.rav")), nullptr);
            const double tLayout = t.nsecsElapsed() / 1e6;
            t.restart();
            PaginarDanfe(*layout, p);
            const double tPaginas = t.nsecsElapsed() / 1e6;
            t.restart();
            ReportDocument doc(*layout, p.parametros, p.paginas);
            QString erro;
            if (!writeReportPdf(doc, pdf, &erro))
                return 1;
            const double tPdf = t.nsecsElapsed() / 1e6;
            std::printf(
                "  phases: document and parameters %.1f ms, layout %.1f ms, pages %.1f ms, drawing and PDF %.1f ms\n",
                tParametros, tLayout, tPaginas, tPdf);
        }
        // VO_BENCH_PDF=folder keeps each size's PDF there, to look at.
        if (const QString guardar = qEnvironmentVariable("VO_BENCH_PDF"); !guardar.isEmpty()) {
            const QString destino = QDir(guardar).filePath(QFileInfo(pdf).fileName());
            QFile::remove(destino);
            QFile::copy(pdf, destino);
        }
        std::printf("DANFE %4d items: median %7.1f ms  (min %7.1f, max %7.1f, %d runs)  cpu median %7.1f ms  PDF %lld "
                    "KiB  peak memory %ld KiB\n",
                    itens, tempos[tempos.size() / 2], tempos.front(), tempos.back(), vezes, mediana(cpu),
                    QFile(pdf).size() / 1024, picoMemoriaKb());
    }
    return 0;
}
