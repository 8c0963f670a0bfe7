/*
 * Takes a raw mail message apart so that tests can check its headers, text and attachments.
 * lerEmail reads the top headers, finds the boundary in Content-Type, cuts the body at the
 * delimiter lines and treats each piece as a small message with headers of its own. The same
 * header reader serves both levels.
 */
#include "support/smtp/LeitorEmail.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

QString decodificarPalavras(const QByteArray &valor)
{
    // The three groups are the charset, the encoding letter and the encoded text: in
    // "=?UTF-8?B?T2k=?=" they are UTF-8, B and T2k=, which decodes to "Oi".
    static const QRegularExpression palavra(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString texto = QString::fromLatin1(valor);
    // Blanks between two encoded words are not part of the text.
    texto.replace(QRegularExpression(QStringLiteral("\\?=\\s+=\\?")), QStringLiteral("?==?"));
    QString saida;
    qsizetype desde = 0;
    auto it = palavra.globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        saida += texto.mid(desde, m.capturedStart() - desde);
        // The Q form is percent-encoding with '=' as its sign and '_' for a blank. Underscores are
        // replaced before decoding, so that an encoded "=5F" still comes out as a real underscore.
        const QByteArray dados = m.captured(2).toUpper() == QLatin1String("B")
                                     ? QByteArray::fromBase64(m.captured(3).toLatin1())
                                     : QByteArray::fromPercentEncoding(m.captured(3).toLatin1().replace('_', ' '), '=');
        saida += QString::fromUtf8(dados);
        desde = m.capturedEnd();
    }
    // Adds the plain text after the last encoded word, or the whole value when there was none.
    return saida + texto.mid(desde);
}

// Headers up to the first empty line; returns where the body starts.
qsizetype lerCabecalhos(const QByteArray &bruto, QMap<QByteArray, QString> &cabecalhos)
{
    // Without an empty line the whole input counts as headers, and the returned position is its
    // end, which leaves an empty body.
    const qsizetype fim = bruto.indexOf("\r\n\r\n");
    const QByteArray bloco = fim < 0 ? bruto : bruto.left(fim);
    QByteArray nome, valor;
    // A header is stored only once the next one begins, because continuation lines may still
    // extend it. A repeated name replaces the earlier value.
    const auto guardar = [&] {
        if (!nome.isEmpty())
            cabecalhos.insert(nome.toLower(), decodificarPalavras(valor.trimmed()));
    };
    for (const QByteArray &linha : bloco.split('\n')) {
        const QByteArray l = linha.endsWith('\r') ? linha.chopped(1) : linha;
        // A leading blank or tab marks a folded line. It joins the current value with one space,
        // so "Subject: a" followed by " b" gives "a b".
        if (!l.isEmpty() && (l[0] == ' ' || l[0] == '\t')) {
            valor += ' ' + l.trimmed();
            continue;
        }
        guardar();
        const qsizetype dois = l.indexOf(':');
        // A line without a colon clears the name, so guardar drops it and its continuation lines.
        nome = dois < 0 ? QByteArray() : l.left(dois).trimmed();
        valor = dois < 0 ? QByteArray() : l.mid(dois + 1);
    }
    // The last header has no following line to trigger its storing.
    guardar();
    return fim < 0 ? bruto.size() : fim + 4;
}

QString parametro(const QString &cabecalho, const QString &nome)
{
    // The extended form is tried first and percent-decoded: filename*=UTF-8''nota%201.xml gives
    // "nota 1.xml". The plain form, with or without quotes, is the fallback.
    const QRegularExpression estendido(nome + QStringLiteral("\\*=(?:UTF-8|utf-8)''([^;\\s]+)"));
    const auto e = estendido.match(cabecalho);
    if (e.hasMatch())
        return QUrl::fromPercentEncoding(e.captured(1).toLatin1());
    const QRegularExpression simples(nome + QStringLiteral("=\"?([^\";]+)\"?"));
    const auto s = simples.match(cabecalho);
    return s.hasMatch() ? s.captured(1) : QString();
}

QByteArray decodificar(const QMap<QByteArray, QString> &cabecalhos, const QByteArray &corpo)
{
    // Base64 is the one encoding undone here; a body with another or none is returned unchanged.
    if (cabecalhos.value("content-transfer-encoding").trimmed().toLower() == QLatin1String("base64"))
        return QByteArray::fromBase64(QByteArray(corpo).replace("\r\n", "").replace("\n", ""));
    return corpo;
}

} // namespace

EmailLido lerEmail(const QByteArray &bruto)
{
    EmailLido e;
    const qsizetype inicio = lerCabecalhos(bruto, e.cabecalhos);
    const QString fronteira = parametro(e.cabecalhos.value("content-type"), QStringLiteral("boundary"));
    // A message without a boundary is returned with its headers alone and valido false.
    if (fronteira.isEmpty())
        return e;
    const QByteArray marca = "--" + fronteira.toLatin1();
    const QByteArray corpo = bruto.mid(inicio);
    QList<QByteArray> partes;
    qsizetype pos = corpo.indexOf(marca);
    while (pos >= 0) {
        const qsizetype abre = corpo.indexOf("\r\n", pos) + 2;
        // Two dashes right after the marker make it the closing delimiter, as in "--b--" for
        // boundary "b".
        if (corpo.mid(pos + marca.size(), 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with the marker and kept out of the part's data. A part with no delimiter after
        // it ends the reading with valido false.
        const qsizetype proxima = corpo.indexOf("\r\n" + marca, abre);
        if (proxima < 0)
            return e;
        partes.append(corpo.mid(abre, proxima - abre));
        // Skips that line break, so pos stands on the marker again.
        pos = proxima + 2;
    }
    for (const QByteArray &p : partes) {
        EmailLido::Parte parte;
        const qsizetype dados = lerCabecalhos(p, parte.cabecalhos);
        parte.dados = decodificar(parte.cabecalhos, p.mid(dados));
        const QString disposicao = parte.cabecalhos.value("content-disposition");
        if (disposicao.startsWith(QLatin1String("attachment"))) {
            parte.nomeArquivo = parametro(disposicao, QStringLiteral("filename"));
            e.anexos.append(parte);
        } else if (e.corpo.isEmpty() &&
                   parte.cabecalhos.value("content-type").startsWith(QLatin1String("text/plain"))) {
            e.corpo = QString::fromUtf8(parte.dados);
        }
    }
    e.valido = true;
    return e;
}
