#include "printing/comandos/ImprimirNota.h"

#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/ProgramFolder.h"
#include "printing/danfe/GerarPdfDanfe.h"

#include <QFileInfo>

QString Imprimir(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    IBQuery pedido(transacao);
    pedido.setSQL(u"SELECT P.XML, P.XML_ASSINATURA, P.NUM_PROT, P.DATAHORA_AUTORIZACAO, S.LOGO_PATH "
                  u"FROM PEDIDOS P LEFT JOIN SINTEGRA_INFO S ON S.COD_SINTEGRA_INFO = P.COD_EMITENTE "
                  u"WHERE P.COD_PEDIDOS = :COD_PEDIDOS");
    pedido.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    pedido.Open();

    const QString assinatura = pedido.Eof() ? QString() : pedido.FieldByName(u"XML_ASSINATURA").AsString();
    const QString arquivoNFe = caminhoLocal(pastaArquivos, assinatura);
    if (assinatura.isEmpty() || !QFileInfo(arquivoNFe).isFile()) {
        const QString mensagem = QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");
        dialogs().showMessage(mensagem);
        return mensagem;
    }
    QString logo = pedido.FieldByName(u"LOGO_PATH").AsString();
    if (logo.isEmpty() || !QFileInfo(logo).isFile()) {
        dialogs().showMessage(QStringLiteral("Nenhuma Logo selecionada."));
        logo.clear();
    }
    const QString protocolo =
        pedido.FieldByName(u"NUM_PROT").AsString() + QStringLiteral(" - ") + pedido.FieldByName(u"DATAHORA_AUTORIZACAO").AsString();
    const PedidoDanfe dados{ codPedidos, pedido.FieldByName(u"XML").AsString() };
    pedido.Close();

    const QString resultado = GerarPdfDanfe(transacao, dados, pastaArquivos, arquivoNFe, logo, protocolo);
    if (!resultado.isEmpty())
        dialogs().showMessage(resultado);
    return resultado;
}
