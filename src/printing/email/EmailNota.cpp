#include "printing/email/EmailNota.h"

#include "core/log/GravarLog.h"
#include "core/notas/EstadoComandos.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/espera/Espera.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpsPost.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "printing/comandos/ImprimirNota.h"
#include "printing/distribuicao/ExportarXmlProc.h"

#include <QFileInfo>
#include <algorithm>
#include <map>

namespace {

const QString kNaoEnviado = QStringLiteral("E-mail não enviado.");
const QString kSemConexao = QStringLiteral("Sem Conexão.");

// The invoice's row, read afresh.
class LinhaNota {
public:
    LinhaNota(IBTransaction &transacao, int codPedidos)
    {
        IBQuery q(transacao);
        q.setSQL(u"SELECT NOME_EMITENTE, CNPJ_EMITENTE, FONE_EMITENTE, EMAIL_EMITENTE, NOME_DESTINATARIO, "
                 u"EMAIL_DESTINATARIO, PDF_PATH, XML, XML_ASSINATURA, XML_TRANSMISSAO, XML_RETORNO, PATH, CHAVE_NFE, "
                 u"STATUS, SITUACAO_NF "
                 u"FROM PEDIDOS WHERE COD_PEDIDOS = :COD_PEDIDOS");
        q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        q.Open();
        m_existe = !q.Eof();
        if (!m_existe)
            return;
        for (int i = 0; i < q.FieldCount(); ++i)
            m_campos[q.Fields(i).FieldName().toUpper()] = q.Fields(i).AsString();
    }
    bool existe() const { return m_existe; }
    QString operator[](const char *campo) const
    {
        const auto it = m_campos.find(QString::fromLatin1(campo));
        return it == m_campos.end() ? QString() : it->second;
    }

private:
    bool m_existe = false;
    std::map<QString, QString> m_campos;
};

// A stored file of the invoice as an attachment, or the reason it cannot be one.
bool anexoDaNota(const LinhaNota &nota, const char *coluna, const QString &pastaArquivos, MensagemEmail &m,
                 QString &erro)
{
    const QString guardado = nota[coluna];
    if (guardado.trimmed().isEmpty()) {
        erro = QStringLiteral("A nota não tem o arquivo %1 gravado.").arg(QString::fromLatin1(coluna));
        return false;
    }
    const QString arquivo = caminhoLocal(pastaArquivos, guardado);
    if (!QFileInfo(arquivo).isFile()) {
        erro = QStringLiteral("O anexo \"%1\" não existe.").arg(arquivo);
        return false;
    }
    m.anexos.append({arquivo, {}});
    return true;
}

void avisarNaoEnviado(const QString &causa)
{
    dialogs().showMessage(kNaoEnviado + u'\r' + causa);
}

QString linhasEmitente(const LinhaNota &nota)
{
    return QStringLiteral("Emitente:") + nota["NOME_EMITENTE"] + u'\r' + QStringLiteral("CNPJ:") +
           nota["CNPJ_EMITENTE"] + u'\r' + QStringLiteral("Telefone:") + nota["FONE_EMITENTE"] + u'\r' +
           QStringLiteral("E-Mail:") + nota["EMAIL_EMITENTE"] + u'\r' + QStringLiteral("Versão do aplicativo:") +
           VersaoAtual;
}

// Sends with the settings and tells the outcome.
bool enviarEAvisar(const Email::Configuracao &config, MensagemEmail &m, const QString &sucesso)
{
    if (config.servidor.host.trimmed().isEmpty() || config.remetente.trimmed().isEmpty()) {
        avisarNaoEnviado(QStringLiteral("O servidor de e-mail não está configurado: preencha a seção [Email] do "
                                        "arquivo de configurações (Servidor, Porta, Usuario, Senha, Remetente)."));
        return false;
    }
    m.remetente = config.remetente.trimmed();
    // Everything that can be checked without the server is checked first.
    QString erro;
    if (!conferirMensagem(m, &erro)) {
        avisarNaoEnviado(erro);
        return false;
    }
    // Off the window's thread, under the waiting box with "Cancelar": the
    // work reads only the settings and the message, which stay as they are
    // while the caller waits.
    ResultadoEmail r;
    std::atomic<bool> cancelar{false};
    espera().aguardarCancelavel(
        QStringLiteral("Enviando e-mail…"), [&] { r = enviarEmail(config.servidor, m, &cancelar); }, cancelar);
    if (r.ok) {
        dialogs().showMessage(sucesso);
        return true;
    }
    const QString detalhe = r.detalhe.isEmpty() ? QString() : QStringLiteral("\rDetalhe: ") + r.detalhe;
    GravarLog(QStringLiteral("Falha no envio de e-mail a %1: %2%3")
                  .arg(m.destinatarios.join(QStringLiteral(", ")), r.erro,
                       r.detalhe.isEmpty() ? QString() : QStringLiteral(" Detalhe: ") + r.detalhe),
              true);
    using F = ResultadoEmail::Falha;
    // The message may be there: the user must look before sending it again.
    if (r.falha == F::SemConfirmacao)
        dialogs().showMessage(r.erro + detalhe);
    // Refused in the server's own words (the connection was there), or given up.
    else if (r.falha == F::Mensagem || r.falha == F::Recusa || r.falha == F::Cancelado)
        avisarNaoEnviado(r.erro + detalhe);
    else
        dialogs().showMessage(kSemConexao + u'\r' + r.erro + detalhe);
    return false;
}

bool relatorioErro(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos, const char *terceiro)
{
    CreateIniFile();
    const LinhaNota nota(transacao, codPedidos);
    if (!nota.existe()) {
        avisarNaoEnviado(QStringLiteral("A nota de código %1 não existe.").arg(codPedidos));
        return false;
    }
    const Email::Configuracao config = Email::lerConfiguracao();
    MensagemEmail m;
    m.nomeRemetente = nota["NOME_EMITENTE"];
    m.destinatarios = enderecosDaLista(config.suporte);
    if (m.destinatarios.isEmpty()) {
        avisarNaoEnviado(QStringLiteral("Nenhuma caixa de suporte em [Email] Suporte das configurações."));
        return false;
    }
    m.assunto = QStringLiteral("Relatorio de erro NFe:") + nota["NOME_EMITENTE"];
    m.corpo = QStringLiteral("Segue o relatorio de erro.") + u'\r' + u'\r' + QStringLiteral("Data:") +
              agora().toString(QStringLiteral("ddMMyyyy")) + u'\r' + linhasEmitente(nota);
    QString erro;
    for (const char *coluna : {"XML", "XML_ASSINATURA", terceiro})
        if (!anexoDaNota(nota, coluna, pastaArquivos, m, erro)) {
            avisarNaoEnviado(erro);
            return false;
        }
    // A file two columns name (the signed copy kept in place) goes once.
    QStringList vistos;
    m.anexos.erase(std::remove_if(m.anexos.begin(), m.anexos.end(),
                                  [&](const auto &anexo) {
                                      const QString caminho = QFileInfo(anexo.arquivo).canonicalFilePath();
                                      if (vistos.contains(caminho))
                                          return true;
                                      vistos << caminho;
                                      return false;
                                  }),
                   m.anexos.end());
    return enviarEAvisar(config, m, QStringLiteral("Email enviado com sucesso!"));
}

} // namespace

