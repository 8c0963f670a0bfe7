#include "regras/ArvoreNFe.h"

#include "platform/system/ArquivoRegular.h"
#include "platform/xml/LeituraProtegida.h"

#include <cstring>
#include <unordered_map>

namespace {

constexpr char NsNFe[] = "http://www.portalfiscal.inf.br/nfe";

const char *chars(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

bool noNamespaceNFe(const xmlNode *n)
{
    return n->ns && n->ns->href && std::strcmp(chars(n->ns->href), NsNFe) == 0;
}

// Copies a libxml2 tree into NoNFe: the elements of the NF-e namespace
// (those of other namespaces, the signature, are skipped whole), their
// attributes and the text of the leaves. A document keeps each name once in
// its dictionary, so a name becomes a QString once per reading.
class Copia {
public:
    void elemento(const xmlNode *e, NoNFe &no)
    {
        no.nome = nome(e->name);
        for (const xmlAttr *a = e->properties; a; a = a->next) {
            QString qualificado = nome(a->name);
            if (a->ns && a->ns->prefix)
                qualificado = QString::fromUtf8(chars(a->ns->prefix)) + QLatin1Char(':') + qualificado;
            no.atributos.append({qualificado, texto(a->children)});
        }
        std::size_t filhos = 0;
        for (const xmlNode *c = e->children; c; c = c->next)
            filhos += c->type == XML_ELEMENT_NODE && noNamespaceNFe(c);
        if (filhos == 0) {
            no.conteudo = texto(e->children).trimmed();
            return;
        }
        no.filhos.resize(filhos);
        std::size_t i = 0;
        for (const xmlNode *c = e->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && noNamespaceNFe(c))
                elemento(c, no.filhos[i++]);
        }
    }

private:
    const QString &nome(const xmlChar *n)
    {
        auto it = m_nomes.find(n);
        if (it == m_nomes.end())
            it = m_nomes.emplace(n, QString::fromUtf8(chars(n))).first;
        return it->second;
    }

    // The text of the text and CDATA nodes of a list of siblings.
    static QString texto(const xmlNode *c)
    {
        if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
            return QString::fromUtf8(chars(c->content));
        QByteArray t;
        for (; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
                t += chars(c->content);
        }
        return QString::fromUtf8(t);
    }

    std::unordered_map<const xmlChar *, QString> m_nomes;
};

} // namespace

const NoNFe *NoNFe::no(QStringView caminho) const
{
    const NoNFe *atual = this;
    for (qsizetype inicio = 0;;) {
        const qsizetype barra = caminho.indexOf(u'/', inicio);
        const QStringView parte = barra < 0 ? caminho.mid(inicio) : caminho.mid(inicio, barra - inicio);
        const NoNFe *achado = nullptr;
        for (const NoNFe &f : atual->filhos) {
            if (f.nome.size() == parte.size() && f.nome == parte) {
                achado = &f;
                break;
            }
        }
        if (!achado)
            return nullptr;
        atual = achado;
        if (barra < 0)
            return atual;
        inicio = barra + 1;
    }
}

QList<const NoNFe *> NoNFe::todos(QStringView caminho) const
{
    const qsizetype barra = caminho.lastIndexOf(u'/');
    const NoNFe *pai = barra < 0 ? this : no(caminho.left(barra));
    const QStringView ultimo = barra < 0 ? caminho : caminho.mid(barra + 1);
    QList<const NoNFe *> lista;
    if (!pai)
        return lista;
    for (const NoNFe &f : pai->filhos) {
        if (f.nome == ultimo)
            lista.append(&f);
    }
    return lista;
}

QString NoNFe::texto(QStringView caminho) const
{
    const NoNFe *n = no(caminho);
    return n ? n->conteudo : QString();
}

std::optional<Decimal> NoNFe::decimal(QStringView caminho) const
{
    const NoNFe *n = no(caminho);
    if (!n)
        return std::nullopt;
    return Decimal::parseXml(n->conteudo);
}

Decimal NoNFe::valor(QStringView caminho) const
{
    return decimal(caminho).value_or(Decimal());
}

QString NoNFe::atributo(const QString &nomeAtributo) const
{
    for (const auto &a : atributos) {
        if (a.first == nomeAtributo)
            return a.second;
    }
    return {};
}

const NoNFe *NoNFe::primeiroFilho() const
{
    return filhos.empty() ? nullptr : &filhos.front();
}

DocumentoNFe DocumentoNFe::ler(const QByteArray &xml)
{
    LeituraXml leitura = lerXmlProtegido(xml, TamanhoMaximoDocumento);
    if (leitura.falha == LeituraXml::Falha::Nenhuma)
        return daArvore(leitura.doc.get());
    DocumentoNFe doc;
    switch (leitura.falha) {
    case LeituraXml::Falha::Doctype:
        doc.m_erro = QStringLiteral("O arquivo traz uma declaração DOCTYPE, que um documento NF-e não admite.");
        break;
    case LeituraXml::Falha::GrandeDemais:
        doc.m_erro =
            QStringLiteral("O arquivo tem mais que o limite de %1 bytes e não foi lido.").arg(TamanhoMaximoDocumento);
        break;
    default:
        doc.m_erro = QStringLiteral("O arquivo não é um XML legível (linha %1): %2")
                         .arg(leitura.linha)
                         .arg(leitura.motivo.isEmpty() ? QStringLiteral("documento vazio") : leitura.motivo);
        break;
    }
    return doc;
}

DocumentoNFe DocumentoNFe::daArvore(const _xmlDoc *arvore)
{
    DocumentoNFe doc;
    const xmlNode *raiz = arvore ? xmlDocGetRootElement(arvore) : nullptr;
    if (raiz && !noNamespaceNFe(raiz)) {
        doc.m_erro = QStringLiteral("O arquivo não é uma NF-e: o elemento %1 não está no namespace da NF-e.")
                         .arg(QString::fromUtf8(chars(raiz->name)));
        return doc;
    }
    const auto filho = [](const xmlNode *pai, const char *nome) -> const xmlNode * {
        for (const xmlNode *c = pai ? pai->children : nullptr; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && noNamespaceNFe(c) && std::strcmp(chars(c->name), nome) == 0)
                return c;
        }
        return nullptr;
    };
    const xmlNode *nfe = nullptr;
    if (raiz && std::strcmp(chars(raiz->name), "NFe") == 0)
        nfe = raiz;
    else if (raiz && std::strcmp(chars(raiz->name), "nfeProc") == 0)
        nfe = filho(raiz, "NFe");
    const xmlNode *inf = filho(nfe, "infNFe");
    if (!inf) {
        doc.m_erro = QStringLiteral("O arquivo não é uma NF-e: esperava NFe ou nfeProc com infNFe, encontrei %1.")
                         .arg(raiz ? QString::fromUtf8(chars(raiz->name)) : QStringLiteral("um documento vazio"));
        return doc;
    }
    Copia().elemento(inf, doc.m_inf);
    for (const NoNFe *det : doc.m_inf.todos(u"det"))
        doc.m_itens.append({det->atributo(QStringLiteral("nItem")).toInt(), det});
    return doc;
}
