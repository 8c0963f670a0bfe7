// NF-e generation and signing against libxmlsec's signing of the same
// document, side by side in one process, interleaved:
//  - ours: the workflow's generation step as the program runs it
//    (passosReais().gerarEAssinar): the invoice read from a real embedded
//    database, its document built, numbered, signed in memory and written once
//    to "1. Assinar";
//  - libxmlsec: the unsigned document that came out of our generation,
//    parsed, signed (same template, same key, loaded once and lent to every
//    call) and serialised; nothing else.
// Times are the CPU time of the process over a call (the machine's other
// work does not count; the files go to memory, so nothing waits on a disk).
// One line per size, medians of the steady-state calls:
//   items=990 ours_ms=… libxmlsec_ms=… ratio=… first_call_ms=… first_ratio=… after_pause_ms=… first_to_paused=…
//   ours_peak_mb=… libxmlsec_peak_mb=…
// Every call is a press on a new invoice: before each one (outside its time)
// the invoice loses its number and key again, so that every call numbers it
// (the issuer's next number, from the database: production numbering), writes
// its key and commits.
// after_pause_ms is the median of later calls made each after a pause of
// 300 ms (as presses are apart), when the caches have gone cold again;
// first_to_paused is the first call over it.
// first_call_ms is the first generation + signing of the process, as the
// first press after the program starts meets it; first_ratio is it over
// ours_ms. Nothing is trimmed or reset between
// calls: the heap stays as the previous call left it, as in the program. The
// peaks are the growth of the resident size over a call (VmHWM reset before
// it). The database and the files live in /dev/shm when there is one (see
// pastaTemporaria). Each size runs in a process of its own, so that every
// first call is the first of its process. The signed output of both is
// compared byte for byte.
//
//   build/bench/bin/bench_geracao_assinatura             every size: 1, 41, 990
//   build/bench/bin/bench_geracao_assinatura ITEMS [CALLS]
// An NF-e holds at most 990 items: a larger ITEMS is refused by the schema
// before numbering, and the run fails.

#include "core/settings/Configuracoes.h"
#include "fluxo/FluxoNFe.h"
#include "platform/crypto/CertStore.h"
#include "platform/crypto/CryptoRuntime.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "FixturesBanco.h"
#include "Medida.h"
#include "Memoria.h"
#include "PorTamanho.h"