namespace Email {

Configuracao lerConfiguracao()
{
    const IniFile ini(CreateIniFile());
    Configuracao c;
    c.servidor.host = ini.ReadString(QLatin1String(Secao), QStringLiteral("Servidor"), {}).trimmed();
    c.servidor.porta = ini.ReadInteger(QLatin1String(Secao), QStringLiteral("Porta"), 587);
    c.servidor.usuario = ini.ReadString(QLatin1String(Secao), QStringLiteral("Usuario"), {}).trimmed();
    c.servidor.senha = ini.ReadString(QLatin1String(Secao), QStringLiteral("Senha"), {});
    c.servidor.permitirSemTls = ini.ReadBool(QLatin1String(Secao), QStringLiteral("PermitirSemTLS"), false);
    c.servidor.arquivoRaizes = arquivoRaizesExtras();
    c.remetente = ini.ReadString(QLatin1String(Secao), QStringLiteral("Remetente"), {}).trimmed();
    if (c.remetente.isEmpty())
        c.remetente = c.servidor.usuario;
    c.suporte = ini.ReadString(QLatin1String(Secao), QStringLiteral("Suporte"), {}).trimmed();
    return c;
}

bool suporteConfigurado()
{
    return !enderecosDaLista(lerConfiguracao().suporte).isEmpty();
}

} // namespace Email

