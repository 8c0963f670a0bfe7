#include "printing/eventos/GerarPdfEventos.h"

#include "core/cadastros/Emitente.h"
#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "messages/Mensagens.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportOutput.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "printing/danfe/FormatosDanfe.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace {

enum class Tipo { Carta, Cancelamento };

struct Perfil {
    const char *layout, *pasta, *pastaPdf, *tipoEvento, *descricao;
};

Perfil perfil(Tipo t)
{
    if (t == Tipo::Carta)
        return {"CartaCorrecao.rav", "CartaCorrecao", "Carta_PDF", "110110 - Carta de Correção", "Carta de Correção"};
    return {"Cancelamento.rav", "Cancelamento", "Cancelamento_PDF", "110111 - Cancelamento", "Cancelamento"};
}

QString erro1(const QString &causa)
{
    return QStringLiteral("-1 ERRO: Erro durante o processo de Impressão do Evento. Verifique: ") + causa;
}

// The reply as the service call left it: the answer alone, inside its
// envelope, or after the request envelope (detailed reply): each document of
// the file is tried, the last one first.
std::shared_ptr<IXMLTRetEnvEvento> abrirResposta(const QString &arquivo)
{
    const std::optional<QByteArray> texto = lerTextoUtf8(arquivo);
    if (!texto)
        throw std::runtime_error(QStringLiteral("não foi possível ler %1").arg(arquivo).toStdString());
    QList<qsizetype> inicios{0};
    for (qsizetype i = texto->indexOf("<?xml", 1); i > 0; i = texto->indexOf("<?xml", i + 1))
        inicios.prepend(i);
    XmlRootWrappers envelope;
    envelope.soapEnvelope = true;
    QString ultimoErro;
    for (const qsizetype inicio : std::as_const(inicios)) {
        try {
            return GetDocBinding<TXMLTRetEnvEvento, IXMLTRetEnvEvento>(
                TXMLDocument::LoadFromXML(texto->mid(inicio).trimmed(), arquivo), "retEnvEvento", NFeNamespace,
                envelope);
        } catch (const std::exception &e) {
            ultimoErro = QString::fromUtf8(e.what());
        }
    }
    throw std::runtime_error(ultimoErro.toStdString());
}

QString texto(const IBQuery &q, const char *campo)
{
    return q.FieldByName(campo).AsString().trimmed();
}

