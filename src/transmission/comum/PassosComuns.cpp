/*
 * Checks name pieces and folders, creates folders, and words the boxes that report a failed step.
 * A cause travels as a CausaFalha: causaDoErro splits an error's text into cause and detail,
 * textoComCausa lays them out between the step's own lines, and caixaFalha shows the result. The
 * two folder functions show their own message before returning false, so a caller only has to
 * stop.
 */
#include "transmission/comum/PassosComuns.h"

#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/system/TextFile.h"
#include "transmission/soap/ServicosNFe.h"

#include <QDir>
#include <QFileInfo>

QString parteNomeArquivo(const QString &nome)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name is kept whole from position 0;
    // in a mixed path such as "C:\a/b.xml" the later separator wins.
    const qsizetype barra = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    return nome.mid(barra + 1);
}

bool parteNomeSegura(const QString &parte)
{
    // Only the exact names "." and ".." are refused: "a..b" has no separator and stays within its
    // folder.
    return !parte.isEmpty() && !parte.contains(QLatin1Char('/')) && !parte.contains(QLatin1Char('\\')) &&
           parte != QLatin1String("..") && parte != QLatin1String(".");
}

QString mesArquivo(const QDate &dia)
{
    return dia.toString(QStringLiteral("MMyyyy"));
}

void caixaAtencao(const QString &linha1, const QString &linha2)
{
    dialogs().messageBox(linha2.isEmpty() ? linha1 : linha1 + QLatin1Char('\r') + linha2, QStringLiteral("Atenção!"),
                         Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
}

QString textoComCausa(const QString &linha1, const CausaFalha &causa, const QString &linha2)
{
    QString texto = linha1;
    // Each part is tested on its own, so an absent one leaves no blank line: "A", cause "B", no
    // detail and "C" give "A\rCausa: B\rC".
    if (!causa.vazia())
        texto += QStringLiteral("\rCausa: ") + causa.causa;
    if (!causa.detalhe.isEmpty())
        texto += QStringLiteral("\rDetalhe: ") + causa.detalhe;
    if (!linha2.isEmpty())
        texto += QLatin1Char('\r') + linha2;
    return texto;
}

CausaFalha causaDoErro(const QString &texto)
{
    const auto [causa, detalhe] = separarDetalhe(texto.trimmed());
    return {causa.trimmed(), detalhe.trimmed()};
}

CausaFalha causaDoErro(const std::exception &erro)
{
    // Read as UTF-8, the encoding toStdString writes when the exceptions are built from a QString.
    return causaDoErro(QString::fromUtf8(erro.what()));
}

void caixaFalha(const QString &linha1, const CausaFalha &causa, const QString &linha2)
{
    dialogs().messageBox(textoComCausa(linha1, causa, linha2), QStringLiteral("Atenção!"), Dialogs::Icon::Information,
                         Dialogs::Ok, Dialogs::Ok);
}

void mensagemCodigoServico(int codigo, const CausaFalha &causa)
{
    switch (codigo) {
    case ExcecaoNaGravacao:
        caixaFalha(QStringLiteral("-3 - Exceção dispara durante a transmissao."), causa,
                   QStringLiteral("Verifique permissão no diretorio de arquivo de retorno e tente novamente..."));
        break;
    case ErroNaTransmissao:
        caixaFalha(QStringLiteral("-2 - Erro durante a transmissao"), causa,
                   QStringLiteral("Verifique e tente novamente..."));
        break;
    case ArquivoEntradaInexistente:
        caixaFalha(QStringLiteral("-1 - Arquivo xml inexistente"), causa,
                   QStringLiteral("Verifique e tente novamente..."));
        break;
    default:
        break;
    }
}

bool pastaArquivosValida(const QString &pasta, QString *limpa)
{
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(pasta.trimmed()));
    // Tested after cleaning, so that "./" is caught as "." and a path that climbs back to the root
    // is caught by isRoot.
    if (pasta.trimmed().isEmpty() || p.isEmpty() || QDir(p).isRoot() || p == QLatin1String(".")) {
        dialogs().showMessage(QStringLiteral(
            "A pasta de arquivos da NF-e não está definida: informe a pasta de arquivos no cadastro do emitente "
            "e selecione uma nota ou um emitente antes de continuar."));
        return false;
    }
    if (limpa)
        *limpa = p;
    return true;
}

bool criarPastas(const QStringList &pastas)
{
    for (const QString &p : pastas) {
        if (QFileInfo(p).isDir() || QDir().mkpath(p))
            continue;
        // Folders created earlier in the list stay in place.
        dialogs().showMessage(QStringLiteral("Não foi possível criar a pasta %1.").arg(p));
        return false;
    }
    return true;
}
