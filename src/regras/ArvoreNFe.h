#pragma once

#include "platform/decimal/Decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

struct _xmlDoc;

// A read-only tree of an NF-e document, enough for the business rules: the
// elements of the NF-e namespace under infNFe, their attributes and the text
// of the leaves. Paths are local names joined by "/" ("ide/tpAmb").

struct NoNFe {
    QString nome;
    QString conteudo; // leaves only
    QList<QPair<QString, QString>> atributos;
    std::vector<NoNFe> filhos;

    // The first element at `caminho` below this one, or nullptr.
    const NoNFe *no(QStringView caminho) const;
    // Every element at `caminho` ("dup" or "fat/dup"), in document order.
    QList<const NoNFe *> todos(QStringView caminho) const;
    bool tem(QStringView caminho) const { return no(caminho) != nullptr; }
    // The text at `caminho`, "" when absent.
    QString texto(QStringView caminho) const;
    // The value at `caminho` read as a decimal with "." (nullopt when absent or not a number).
    std::optional<Decimal> decimal(QStringView caminho) const;
    // The same, absent or unreadable counting as zero.
    Decimal valor(QStringView caminho) const;
    QString atributo(const QString &nome) const;
    // The only child element (ICMS/ICMS00, PIS/PISAliq...), or nullptr.
    const NoNFe *primeiroFilho() const;
};

struct ItemNFe {
    int nItem = 0;
    const NoNFe *det = nullptr;
};

// Items point into the tree: a document moves but is not copied.
class DocumentoNFe {
public:
    DocumentoNFe() = default;
    DocumentoNFe(const DocumentoNFe &) = delete;
    DocumentoNFe &operator=(const DocumentoNFe &) = delete;
    DocumentoNFe(DocumentoNFe &&) = default;
    DocumentoNFe &operator=(DocumentoNFe &&) = default;

    // Reads an NFe, or an nfeProc holding one, signed or not. A DOCTYPE, a
    // document that does not parse or that is not an NF-e leaves erro() set.
    static DocumentoNFe ler(const QByteArray &xml);
    // The same from a document already in memory (the one being generated).
    static DocumentoNFe daArvore(const _xmlDoc *arvore);

    const QString &erro() const { return m_erro; }
    // The infNFe element.
    const NoNFe &inf() const { return m_inf; }
    QString texto(QStringView caminho) const { return m_inf.texto(caminho); }
    Decimal valor(QStringView caminho) const { return m_inf.valor(caminho); }
    bool tem(QStringView caminho) const { return m_inf.tem(caminho); }
    const QList<ItemNFe> &itens() const { return m_itens; }

private:
    NoNFe m_inf;
    QList<ItemNFe> m_itens;
    QString m_erro;
};