namespace {

// The DANFE the mail carries is there: printed before, its file still in place.
bool temDanfe(const LinhaNota &nota, const QString &pastaArquivos)
{
    const QString pdf = nota["PDF_PATH"].trimmed();
    return !pdf.isEmpty() && QFileInfo(caminhoLocal(pastaArquivos, pdf)).isFile();
}

// The DANFE made now, without showing it (printing was declined, or its file
// is gone). False (and the reason shown) when it cannot be made.
bool fazerDanfe(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    const QString problema = GerarDanfeSemMostrar(transacao, codPedidos, pastaArquivos);
    if (problema.isEmpty())
        return true;
    avisarNaoEnviado(QStringLiteral("O DANFE da nota não pôde ser gerado: ") + problema);
    return false;
}

} // namespace

bool EnviarEmailNota(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    CreateIniFile();
    const LinhaNota nota(transacao, codPedidos);
    if (!nota.existe()) {
        avisarNaoEnviado(QStringLiteral("A nota de código %1 não existe.").arg(codPedidos));
        return false;
    }
    // A document that is no valid invoice never goes to the customer as one.
    if (notaCancelada(nota["SITUACAO_NF"])) {
        avisarNaoEnviado(QStringLiteral("A nota está cancelada: não pode ser enviada ao destinatário."));
        return false;
    }
    if (nota["STATUS"].trimmed() == QLatin1String("3")) {
        avisarNaoEnviado(
            QStringLiteral("A nota teve o uso denegado pela SEFAZ: não pode ser enviada ao destinatário."));
        return false;
    }
    MensagemEmail m;
    m.nomeRemetente = nota["NOME_EMITENTE"];
    m.destinatarios = enderecosDaLista(nota["EMAIL_DESTINATARIO"]);
    if (m.destinatarios.isEmpty()) {
        avisarNaoEnviado(QStringLiteral("A nota não tem o e-mail do destinatário."));
        return false;
    }
    m.assunto = QStringLiteral("Emissão NFe");
    m.corpo = QStringLiteral("Sr.(a) Contribuinte,") + u'\r' + u'\r' +
              QStringLiteral("Em anexo segue o arquivo XML da Nota Fiscal Eletronica, recomenda-se o armazenamento.") +
              u'\r' +
              QStringLiteral("Acompanhando a NF-e, tambem em anexo esta o arquivo PDF do DANFE gerado no momento da "
                             "emissao.") +
              u'\r' + u'\r' +
              QStringLiteral("Este e-mail foi enviado automaticamente pelo sistema. Favor nao responder.") + u'\r' +
              u'\r' + linhasEmitente(nota);

    QString erro;
    const bool danfeGuardado = temDanfe(nota, pastaArquivos);
    if (!danfeGuardado && !fazerDanfe(transacao, codPedidos, pastaArquivos))
        return false;
    // The row is read again only for the path of a DANFE just made.
    if (!anexoDaNota(danfeGuardado ? nota : LinhaNota(transacao, codPedidos), "PDF_PATH", pastaArquivos, m, erro)) {
        avisarNaoEnviado(erro);
        return false;
    }
    // The distribution file, written first when it is not there yet.
    const PedidoExportacao pedido{nota["XML"], nota["XML_RETORNO"], nota["CHAVE_NFE"]};
    QString arquivo = ArquivoXmlProc(pedido, pastaArquivos);
    if (!QFileInfo(arquivo).isFile()) {
        if (!ExportarXmlProc(pedido, pastaArquivos, &arquivo, &erro)) {
            avisarNaoEnviado(QStringLiteral("O arquivo XML de distribuição não pôde ser gerado: ") + erro);
            return false;
        }
    }
    m.anexos.append({arquivo, {}});
    return enviarEAvisar(Email::lerConfiguracao(), m, QStringLiteral("Email Enviado Com Sucesso."));
}

bool EnviarRelatorioErroRetorno(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    return relatorioErro(transacao, codPedidos, pastaArquivos, "PATH");
}

bool EnviarRelatorioErroConsulta(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos)
{
    return relatorioErro(transacao, codPedidos, pastaArquivos, "XML_TRANSMISSAO");
}
