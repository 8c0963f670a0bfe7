#include "printing/comandos/ImprimirNota.h"

#include "core/cadastros/Emitente.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/ProgramFolder.h"
#include "printing/danfe/GerarPdfDanfe.h"

#include <QFileInfo>

namespace {

// What the DANFE of an invoice is made from: its signed file, logo and protocol line.
struct FonteDanfe {
    PedidoDanfe dados;
    QString arquivoNFe, logo, protocolo;
    bool semArquivo = false; // no signed file: there is nothing to print
    QString avisoLogo;       // a logo that cannot be used: printed without it
};

FonteDanfe lerFonteDanfe(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    IBQuery pedido(transacao);
    pedido.setSQL(u"SELECT P.XML, P.XML_ASSINATURA, P.NUM_PROT, P.DATAHORA_AUTORIZACAO, P.STATUS, P.cStat, "
                  u"P.SITUACAO_NF, S.LOGO_PATH "
                  u"FROM PEDIDOS P LEFT JOIN SINTEGRA_INFO S ON S.COD_SINTEGRA_INFO = P.COD_EMITENTE "
                  u"WHERE P.COD_PEDIDOS = :COD_PEDIDOS");
    pedido.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    pedido.Open();
    FonteDanfe f;
    const QString assinatura = pedido.Eof() ? QString() : pedido.FieldByName(u"XML_ASSINATURA").AsString();
    f.arquivoNFe = caminhoLocal(pastaArquivos, assinatura);
    f.semArquivo = assinatura.isEmpty() || !QFileInfo(f.arquivoNFe).isFile();
    if (f.semArquivo)
        return f;
    f.logo = pedido.FieldByName(u"LOGO_PATH").AsString().trimmed();
    f.avisoLogo = AvisoLogoImpressao(f.logo);
    if (!f.avisoLogo.isEmpty())
        f.logo.clear();
    f.protocolo = pedido.FieldByName(u"NUM_PROT").AsString() + QStringLiteral(" - ") +
                  pedido.FieldByName(u"DATAHORA_AUTORIZACAO").AsString();
    f.dados = PedidoDanfe{codPedidos, pedido.FieldByName(u"XML").AsString(), pedido.FieldByName(u"STATUS").AsInteger(),
                          pedido.FieldByName(u"cStat").AsString(), pedido.FieldByName(u"SITUACAO_NF").AsString()};
    return f;
}

const QString &mensagemSemArquivo()
{
    static const QString m = QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");
    return m;
}

} // namespace

QString Imprimir(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    const FonteDanfe f = lerFonteDanfe(transacao, codPedidos, pastaArquivos);
    if (f.semArquivo) {
        dialogs().showMessage(mensagemSemArquivo());
        return mensagemSemArquivo();
    }
    if (!f.avisoLogo.isEmpty())
        dialogs().showMessage(f.avisoLogo);
    const QString resultado = GerarPdfDanfe(transacao, f.dados, pastaArquivos, f.arquivoNFe, f.logo, f.protocolo);
    if (!resultado.isEmpty())
        dialogs().showMessage(resultado);
    return resultado;
}

QString GerarDanfeSemMostrar(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    const FonteDanfe f = lerFonteDanfe(transacao, codPedidos, pastaArquivos);
    if (f.semArquivo)
        return mensagemSemArquivo();
    return GerarPdfDanfe(transacao, f.dados, pastaArquivos, f.arquivoNFe, f.logo, f.protocolo, false);
}
