#include "transmission/soap/RespostaSoap.h"

#include "platform/system/TextFile.h"

#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

using Escopo = QList<QXmlStreamNamespaceDeclarations>;

QXmlStreamNamespaceDeclarations achatar(const Escopo &escopo)
{
    QXmlStreamNamespaceDeclarations todas;
    for (const QXmlStreamNamespaceDeclarations &nivel : escopo)
        todas += nivel;
    return todas;
}

QString escaparAtributo(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

// Whether the element text parses on its own, unprefixed, in its own namespace.
bool autonomo(const QString &elemento, const QString &ns)
{
    QXmlStreamReader r(elemento);
    bool raiz = true;
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && raiz) {
            raiz = false;
            if (!r.prefix().isEmpty() || r.namespaceUri() != ns)
                return false;
        }
    }
    return !r.hasError();
}

// Writes the element out again with its namespace as the default one; the
// declarations in scope where it was found stand on a wrapper so that every
// prefix it uses resolves.
QString reescrever(const QString &elemento, const QXmlStreamNamespaceDeclarations &externos)
{
    QString envolto = QStringLiteral("<w");
    for (const QXmlStreamNamespaceDeclaration &d : externos) {
        if (d.prefix().isEmpty())
            envolto += QStringLiteral(" xmlns=\"%1\"").arg(escaparAtributo(d.namespaceUri().toString()));
        else
            envolto += QStringLiteral(" xmlns:%1=\"%2\"")
                           .arg(d.prefix().toString(), escaparAtributo(d.namespaceUri().toString()));
    }
    envolto += QLatin1Char('>') + elemento + QStringLiteral("</w>");

    QXmlStreamReader r(envolto);
    QString saida;
    QXmlStreamWriter w(&saida);
    int profundidade = -2;   // the wrapper is level -1
    QString nsRaiz;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++profundidade;
            if (profundidade == 0) {
                nsRaiz = r.namespaceUri().toString();
                if (!nsRaiz.isEmpty())
                    w.writeDefaultNamespace(nsRaiz);
            } else if (profundidade > 0) {
                for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations()) {
                    if (d.prefix().isEmpty())
                        w.writeDefaultNamespace(d.namespaceUri().toString());
                    else if (d.namespaceUri() != nsRaiz)
                        w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
                }
            }
            if (profundidade >= 0) {
                w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    if (a.namespaceUri().isEmpty())
                        w.writeAttribute(a.name().toString(), a.value().toString());
                    else
                        w.writeAttribute(a.namespaceUri().toString(), a.name().toString(), a.value().toString());
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (profundidade >= 0)
                w.writeEndElement();
            --profundidade;
            break;
        case QXmlStreamReader::Characters:
            if (profundidade >= 0) {
                if (r.isCDATA())
                    w.writeCDATA(r.text().toString());
                else
                    w.writeCharacters(r.text().toString());
            }
            break;
        default:
            break;
        }
    }
    return r.hasError() ? QString() : saida;
}

std::optional<QString> procurar(const QString &texto, const QString &nome, const QString &filho, bool interno);

// An answer that came as escaped text: the parser already resolved the markup
// entities once; what is left are the accented-letter entities.
std::optional<QString> procurarEscapado(const QString &conteudo, const QString &nome, const QString &filho)
{
    // Blanks around it are no part of the answer, and before its own XML
    // declaration they would make the text unreadable.
    return procurar(DecodificarEntidadesXml(conteudo.trimmed(), true), nome, filho, true);
}

