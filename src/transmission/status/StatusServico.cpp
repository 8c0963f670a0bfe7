#include "transmission/status/StatusServico.h"

#include "core/helpers/Documentos.h"
#include "messages/Mensagens.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlNode.h"
#include "transmission/comum/EnvioDireto.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/soap/ServicosNFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

QString primeiraPastaDeEmitente(IBTransaction &transacao)
{
    IBQuery q(transacao);
    q.setSQL(u"select PATH_ARQUIVOS from SINTEGRA_INFO where PATH_ARQUIVOS is not null and PATH_ARQUIVOS <> '' "
             u"order by COD_SINTEGRA_INFO");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString p = q.FieldByName(u"PATH_ARQUIVOS").AsString().trimmed();
        if (!p.isEmpty())
            return p;
    }
    return {};
}

} // namespace

void ConsultarStatusServico(const PassoServico &passo, QString &resultado, QString *memo)
{
    resultado.clear();
    const QString nome = parteNomeArquivo(passo.arquivo);
    const QString nomeRetorno = QStringLiteral("Retorno_") + nome;
    const QString entrada = caminho(passo.pastaEntrada, nome);
    const QString saida = caminho(passo.pastaSaida, nomeRetorno);
    if (!QFileInfo(entrada).isFile()) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    try {
        BusyCursor ampulheta;
        if (usaEnvioDireto(passo.envio.uf)) {
            const auto chamada = [&](const QByteArray &m) { return fncNFeStatusServico(m, passo.envio); };
            if (enviarDireto(chamada, QStringLiteral("retConsStatServ"), entrada, saida, memo))
                resultado = nomeRetorno;
            return;
        }
        CausaFalha causa;
        const int codigo = fncNFeStatusServicoPath({.entrada = entrada, .saida = saida, .causa = &causa}, passo.envio);
        if (codigo == ArquivoRespostaGravado)
            resultado = nomeRetorno;
        else
            mensagemCodigoServico(codigo, causa);
    } catch (const std::exception &e) {
        dialogs().showMessage(textoComCausa(QStringLiteral("Erro no Retorno do Status do Serviço!"), causaDoErro(e)));
    }
}

ResultadoStatus ConsStatusServicoNFe(IBTransaction &transacao, QString &pastaArquivos, const PedidoStatus &pedido,
                                     QString *memo)
{
    ResultadoStatus resultado;
    if (pastaArquivos.trimmed().isEmpty())
        pastaArquivos = primeiraPastaDeEmitente(transacao);
    QString raiz;
    if (!pastaArquivosValida(pastaArquivos, &raiz))
        return resultado;
    const QString pasta = raiz + QStringLiteral("/StatusServico");
    if (!criarPastas({pasta}))
        return resultado;

    try {
        const int uf = CodigoUfIbge(pedido.uf.trimmed());
        const int ambiente = pedido.ambienteIndice + 1;
        const auto pedidoXml = CriarDocumentoConsStatServ();
        pedidoXml->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
        pedidoXml->Set_versao(pedido.versao.trimmed());
        pedidoXml->Set_tpAmb(QString::number(ambiente));
        pedidoXml->Set_cUF(QString::number(uf));
        pedidoXml->Set_xServ(QStringLiteral("STATUS"));
        const QString rascunho = caminho(pasta, QStringLiteral("ConsStatServ_.xml"));
        pedidoXml->OwnerDocument()->SaveToFile(rascunho);
        const std::optional<QByteArray> texto = lerTextoUtf8(rascunho);
        const qsizetype inicio = texto ? texto->indexOf("<consStatServ") : -1;
        QString erro;
        if (inicio < 0 || !writeFileAtomically(caminho(pasta, QStringLiteral("ConsStatServ.xml")),
                                               texto->mid(inicio).trimmed(), &erro))
            throw std::runtime_error(erro.toStdString());
        QFile::remove(rascunho);

        QString retorno;
        ConsultarStatusServico({.arquivo = QStringLiteral("ConsStatServ.xml"),
                                .pastaEntrada = pasta,
                                .pastaSaida = pasta,
                                .envio = {.uf = uf,
                                          .ambiente = ambiente,
                                          .versao = pedido.versao.trimmed(),
                                          .modoTransmissao = pedido.modoTransmissao,
                                          .detalhado = pedido.detalhado}},
                               retorno, memo);
        if (retorno.isEmpty())
            return resultado;

        QString cStat, xMotivo;
        try {
            const auto resposta = AbrirRespostaStatusServico(caminho(pasta, retorno));
            cStat = resposta->Get_cStat();
            xMotivo = resposta->Get_xMotivo();
        } catch (const XmlError &e) {
            dialogs().showMessage(textoComCausa(
                QStringLiteral("Erro no retorno da consulta de Status da Nota Fiscal Eletronica"), causaDoErro(e)));
        }
        resultado.mostrar = true;
        resultado.cStat = cStat;
        resultado.emOperacao = cStat == QLatin1String("107");
        resultado.texto = resultado.emOperacao ? xMotivo : cStat + QStringLiteral(" - ") + xMotivo;
    } catch (const std::exception &e) {
        dialogs().showMessage(textoComCausa(
            QStringLiteral("Erro ao tentar Consultar Status Webservice da Nota Fiscal Eletronica"), causaDoErro(e)));
        resultado = {};
    }
    return resultado;
}