QString gerar(Tipo tipo, IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos, const QString &logo)
{
    const Perfil p = perfil(tipo);
    try {
        IBQuery ev(transacao);
        ev.setSQL(u"select E.*, P.NOME_EMITENTE, P.CNPJ_EMITENTE, P.ENDERECO_EMITENTE, P.NRO_EMITENTE, "
                  u"P.COMPLEMENTO_EMITENTE, P.BAIRRO_EMITENTE, P.CIDADE_EMITENTE, P.UF_EMITENTE, P.CEP_EMITENTE, "
                  u"P.FONE_EMITENTE, P.CHAVE_NFE as CHAVE_PEDIDO, P.UF_EMITENTE_NFE, P.COD_UF_EMITENTE "
                  u"from EVENTO_NFE E left join PEDIDOS P on P.COD_PEDIDOS = E.COD_PEDIDOS "
                  u"where E.COD_EVENTO_NFE = :COD_EVENTO_NFE");
        ev.ParamByName(u"COD_EVENTO_NFE").AsInteger(codEventoNfe);
        ev.Open();
        if (ev.Eof())
            return erro1(QStringLiteral("o evento de código %1 não está registrado").arg(codEventoNfe));

        // The folder of the month of printing.
        const QString mes = agora().toString(QStringLiteral("MMyyyy"));
        const QString pasta = QDir(pastaArquivos)
                                  .filePath(mes + QLatin1Char('/') + QLatin1String(p.pasta) + QLatin1Char('/') +
                                            QLatin1String(p.pastaPdf));
        if (!QDir().mkpath(pasta))
            return erro1(QStringLiteral("não foi possível criar a pasta %1").arg(pasta));

        const QString retornoGuardado = texto(ev, "XML_RETORNO");
        const QString arquivoRetorno = caminhoLocal(pastaArquivos, retornoGuardado);
        if (retornoGuardado.isEmpty() || !QFileInfo(arquivoRetorno).isFile())
            return QStringLiteral("-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ") + arquivoRetorno;
        const QString arquivoLayout = QDir(CaminhoAplicacao()).filePath(QLatin1String(p.layout));
        if (!QFileInfo(arquivoLayout).isFile())
            return QStringLiteral("-3 ERRO: Arquivo %1 inexistente. Verifique.").arg(QLatin1String(p.layout));

        const auto resposta = abrirResposta(arquivoRetorno);
        if (resposta->Get_retEvento()->Count() == 0)
            return erro1(QStringLiteral("o retorno %1 não contém o resultado do evento").arg(arquivoRetorno));
        const auto inf = resposta->Get_retEvento()->Get_Item(0)->Get_infEvento();

        QString problema;
        std::optional<ReportLayout> layout = ReportLayout::load(arquivoLayout, &problema);
        if (!layout)
            return erro1(problema);

        int uf = ev.FieldByName(u"UF_EMITENTE_NFE").AsInteger();
        if (uf == 0)
            uf = ev.FieldByName(u"COD_UF_EMITENTE").AsInteger();
        IBQuery qryCarta_UF(transacao);
        qryCarta_UF.setSQL(u"SELECT DESC_UF, COD_UF_IBGE FROM UF WHERE COD_UF_IBGE = :COD_UF");
        qryCarta_UF.ParamByName(u"COD_UF").AsInteger(uf);
        qryCarta_UF.Open();
        const QString nomeUf = qryCarta_UF.Eof() ? QString() : texto(qryCarta_UF, "DESC_UF");

        ReportParameters par;
        par.SetParam(QStringLiteral("Nome"), texto(ev, "NOME_EMITENTE"));
        par.SetParam(QStringLiteral("pFoto"), logo);
        par.SetParam(QStringLiteral("End_Cab"),
                     texto(ev, "ENDERECO_EMITENTE") + QStringLiteral(", ") + texto(ev, "NRO_EMITENTE") +
                         QStringLiteral(" - ") + texto(ev, "COMPLEMENTO_EMITENTE") + QStringLiteral(" - ") +
                         texto(ev, "BAIRRO_EMITENTE") + QStringLiteral(" - ") + texto(ev, "CIDADE_EMITENTE") +
                         QStringLiteral(" - ") + texto(ev, "UF_EMITENTE") + QStringLiteral(" CEP: ") +
                         texto(ev, "CEP_EMITENTE") + QStringLiteral(" FONE: ") + texto(ev, "FONE_EMITENTE"));
        const QString chave = texto(ev, "CHAVE_PEDIDO").isEmpty() ? texto(ev, "CHAVE_NFE") : texto(ev, "CHAVE_PEDIDO");
        par.SetParam(QStringLiteral("chave_acesso"), chave);
        par.SetParam(QStringLiteral("Org_Rec"), QString::number(uf) + QStringLiteral(" - ") + nomeUf);
        par.SetParam(QStringLiteral("Ambiente"), resposta->Get_tpAmb() == QLatin1String("1")
                                                     ? QStringLiteral("1 - Produção")
                                                     : QStringLiteral("2 - Homologação"));
        par.SetParam(QStringLiteral("Versao"), resposta->Get_versao());
        // Some authorities leave the optional Id out of their answer: the event's own then.
        par.SetParam(QStringLiteral("Id_Evento"), inf->Get_Id().isEmpty() ? texto(ev, "ID") : inf->Get_Id());
        par.SetParam(QStringLiteral("CNPJCPF"), formatoCnpjCpf(documentoLimpo(texto(ev, "CNPJ_EMITENTE"))));
        par.SetParam(QStringLiteral("Data_Evento"), texto(ev, "DATAHORA_EVENTO"));
        par.SetParam(QStringLiteral("Versao_Detalhes"), resposta->Get_versao());
        par.SetParam(QStringLiteral("Men_Aut"), inf->Get_cStat() + QStringLiteral(" - ") + inf->Get_xMotivo());
        par.SetParam(QStringLiteral("Protocolo"), texto(ev, "NUM_PROT_RET_EVENTO"));
        par.SetParam(QStringLiteral("Data_Aut"), texto(ev, "DATAHORA_REGEVENTO"));
        par.SetParam(QStringLiteral("Tipo_Evento"), QString::fromUtf8(p.tipoEvento));
        par.SetParam(QStringLiteral("Desc_Evento"), QString::fromUtf8(p.descricao));
        if (tipo == Tipo::Carta) {
            par.SetParam(QStringLiteral("Texto_Carta"), texto(ev, "XCORRECAO"));
            par.SetParam(QStringLiteral("Seq_Evento"), texto(ev, "NSEQEVENTO"));
            QString condicoes = texto(ev, "XCOND_USO");
            if (condicoes.isEmpty())
                condicoes = Config::condicoesDeUsoCCe(IniFile(CreateIniFile()));
            par.SetParam(QStringLiteral("Cond_Uso"), condicoes);
        } else {
            par.SetParam(QStringLiteral("Texto_Carta"), texto(ev, "XJUSTIFICATIVA"));
        }
        ev.Close();

        ReportDocument documento(std::move(*layout), std::move(par), {ReportPage{QStringLiteral("Report1"), 1}});
        if (!documento.check(&problema))
            return erro1(problema);
        QString nome = QFileInfo(arquivoRetorno).fileName();
        nome.replace(QStringLiteral(".xml"), QStringLiteral(".pdf"), Qt::CaseInsensitive);
        if (!nome.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            nome += QStringLiteral(".pdf");
        if (!writeReportPdf(documento, QDir(pasta).filePath(nome), &problema))
            return erro1(problema);
        reportOutput().show(documento);
        return QString();
    } catch (const std::exception &e) {
        return erro1(QString::fromUtf8(e.what()));
    }
}

// The command: the reply file and the logo checked with their messages, then the PDF.
QString imprimir(Tipo tipo, IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos)
{
    IBQuery q(transacao);
    q.setSQL(u"select E.XML_RETORNO, S.LOGO_PATH from EVENTO_NFE E left join PEDIDOS P on P.COD_PEDIDOS = "
             u"E.COD_PEDIDOS left join SINTEGRA_INFO S on S.COD_SINTEGRA_INFO = P.COD_EMITENTE "
             u"where E.COD_EVENTO_NFE = :COD_EVENTO_NFE");
    q.ParamByName(u"COD_EVENTO_NFE").AsInteger(codEventoNfe);
    q.Open();
    const QString retorno = q.Eof() ? QString() : q.FieldByName(u"XML_RETORNO").AsString().trimmed();
    if (retorno.isEmpty() || !QFileInfo(caminhoLocal(pastaArquivos, retorno)).isFile()) {
        const QString mensagem =
            QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");
        dialogs().showMessage(mensagem);
        return mensagem;
    }
    QString logo = q.FieldByName(u"LOGO_PATH").AsString().trimmed();
    q.Close();
    if (const QString aviso = AvisoLogoImpressao(logo); !aviso.isEmpty()) {
        dialogs().showMessage(aviso);
        logo.clear();
    }
    const QString resultado = tipo == Tipo::Carta ? GerarPdfCartaCorrecao(transacao, codEventoNfe, pastaArquivos, logo)
                                                  : GerarPdfCancelamento(transacao, codEventoNfe, pastaArquivos, logo);
    if (!resultado.isEmpty())
        dialogs().showMessage(resultado);
    return resultado;
}

} // namespace

QString GerarPdfCartaCorrecao(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos,
                              const QString &logo)
{
    return gerar(Tipo::Carta, transacao, codEventoNfe, pastaArquivos, logo);
}

QString GerarPdfCancelamento(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos,
                             const QString &logo)
{
    return gerar(Tipo::Cancelamento, transacao, codEventoNfe, pastaArquivos, logo);
}

QString ImprimirCarta(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos)
{
    return imprimir(Tipo::Carta, transacao, codEventoNfe, pastaArquivos);
}

QString ImprimirCancelamento(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    IBQuery q(transacao);
    q.setSQL(u"select COD_EVENTO_NFE from EVENTO_NFE where TP_EVENTO = '110111' and COD_PEDIDOS = :COD_PEDIDOS "
             u"order by COD_EVENTO_NFE desc");
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    const int codigo = q.Eof() ? 0 : q.FieldByName(u"COD_EVENTO_NFE").AsInteger();
    q.Close();
    return imprimir(Tipo::Cancelamento, transacao, codigo, pastaArquivos);
}
