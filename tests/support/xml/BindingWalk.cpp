/*
 * Checks that the XML binding classes read the same content as an independently held tree of the
 * document. The walk follows the expected tree, looks up a binding row for each child and each
 * attribute other than namespace declarations, and compares what the row reads with what the file
 * has. element and childElement call each other down the tree, and lists compares item counts
 * after an element's children are done. Differences are collected as text with their path, so one
 * run can report many of them.
 */
#include "support/xml/BindingWalk.h"

#include "platform/xml/XmlNode.h"

#include <QMap>

namespace {

const XmlBindingRow *rowNamed(const XmlBindingRows &rows, XmlRowKind kind, const QString &name)
{
    for (const XmlBindingRow &row : rows) {
        // An attribute and a child element may share a name, so the two groups are searched apart.
        // Any kind other than Attribute asks for an element row: a search with Text also finds
        // Child, List and TextList rows.
        const bool sameKind =
            kind == XmlRowKind::Attribute ? row.kind == XmlRowKind::Attribute : row.kind != XmlRowKind::Attribute;
        if (sameKind && QLatin1String(row.name) == name)
            return &row;
    }
    return nullptr;
}

struct Walk {
    QStringList faults;
    // May be null, in which case repeated elements that a single-value row cannot reach are passed
    // over without a record.
    QStringList *unreachable;

    void element(const ElementTree &expected, IXMLNode &bound, const QString &path)
    {
        // The binding table is read from TXMLNode, so the bound element must be an object of that
        // class.
        auto *node = dynamic_cast<TXMLNode *>(&bound);
        const XmlBindingRows &rows = node->BindingRows();
        // A wrong name is recorded, but the walk goes on with the attributes and children.
        if (bound.LocalName() != expected.name)
            faults << QStringLiteral("%1: bound element is %2").arg(path, bound.LocalName());

        for (const auto &[name, value] : expected.attributes) {
            // Namespace declarations are not data of the layout, so no row is expected for them.
            if (name.startsWith(QLatin1String("xmlns")))
                continue;
            const XmlBindingRow *row = rowNamed(rows, XmlRowKind::Attribute, name);
            if (!row) {
                faults << QStringLiteral("%1/@%2: no binding row").arg(path, name);
                continue;
            }
            const QString read = row->get(bound);
            if (read != value)
                faults << QStringLiteral("%1/@%2: read \"%3\", file has \"%4\"").arg(path, name, read, value);
        }

        if (expected.children.empty()) {
            // A bound element holding only text (SignatureValue): its value is the element text.
            if (!expected.text.trimmed().isEmpty() && bound.Text() != expected.text)
                faults << QStringLiteral("%1: text \"%2\", file has \"%3\"").arg(path, bound.Text(), expected.text);
            return;
        }

        QMap<QString, int> seen;
        for (const ElementTree &child : expected.children) {
            // Numbers children by name from zero, whatever stands between them: a, b, a become
            // a[0], b[0], a[1]. The same number later serves as the index into the bound list.
            const int occurrence = seen[child.name]++;
            const QString childPath = QStringLiteral("%1/%2[%3]").arg(path, child.name).arg(occurrence);
            const XmlBindingRow *row = rowNamed(rows, XmlRowKind::Text, child.name);
            if (!row) {
                faults << QStringLiteral("%1: no binding row").arg(childPath);
                continue;
            }
            // Catching here limits an exception to one child: it becomes a fault with that child's
            // path, and the siblings are still compared.
            try {
                childElement(child, *row, bound, occurrence, childPath);
            } catch (const std::exception &error) {
                faults << QStringLiteral("%1: %2").arg(childPath, QString::fromUtf8(error.what()));
            }
        }
        // Must follow the loop, because seen holds the full counts only then.
        lists(rows, bound, seen, path);
    }

    void childElement(const ElementTree &child, const XmlBindingRow &row, IXMLNode &bound, int occurrence,
                      const QString &childPath)
    {
        switch (row.kind) {
        case XmlRowKind::Text: {
            // A Text row reads a single value, so a second element of that name cannot be reached
            // through it. That goes to unreachable and is not a fault.
            if (occurrence > 0) {
                if (unreachable)
                    *unreachable << childPath;
                break;
            }
            const QString read = row.get(bound);
            if (read != child.text)
                faults << QStringLiteral("%1: read \"%2\", file has \"%3\"").arg(childPath, read, child.text);
            break;
        }
        case XmlRowKind::Child:
            // A Child row likewise leads to one element, so repeats are recorded without
            // descending into them.
            if (occurrence > 0) {
                if (unreachable)
                    *unreachable << childPath;
                break;
            }
            element(child, *row.child(bound), childPath);
            break;
        case XmlRowKind::List: {
            auto list = row.list(bound);
            // Descends into the list item at the child's own position, which also checks that the
            // list keeps the order of the file.
            element(child, *list->Nodes(occurrence), childPath);
            break;
        }
        case XmlRowKind::TextList: {
            auto list = row.list(bound);
            // Items of a TextList hold plain text, so they are compared here without a further
            // descent.
            const QString read = list->Nodes(occurrence)->Text();
            if (read != child.text)
                faults << QStringLiteral("%1: read \"%2\", file has \"%3\"").arg(childPath, read, child.text);
            break;
        }
        // Does not occur, since element looks these rows up with a kind that excludes attributes.
        case XmlRowKind::Attribute:
            break;
        }
    }

    void lists(const XmlBindingRows &rows, IXMLNode &bound, const QMap<QString, int> &seen, const QString &path)
    {
        // Every list must count exactly the items of the file.
        for (const XmlBindingRow &row : rows) {
            if (row.kind != XmlRowKind::List && row.kind != XmlRowKind::TextList)
                continue;
            // A name that never occurred gives 0, so a list absent from the file must be empty.
            // This finds surplus items, which the walk over the file's children cannot notice:
            // with two in the file and a count of 3, a fault is added.
            const int inFile = seen.value(QLatin1String(row.name));
            const int counted = row.list(bound)->Count();
            if (counted != inFile)
                faults << QStringLiteral("%1/%2: list counts %3 items, file has %4")
                              .arg(path, QLatin1String(row.name))
                              .arg(counted)
                              .arg(inFile);
        }
    }
};

} // namespace

QStringList walkThroughBindings(const ElementTree &expected, const std::shared_ptr<IXMLNode> &bound,
                                QStringList *unreachable)
{
    Walk walk{{}, unreachable};
    // Catches what is thrown outside the handling of a single child, such as while reading the
    // root's attributes or counting its lists. Faults found before that are still returned.
    try {
        walk.element(expected, *bound, expected.name);
    } catch (const std::exception &error) {
        walk.faults << QStringLiteral("exception: %1").arg(QString::fromUtf8(error.what()));
    }
    return walk.faults;
}
