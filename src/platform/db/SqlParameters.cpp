/*
 * Rewrites named parameters as "?" in a single pass over the SQL text. toPositional copies
 * whatever skipNonCode recognises as a literal, quoted identifier or comment unchanged, and looks
 * for parameters only in between. For "A = :id and B = ?" it gives "A = ? and B = ?" with the
 * names "ID" and "".
 */
#include "platform/db/SqlParameters.h"

namespace {

bool isNameChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the literal, identifier or comment that starts at `i`, or
// `i` when none starts there.
qsizetype skipNonCode(const QString &s, qsizetype i)
{
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == c) {
                // In 'it''s' the pair is skipped as one, so the literal ends at the last quote and
                // not in the middle.
                if (j + 1 < s.size() && s[j + 1] == c) { // doubled quote inside
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // An unterminated literal runs to the end of the text, as does an unterminated comment
        // below.
        return s.size();
    }
    if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
        const qsizetype eol = s.indexOf(QLatin1Char('\n'), i);
        return eol < 0 ? s.size() : eol;
    }
    if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return i;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    PositionalSql out;
    QString text;
    text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype past = skipNonCode(sql, i);
        if (past != i) {
            text += QStringView(sql).mid(i, past - i);
            i = past;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < sql.size() && isNameChar(sql[j]))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            text += QLatin1Char('?');
            i = j;
            continue;
        }
        // A marker already in the text gets an empty name, which keeps names aligned with the
        // positions.
        if (c == QLatin1Char('?'))
            out.names << QString();
        text += c;
        ++i;
    }
    out.text = text.toUtf8();
    return out;
}
