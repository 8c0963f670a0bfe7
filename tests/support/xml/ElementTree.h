#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

// An element tree read with Qt's stream reader: an oracle that shares no code
// with the runtime under test. Text is kept only for elements without child
// elements; whitespace between elements is dropped.
struct ElementTree {
    QString ns;
    QString name;                              // local name
    QList<QPair<QString, QString>> attributes; // name (qualified), value; no namespace declarations
    QString text;
    std::vector<ElementTree> children;

    // The first element (depth-first, this one included) with that local name and namespace.
    const ElementTree *find(const QString &localName, const QString &namespaceUri) const;
};

// The document element of the XML; throws std::runtime_error when it does not parse.
ElementTree parseElementTree(const QByteArray &xml);

// The first difference between two trees (names, namespaces, attributes,
// child order, texts) as "path: what differs", or an empty text when equal.
QString treeDifference(const ElementTree &expected, const ElementTree &actual);
