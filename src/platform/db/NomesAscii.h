#pragma once

#include <QAnyStringView>
#include <QChar>
#include <QLatin1StringView>
#include <QString>

// Statement, parameter and column names are ASCII in practice: they are
// looked up as they come, in any encoding and letter case, without a copy.

// The code of one character of a text view of any encoding (a byte of UTF-8).
inline char32_t codigoDoCaractere(QChar c)
{
    return c.unicode();
}
inline char32_t codigoDoCaractere(QLatin1Char c)
{
    return uchar(c.toLatin1());
}
inline char32_t codigoDoCaractere(char c)
{
    return uchar(c);
}

// An ASCII name equals a stored upper-case name, letter case aside.
inline bool mesmoNomeAscii(QAnyStringView nome, const QString &guardado)
{
    return nome.visit([&](auto v) {
        if (v.size() != guardado.size())
            return false;
        for (qsizetype i = 0; i < v.size(); ++i) {
            char32_t c = codigoDoCaractere(v[i]);
            if (c >= U'a' && c <= U'z')
                c -= U'a' - U'A';
            if (c != guardado[i].unicode())
                return false;
        }
        return true;
    });
}
