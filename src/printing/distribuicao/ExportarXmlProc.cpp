#include "printing/distribuicao/ExportarXmlProc.h"

#include "core/settings/Configuracoes.h"
#include "nfe/NFe.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Workflow files are a few megabytes at most (990 items come to about 2 MB).
constexpr qint64 kMaxEntrada = 64 * 1024 * 1024;

// The first start tag `<nome` (followed by a blank, "/" or ">") from `de` on.
qsizetype inicioElemento(const QByteArray &texto, const QByteArray &nome, qsizetype de = 0)
{
    const QByteArray abre = '<' + nome;
    for (qsizetype i = texto.indexOf(abre, de); i >= 0; i = texto.indexOf(abre, i + 1)) {
        const qsizetype depois = i + abre.size();
        if (depois < texto.size()) {
            const char c = texto.at(depois);
            if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n')
                return i;
        }
    }
    return -1;
}

// The element starting at `inicio` up to and including its end tag (no nesting of the same name in these documents).
QByteArray elemento(const QByteArray &texto, const QByteArray &nome, qsizetype inicio)
{
    const QByteArray fecha = "</" + nome + '>';
    const qsizetype fim = texto.indexOf(fecha, inicio);
    if (fim < 0)
        return QByteArray();
    return texto.mid(inicio, fim + fecha.size() - inicio);
}

std::optional<QByteArray> ler(const QString &caminho, QString *erro)
{
    const QFileInfo info(caminho);
    if (!info.isFile()) {
        *erro = QStringLiteral("arquivo %1 inexistente").arg(caminho);
        return std::nullopt;
    }
    if (info.size() > kMaxEntrada) {
        *erro = QStringLiteral("arquivo %1 grande demais").arg(caminho);
        return std::nullopt;
    }
    std::optional<QByteArray> texto = lerTextoUtf8(caminho);
    if (!texto)
        *erro = QStringLiteral("não foi possível ler o arquivo %1").arg(caminho);
    return texto;
}

// The month folder the NF-e path begins with; empty when it names none.
QString mesDoPedido(const PedidoExportacao &pedido)
{
    const QString mes = pedido.XML.left(6);
    if (mes.isEmpty() || mes.contains(u'\\') || mes.contains(u'/') || mes.contains(QStringLiteral("..")))
        return {};
    return mes;
}

} // namespace

QString ArquivoXmlProc(const PedidoExportacao &pedido, const QString &pastaArquivos)
{
    const QString mes = mesDoPedido(pedido);
    if (mes.isEmpty())
        return {};
    const QString pasta = QDir(caminhoLocal(pastaArquivos, mes)).filePath(QStringLiteral("6. XML_Export"));
    return QDir(pasta).filePath(pedido.CHAVE_NFE + QStringLiteral("-procNfe.xml"));
}

bool ExportarXmlProc(const PedidoExportacao &pedido, const QString &pastaArquivos, QString *arquivo, QString *erro)
{
    QString problema;
    auto falha = [&](const QString &causa) {
        if (erro)
            *erro = causa;
        return false;
    };
    static const QRegularExpression chaveValida(QStringLiteral("^[0-9]{44}$"));
    if (!chaveValida.match(pedido.CHAVE_NFE).hasMatch())
        return falha(QStringLiteral("a chave de acesso \"%1\" não tem 44 dígitos").arg(pedido.CHAVE_NFE.left(60)));
    if (mesDoPedido(pedido).isEmpty())
        return falha(QStringLiteral("a nota não tem o arquivo XML gerado (\"%1\")").arg(pedido.XML));
    if (pedido.XML_RETORNO.isEmpty())
        return falha(QStringLiteral("a nota não tem o protocolo de autorização (retorno da consulta do recibo)"));

    const std::optional<QByteArray> nfe = ler(caminhoLocal(pastaArquivos, pedido.XML), &problema);
    if (!nfe)
        return falha(problema);
    const qsizetype inicioNFe = inicioElemento(*nfe, "NFe");
    const QByteArray pecaNFe = inicioNFe < 0 ? QByteArray() : elemento(*nfe, "NFe", inicioNFe);
    if (pecaNFe.isEmpty())
        return falha(QStringLiteral("o arquivo %1 não contém uma NF-e").arg(caminhoLocal(pastaArquivos, pedido.XML)));

    const std::optional<QByteArray> retorno = ler(caminhoLocal(pastaArquivos, pedido.XML_RETORNO), &problema);
    if (!retorno)
        return falha(problema);
    // The protocol of this invoice: a reply may carry several.
    QByteArray protocolo;
    const QByteArray chave = "<chNFe>" + pedido.CHAVE_NFE.toLatin1() + "</chNFe>";
    for (qsizetype i = inicioElemento(*retorno, "protNFe"); i >= 0; i = inicioElemento(*retorno, "protNFe", i + 1)) {
        const QByteArray candidato = elemento(*retorno, "protNFe", i);
        if (candidato.contains(chave)) {
            protocolo = candidato;
            break;
        }
    }
    if (protocolo.isEmpty())
        return falha(QStringLiteral("o retorno %1 não contém o protocolo da chave %2")
                         .arg(caminhoLocal(pastaArquivos, pedido.XML_RETORNO), pedido.CHAVE_NFE));

    const IniFile ini(CreateIniFile());
    const QString versao = Config::lerTexto(ini, Config::NFe, "VersaoXML");
    QByteArray saida = "<nfeProc versao=\"" + versao.toUtf8() + "\" xmlns=\"" + QByteArray(NFeNamespace) + "\">";
    saida += pecaNFe;
    saida += protocolo;
    saida += "</nfeProc>";

    const QString destino = ArquivoXmlProc(pedido, pastaArquivos);
    const QString pasta = QFileInfo(destino).path();
    if (!QDir().mkpath(pasta))
        return falha(QStringLiteral("não foi possível criar a pasta %1").arg(pasta));
    if (!writeFileAtomically(destino, saida, &problema))
        return falha(problema);
    if (arquivo)
        *arquivo = destino;
    return true;
}
