#pragma once

#include "support/xml/ElementTree.h"

#include <QStringList>
#include <memory>

class IXMLNode;

// Reads every attribute and element of `expected` through the binding rows of
// `bound` (getters of attribute and text rows, child getters, list items) and
// compares each value with the file's. Returns one line per fault: an element
// or attribute without a binding row (a missing or misnamed row), a value that
// differs, a list whose count differs. Elements that repeat where the table
// has a single child or text row are listed in `unreachable` (the model reaches
// only the first), not as faults.
QStringList walkThroughBindings(const ElementTree &expected, const std::shared_ptr<IXMLNode> &bound,
                                QStringList *unreachable = nullptr);
