#include "fluxo/AquecimentoTransmissao.h"

#include "core/settings/Configuracoes.h"
#include "fluxo/FluxoNFe.h"
#include "nfe/NFe.h"
#include "platform/crypto/CertStore.h"
#include "platform/crypto/XmlSigner.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/net/PreparoHttps.h"
#include "platform/system/Clock.h"
#include "platform/xml/XmlDocument.h"
#include "transmission/geracao/GerarXmlNFe.h"
#include "transmission/signing/CertificadoPadrao.h"
#include "transmission/signing/EscolherCertificado.h"

#include <future>
#include <mutex>
#include <thread>

namespace {

std::mutex g_trava;
std::future<void> g_tarefa; // waited for at exit, by its destructor
bool g_feito = false;

// A small NF-e signed in memory, as the generation hands its document to the signer.
void assinarPequena(const CertMaterial &certificado)
{
    auto nfe = CriarDocumentoNFe();
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    auto infNFe = nfe->Get_infNFe();
    infNFe->Set_versao(QStringLiteral("4.00"));
    infNFe->Set_Id(QStringLiteral("NFe") + QString(44, QLatin1Char('0')));
    infNFe->Get_ide()->Set_cUF(QStringLiteral("35"));
    const auto documento = std::dynamic_pointer_cast<TXMLDocument>(nfe->OwnerDocument());
    if (!documento)
        return;
    XmlSigner assinador;
    const std::vector<SignedElementKind> tipo{
        {"NFe", "infNFe", "http://www.portalfiscal.inf.br/nfe", QStringLiteral("NFe[0-9]{44}")}};
    if (assinador.useDocument(documento->LibxmlDocument()) && assinador.selectElement(tipo) &&
        assinador.sign(certificado))
        (void)assinador.toBytes();
}

// What the thread works from, read on the caller's thread.
struct Preparo {
    CertificadoPadrao padrao;
    QString pastaCertificados;
    QDateTime agora;
    QString raizes;
};

void aquecerForaDaJanela(const Preparo &p)
{
    try {
        const std::optional<CertMaterial> certificado = certificadoSemPerguntar(p.padrao, p.pastaCertificados, p.agora);
        if (certificado) {
            assinarPequena(*certificado);
            // OpenSSL makes an RSA key's blinding values for the thread that
            // signs with it first, and another set, shared by every other
            // thread, at the first signature from one of those: a signature
            // from a second thread makes the set the window's thread will use.
            std::thread([&certificado] {
                try {
                    assinarPequena(*certificado);
                } catch (...) {
                }
            }).join();
        }
        const CertificadoCliente cliente{certificado ? certificado->leafAndChainPem() : QByteArray(),
                                         certificado ? certificado->privateKeyPem() : QByteArray()};
        prepararHttps(certificado ? &cliente : nullptr, p.raizes);
    } catch (...) {
    }
}

// The most items of an invoice built ahead on the window's thread: a thousand
// hold it some 0.1 to 0.2 s (fresh memory included), once, right after it
// shows. A larger invoice is built on its first thousand: its statements, the
// code and half the memory its press needs are then as ready.
constexpr size_t ItensEnsaiados = 1000;

// The workflow's statements, and the newest invoice read and built as the
// generation would.
void ensaiarNaJanela(IBTransaction &transacao)
{
    try {
        prepararComandosFluxo(transacao);
        IBQuery q(transacao);
        q.setSQL(u"select first 1 COD_PEDIDOS from PEDIDOS order by COD_PEDIDOS desc");
        q.Open();
        const int codPedidos = q.Eof() ? 0 : int(q.Fields(0).AsInteger());
        q.Close();
        if (codPedidos > 0)
            EnsaiarGeracao(transacao, codPedidos, Config::lerTexto(IniFile(CreateIniFile()), Config::NFe, "VersaoXML"),
                           ItensEnsaiados);
    } catch (...) {
    }
}

} // namespace

void aquecerTransmissao(IBTransaction &transacao)
{
    {
        std::lock_guard<std::mutex> trava(g_trava);
        if (g_feito)
            return;
        g_feito = true;
        Preparo p{lerCertificadoPadrao(), CertStore::defaultFolder(), agora(), arquivoRaizesExtras()};
        g_tarefa = std::async(std::launch::async, [p = std::move(p)] { aquecerForaDaJanela(p); });
    }
    ensaiarNaJanela(transacao);
}

void aguardarAquecimentoTransmissao()
{
    std::lock_guard<std::mutex> trava(g_trava);
    if (g_tarefa.valid())
        g_tarefa.wait();
}