namespace {

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Items with every group (simple national 900, IPI, PIS, COFINS), with keys
// above the fixtures' explicit ones.
void inserirItens(IBTransaction &tr, int pedido, int itens)
{
    IBQuery q(tr);
    q.setSQL(
        u"insert into PEDIDOS_ITENS (COD_PEDIDOS_ITENS, COD_PEDIDOS, NUM_ITEM, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, "
        u"NCM, CEST, "
        u"CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, VALOR_DESCONTO, "
        u"VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, BASE_ICMS, ALIQUOTA_ICMS, "
        u"VALOR_ICMS, ICMSSN_PREDBC, ICMSSN_MODBCST, ICMSSN_PMVAST, ICMSSN_PREDBCST, ICMSSN_VBCST, "
        u"ICMSSN_PICMSST, ICMSSN_VICMSST, ICMSSN_PCREDSN, ICMSSN_VCREDICMSSN, CST_IPI, COD_ENQ_IPI, BASE_IPI, "
        u"ALIQUOTA_IPI, VALOR_IPI, CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, "
        u"ALIQ_COFINS, VALOR_COFINS) values (:K, :P, :N, :REF, 'Produto de teste com descrição acentuada nº ' || :N, "
        u"'7891234567895', '7891234567895', '19059090', '1706200', 5102, 'UN', 'UN', 3.5, 3.5, 12.3456, "
        u"12.3456, 43.21, 0.5, 0.25, 1, 5.43, '900', 0, '3', 43.21, 18, 7.78, 10, 4, 40, 5, 60.49, 18, 3.11, "
        u"1.25, 0.54, '50', '999', 43.21, 5, 2.16, '01', 43.21, 0.65, 0.28, '01', 43.21, 3, 1.3)");
    for (int n = 1; n <= itens; ++n) {
        q.ParamByName(u"K").AsInteger(100000 + n);
        q.ParamByName(u"P").AsInteger(pedido);
        q.ParamByName(u"N").AsInteger(n);
        q.ParamByName(u"REF").AsString(QStringLiteral("PROD-%1").arg(n, 5, 10, QLatin1Char('0')));
        q.ExecSQL();
    }
}

// Restarts the peak: what the next call takes shows as VmHWM above the
// resident size now. The heap is left as it is.
long iniciarMedida()
{
    QFile limpar(QStringLiteral("/proc/self/clear_refs"));
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5");
    return campoStatusKb("VmRSS:");
}

double picoMb(long base)
{
    const long pico = campoStatusKb("VmHWM:");
    return pico < 0 || base < 0 ? -1 : double(std::max(0L, pico - base)) / 1024.0;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The signed document without its Signature (the last child of the root):
// the document our generation signed, as it stood before.
QByteArray semAssinaturaDe(const QByteArray &assinado)
{
    const qsizetype inicio = assinado.lastIndexOf("<Signature xmlns=");
    const qsizetype fim = assinado.lastIndexOf("</Signature>");
    if (inicio < 0 || fim < inicio)
        return {};
    return assinado.left(inicio) + assinado.mid(fim + qsizetype(sizeof("</Signature>") - 1));
}

const xmlChar *xc(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

void removerBrancos(xmlNode *no)
{
    for (xmlNode *c = no->children; c;) {
        xmlNode *proximo = c->next;
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            removerBrancos(c);
        }
        c = proximo;
    }
}

void aparar(xmlNode *no)
{
    if (!no)
        return;
    xmlChar *conteudo = xmlNodeGetContent(no);
    const QByteArray aparado = QByteArray(reinterpret_cast<const char *>(conteudo)).trimmed();
    xmlFree(conteudo);
    xmlNodeSetContent(no, xc(aparado.constData()));
}

// libxmlsec alone: parse, the enveloped signature of infNFe (the template our
// signer makes: C14N, RSA-SHA1, SHA-1, X509Certificate, no blank text),
// serialise. The key was loaded once.
QByteArray assinarComLibxmlsec(const QByteArray &xml, xmlSecKey *chave)
{
    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return {};
    xmlNode *raiz = xmlDocGetRootElement(doc);
    xmlNode *inf = xmlSecFindChild(raiz, xc("infNFe"), xc("http://www.portalfiscal.inf.br/nfe"));
    xmlAttr *id = inf ? xmlHasProp(inf, xc("Id")) : nullptr;
    QByteArray resultado;
    if (id) {
        xmlChar *valor = xmlNodeListGetString(doc, id->children, 1);
        xmlAddID(nullptr, doc, valor, id);
        const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char *>(valor));
        xmlFree(valor);
        xmlNode *assinatura =
            xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlNode *ref =
            xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, xc(uri.constData()), nullptr);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
        xmlSecTmplX509DataAddCertificate(
            xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr)));
        removerBrancos(assinatura);
        xmlAddChild(raiz, assinatura);
        xmlSecDSigCtx *ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = chave; // lent: taken back before the context goes
        if (xmlSecDSigCtxSign(ctx, assinatura) >= 0) {
            aparar(xmlSecFindChild(assinatura, xmlSecNodeSignatureValue, xmlSecDSigNs));
            xmlNode *info = xmlSecFindChild(assinatura, xmlSecNodeKeyInfo, xmlSecDSigNs);
            xmlNode *dados = info ? xmlSecFindChild(info, xmlSecNodeX509Data, xmlSecDSigNs) : nullptr;
            for (xmlNode *c = dados ? dados->children : nullptr; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE)
                    aparar(c);
            xmlChar *saida = nullptr;
            int tamanho = 0;
            xmlDocDumpMemoryEnc(doc, &saida, &tamanho, "UTF-8");
            resultado = QByteArray(reinterpret_cast<const char *>(saida), tamanho);
            xmlFree(saida);
        }
        ctx->signKey = nullptr;
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlFreeDoc(doc);
    return resultado;
}

// The benchmark's folder (database, settings, documents): in memory when the
// system has /dev/shm, so that the disk's syncs (the database's forced writes,
// the atomic saves) do not stand for the work measured.
QString pastaTemporaria()
{
    const QString memoria = QStringLiteral("/dev/shm");
    if (QFileInfo(memoria).isDir() && QFileInfo(memoria).isWritable())
        return memoria + QStringLiteral("/bench_geracao_assinatura-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/bench_geracao_assinatura-XXXXXX");
}