std::optional<QString> procurar(const QString &texto, const QString &nome, const QString &filho, bool interno)
{
    QXmlStreamReader r(texto);
    Escopo escopo;
    QString corrido;            // consecutive character data
    QStringList escapados;      // texts that may hold the answer escaped
    auto guardarCorrido = [&] {
        if (!interno && corrido.contains(QLatin1Char('<')) && corrido.contains(nome))
            escapados << corrido;
        corrido.clear();
    };
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::Characters) {
            corrido += r.text();
            continue;
        }
        guardarCorrido();
        if (t == QXmlStreamReader::EndElement) {
            if (!escopo.isEmpty())
                escopo.removeLast();
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        escopo.append(r.namespaceDeclarations());
        if (r.name() != nome)
            continue;

        // The reader's offset stands right after the start tag, which begins
        // at the last "<" before it ("<" cannot occur in attribute values).
        const qsizetype inicio = texto.lastIndexOf(QLatin1Char('<'), qsizetype(r.characterOffset()) - 1);
        const QString ns = r.namespaceUri().toString();
        int profundidade = 1;
        bool temFilho = false;
        QString direto;   // the element's own character data
        while (!r.atEnd() && profundidade > 0) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                if (profundidade == 1 && r.name() == filho)
                    temFilho = true;
                ++profundidade;
                break;
            case QXmlStreamReader::EndElement:
                --profundidade;
                break;
            case QXmlStreamReader::Characters:
                if (profundidade == 1)
                    direto += r.text();
                break;
            default:
                break;
            }
        }
        if (r.hasError())
            break;
        escopo.removeLast();
        if (filho.isEmpty() || temFilho) {
            const QString elemento = texto.mid(inicio, qsizetype(r.characterOffset()) - inicio);
            if (autonomo(elemento, ns))
                return elemento;
            QXmlStreamNamespaceDeclarations externos = achatar(escopo);
            const QString reescrito = reescrever(elemento, externos);
            if (!reescrito.isEmpty())
                return reescrito;
            continue;
        }
        // A wrapper whose child arrived escaped: the child, back in its wrapper.
        if (!interno && direto.contains(QLatin1Char('<'))) {
            if (const std::optional<QString> dentro = procurarEscapado(direto, filho, QString()))
                return QStringLiteral("<%1 xmlns=\"%2\">%3</%1>").arg(nome, escaparAtributo(ns), *dentro);
        }
    }
    guardarCorrido();
    for (const QString &e : std::as_const(escapados))
        if (const std::optional<QString> dentro = procurarEscapado(e, nome, filho))
            return dentro;
    return std::nullopt;
}

struct Entidade {
    const char *nome;
    const char16_t *letra;
};
const Entidade EntidadesAcentuadas[] = {
    {"&aacute;", u"á"}, {"&Aacute;", u"Á"}, {"&acirc;", u"â"},  {"&Acirc;", u"Â"},  {"&atilde;", u"ã"},
    {"&Atilde;", u"Ã"}, {"&agrave;", u"à"}, {"&Agrave;", u"À"}, {"&eacute;", u"é"}, {"&Eacute;", u"É"},
    {"&ecirc;", u"ê"},  {"&Ecirc;", u"Ê"},  {"&iacute;", u"í"}, {"&Iacute;", u"Í"}, {"&oacute;", u"ó"},
    {"&Oacute;", u"Ó"}, {"&otilde;", u"õ"}, {"&Otilde;", u"Õ"}, {"&ocirc;", u"ô"},  {"&Ocirc;", u"Ô"},
    {"&uacute;", u"ú"}, {"&Uacute;", u"Ú"}, {"&uuml;", u"ü"},   {"&Uuml;", u"Ü"},   {"&ccedil;", u"ç"},
    {"&Ccedil;", u"Ç"},
};

} // namespace

std::optional<QByteArray> ExtrairElementoXml(const QByteArray &resposta, const QString &nome, const QString &filho)
{
    QString texto = QString::fromUtf8(resposta);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    if (texto.trimmed().isEmpty() || nome.isEmpty())
        return std::nullopt;
    const std::optional<QString> achado = procurar(texto, nome, filho, false);
    if (!achado)
        return std::nullopt;
    return achado->toUtf8();
}

QString DecodificarEntidadesXml(const QString &texto, bool decodificar)
{
    QString r = texto;
    if (decodificar) {
        for (const Entidade &e : EntidadesAcentuadas)
            r.replace(QLatin1String(e.nome), QString::fromUtf16(e.letra));
    } else {
        r.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('\''), QLatin1String("&#39;"));
    }
    return r;
}

bool ConverterParaUtf8ComBom(QByteArray &texto)
{
    texto.prepend(utf8Bom());
    return true;
}
