#include "printing/danfe/GerarPdfDanfe.h"

#include "core/settings/Configuracoes.h"
#include "nfe/NFe.h"
#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportOutput.h"
#include "platform/system/Clock.h"
#include "printing/danfe/FormatosDanfe.h"
#include "printing/danfe/ParametrosDanfe.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace {

const QString kLayout = QStringLiteral("DANFE_Retrato.rav");

QString erro1(const QString &causa)
{
    return QStringLiteral("-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ") + causa;
}

struct Preparo {
    QString erro;
    std::optional<ReportDocument> documento;
    QString chave; // the access key of the document
};

Preparo preparar(const QString &arquivoNFe, const QString &logo, const QString &protocolo, const QString &marca)
{
    Preparo r;
    if (!QFileInfo(arquivoNFe).isFile()) {
        r.erro = QStringLiteral("-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ") + arquivoNFe;
        return r;
    }
    const QString layoutPath = QDir(CaminhoAplicacao()).filePath(kLayout);
    if (!QFileInfo(layoutPath).isFile()) {
        r.erro = QStringLiteral("-3 ERRO: Arquivo DANFE_Retrato.rav inexistente. Verifique.");
        return r;
    }
    try {
        QString problema;
        std::optional<ReportLayout> layout = ReportLayout::load(layoutPath, &problema);
        if (!layout) {
            r.erro = erro1(problema);
            return r;
        }
        ParametrosDanfe p = MontarParametrosDanfe(AbrirDocumentoNFe(arquivoNFe), logo, protocolo);
        r.chave = p.parametros.value(QStringLiteral("barra_chave_acesso"));
        if (marca == MarcaDenegada)
            p.parametros.SetParam(QStringLiteral("rotulo_protocolo"), RotuloProtocoloDenegacao);
        PaginarDanfe(*layout, p);
        r.documento.emplace(std::move(*layout), std::move(p.parametros), std::move(p.paginas));
        r.documento->setWatermark(marca);
        if (!r.documento->check(&problema)) {
            r.documento.reset();
            r.erro = erro1(problema);
        }
    } catch (const ErroDanfe &e) {
        r.erro = erro1(e.mensagem());
    } catch (const std::exception &e) {
        r.erro = erro1(QString::fromUtf8(e.what()));
    }
    return r;
}

} // namespace

QString MarcaDanfe(const PedidoDanfe &pedido)
{
    if (pedido.SITUACAO_NF.trimmed() == QLatin1String("S"))
        return MarcaCancelada;
    static const QStringList denegacoes = {QStringLiteral("110"), QStringLiteral("301"), QStringLiteral("302"),
                                           QStringLiteral("303")};
    if (pedido.STATUS == 3 || denegacoes.contains(pedido.cStat.trimmed()))
        return MarcaDenegada;
    return QString();
}

QString NomePdfDanfe(const QString &xmlPedido, const QString &arquivoNFe, const QString &chave)
{
    QString nome = xmlPedido.section(u'\\', -1).section(u'/', -1);
    if (nome.isEmpty())
        nome = QFileInfo(arquivoNFe).fileName();
    nome.replace(QStringLiteral(".xml"), QStringLiteral(".pdf"));
    if (nome.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        nome.chop(4);
    if (!chave.isEmpty() && !nome.contains(chave))
        nome += QLatin1Char('_') + chave;
    return nome + QStringLiteral(".pdf");
}

QString GerarArquivoPdfDanfe(const QString &arquivoNFe, const QString &logo, const QString &protocolo,
                             const QString &arquivoPdf, const QString &marca)
{
    Preparo p = preparar(arquivoNFe, logo, protocolo, marca);
    if (!p.documento)
        return p.erro;
    QString problema;
    if (!writeReportPdf(*p.documento, arquivoPdf, &problema))
        return erro1(problema);
    return QString();
}

QString GerarPdfDanfe(IBTransaction &transacao, const PedidoDanfe &pedido, const QString &pastaArquivos,
                      const QString &arquivoNFe, const QString &logo, const QString &protocolo, bool mostrar)
{
    CreateIniFile();
    Preparo p = preparar(arquivoNFe, logo, protocolo, MarcaDanfe(pedido));
    if (!p.documento)
        return p.erro;

    // The folder of the month of printing, not of the invoice.
    const QString mes = agora().toString(QStringLiteral("MMyyyy"));
    const QString pasta = QDir(pastaArquivos).filePath(mes + QStringLiteral("/DANFE"));
    if (!QDir().mkpath(pasta))
        return erro1(QStringLiteral("não foi possível criar a pasta %1").arg(pasta));
    const QString nome = NomePdfDanfe(pedido.XML, arquivoNFe, p.chave);
    QString problema;
    if (!writeReportPdf(*p.documento, QDir(pasta).filePath(nome), &problema))
        return erro1(problema);

    try {
        RetainingGuard comando(transacao);
        IBQuery update(transacao);
        update.setSQL(u"UPDATE PEDIDOS SET\nPDF_PATH = :PDF_PATH WHERE COD_PEDIDOS = :COD_PEDIDOS");
        update.ParamByName(u"COD_PEDIDOS").AsInteger(pedido.COD_PEDIDOS);
        update.ParamByName(u"PDF_PATH").AsString(mes + QStringLiteral("\\DANFE\\") + nome);
        update.ExecSQL();
        comando.Commit();
    } catch (const std::exception &e) {
        return erro1(QString::fromUtf8(e.what()));
    }

    if (mostrar)
        reportOutput().show(*p.documento);
    return QString();
}