// Later calls timed after a pause, and the pause: a user's presses are
// seconds apart, time enough for the machine's other work to take the caches.
constexpr int ChamadasAposPausa = 7;
constexpr unsigned long PausaEntrePressoesMs = 300;

int medirTamanho(int itens, int chamadas)
{
    QTemporaryDir pasta(pastaTemporaria());
    setProgramFolder(pasta.path());
    if (!writeFileAtomically(pasta.filePath(QStringLiteral("QmNFeConfig.ini")), "[NFe]\nAmbieteDestino=0\n"))
        return 1;
    // The store of the benchmark certificates, with empresa-a.pfx (no password) as the default.
    const QString pastaCertificados = QStringLiteral(VO_BENCH_CERTS_DIR "/p12");
    qputenv("VO_CERT_DIR", QFile::encodeName(pastaCertificados));
    int posicao = -1;
    {
        CertStore loja(pastaCertificados);
        for (int i = 0; i < loja.count(); ++i)
            if (loja.filePath(i).endsWith(QLatin1String("/empresa-a.pfx")))
                posicao = i;
    }
    if (posicao < 0 || !writeFileAtomically(pasta.filePath(QStringLiteral("DefCertificado.res")),
                                            QByteArray::number(posicao) + "\r\n")) {
        std::fprintf(stderr, "no benchmark certificate in %s\n", qPrintable(pastaCertificados));
        return 1;
    }

    // As on a workstation, the settings are complete and were written well
    // before a press (files changed within the last tenth of a second are
    // read again on every use).
    CreateIniFile();
    QThread::msleep(200);

    IBDatabase db;
    db.Params() << QStringLiteral("user_name=SYSDBA");
    abrirBancoSemeado(db, pasta.filePath(QStringLiteral("bench.fdb")));
    IBTransaction tr(&db);
    tr.StartTransaction();
    // An invoice of production, as its numbering is.
    copiarLinha(tr, QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), 101, 200,
                {{QStringLiteral("TP_AMB"), SqlValue(qint64(1))}});
    copiarLinha(tr, QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("COD_FORMA_PAGAMENTO"), 1, 200,
                {{QStringLiteral("COD_PEDIDOS"), SqlValue(qint64(200))}});
    inserirItens(tr, 200, itens);
    pagarTotalDosItens(tr, 200);
    tr.Commit();
    // Every measured call presses "Transmitir" on a new invoice: before it (and
    // outside its time) the invoice is given back its unnumbered state, with no
    // number, key or numeric code, so that each call numbers it, writes its key
    // and commits, as a real press does. Production numbering (AmbieteDestino
    // 0): the number comes from the database, as for the invoices a business
    // issues; homologation would also rewrite the settings file's counter.
    auto renovar = [&] {
        RetainingGuard passo(tr);
        IBQuery q(tr);
        q.setSQL(u"update PEDIDOS set NUM_NF = null, CHAVE_NFE = null, COD_NF = null, COD_DV = null "
                 u"where COD_PEDIDOS = 200");
        q.ExecSQL();
        passo.Commit();
    };

    const QString pastaMes = pasta.filePath(QStringLiteral("NFe/042026"));
    const QString pastaAssinar = pastaMes + QStringLiteral("/1. Assinar");
    QString numero;
    QByteArray semAssinatura; // our generated document, for libxmlsec
    QByteArray nossaAssinada;
    // One generation + signing as the workflow's step runs it; the unsigned
    // document is made (outside the time) when `guardar` asks for it.
    auto nossa = [&](bool guardar, double &ms) {
        const double antes = cpuMs();
        const NotaGerada gerada = passosReais().gerarEAssinar(tr, 200, QStringLiteral("4.00"), pastaMes, numero);
        ms = cpuMs() - antes;
        if (gerada.nome.isEmpty() || gerada.assinatura != NotaGerada::Assinatura::Feita)
            return false;
        if (guardar) {
            nossaAssinada = lerArquivo(pastaAssinar + QLatin1Char('/') + gerada.nome);
            semAssinatura = semAssinaturaDe(nossaAssinada);
        }
        return true;
    };
    double primeira = 0;
    renovar();
    const long basePrimeira = iniciarMedida();
    if (!nossa(true, primeira)) {
        std::fprintf(stderr, "generation or signing failed (%d items)\n", itens);
        return 2;
    }
    const double picoPrimeira = picoMb(basePrimeira);

    QString erro;
    if (!crypto_detail::ensureRuntime(&erro)) {
        std::fprintf(stderr, "xmlsec: %s\n", qPrintable(erro));
        return 3;
    }
    xmlSecKey *chave = xmlSecCryptoAppKeyLoad(QFile::encodeName(pastaCertificados + QStringLiteral("/empresa-a.pfx")),
                                              xmlSecKeyDataFormatPkcs12, "", nullptr, nullptr);
    if (!chave) {
        std::fprintf(stderr, "xmlsec: cannot load empresa-a.pfx\n");
        return 3;
    }
    const QByteArray referencia = assinarComLibxmlsec(semAssinatura, chave); // its first call, not counted
    if (referencia != nossaAssinada) {
        std::fprintf(stderr, "items=%d: the signed output differs from libxmlsec's (%lld and %lld bytes)\n", itens,
                     static_cast<long long>(nossaAssinada.size()), static_cast<long long>(referencia.size()));
        xmlSecKeyDestroy(chave);
        return 4;
    }

    std::vector<double> nossos, deles, picosNossos, picosDeles;
    auto medirNossa = [&] {
        double ms = 0;
        renovar();
        const long base = iniciarMedida();
        if (!nossa(false, ms))
            return false;
        picosNossos.push_back(picoMb(base));
        nossos.push_back(ms);
        return true;
    };
    auto medirDeles = [&] {
        const long base = iniciarMedida();
        const double antes = cpuMs();
        const QByteArray saida = assinarComLibxmlsec(semAssinatura, chave);
        deles.push_back(cpuMs() - antes);
        picosDeles.push_back(picoMb(base));
        return !saida.isEmpty();
    };
    for (int i = 0; i < chamadas; ++i) {
        const bool ok = i % 2 == 0 ? medirNossa() && medirDeles() : medirDeles() && medirNossa();
        if (!ok) {
            std::fprintf(stderr, "a call failed (%d items)\n", itens);
            xmlSecKeyDestroy(chave);
            return 2;
        }
    }
    xmlSecKeyDestroy(chave);
    (void)picoPrimeira;

    // Later presses as a user makes them, each after a pause: what a call
    // costs once the caches went cold, with nothing left to make for the
    // first time.
    std::vector<double> aposPausa;
    for (int i = 0; i < std::min(chamadas, ChamadasAposPausa); ++i) {
        double ms = 0;
        renovar();
        QThread::msleep(PausaEntrePressoesMs);
        if (!nossa(false, ms)) {
            std::fprintf(stderr, "a call after a pause failed (%d items)\n", itens);
            return 2;
        }
        aposPausa.push_back(ms);
    }
    const double pausada = mediana(aposPausa);

    const double a = mediana(nossos), b = mediana(deles);
    std::printf("items=%d ours_ms=%.2f libxmlsec_ms=%.2f ratio=%.2f first_call_ms=%.2f first_ratio=%.2f "
                "after_pause_ms=%.2f first_to_paused=%.2f ours_peak_mb=%.1f libxmlsec_peak_mb=%.1f\n",
                itens, a, b, b > 0 ? a / b : 0, primeira, a > 0 ? primeira / a : 0, pausada,
                pausada > 0 ? primeira / pausada : 0, mediana(picosNossos), mediana(picosDeles));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The 990-item document passes the authorities' 500 KB: the program
    // refuses it before numbering; measured here all the same.
    qputenv("VO_LIMITE_MENSAGEM_AUTORIZACAO", "100000000");
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        const int itens = std::max(1, args[0].toInt());
        const int chamadas = args.size() > 1 ? std::max(1, args[1].toInt())
                                             : (itens <= 41     ? 41
                                                : itens <= 1000 ? 15
                                                                : 9);
        try {
            return medirTamanho(itens, chamadas);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return 5;
        }
    }
    return executarPorTamanho({1, 41, 990});
}
