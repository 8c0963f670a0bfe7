#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A statement's text with its named parameters (":NAME", ":1") replaced by the
// positional markers Firebird takes ("?"), and the name of each position.
// Names are case-insensitive and kept in upper case; one name may occur
// several times. Colons inside string literals, quoted identifiers and
// comments are left alone ('10:20', "A:B", -- a:b).
struct PositionalSql {
    QByteArray text;   // UTF-8, as the Firebird API takes it
    QStringList names; // the name of each "?", in order
};

PositionalSql toPositional(const QString &sql);
