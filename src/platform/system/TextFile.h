#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// Why a file could not be written at `path`, fit for the user: a sentence in
// Portuguese that names the folder and says what to do (a full disk, a folder
// without permission, one that does not exist...), then a line "Detalhe: "
// with the system's own text. `numero` is the system's error number; with 0
// the free space left in the folder tells a full disk.
QString causaGravacao(const QString &path, int numero, const QString &textoSistema = QString());

// The two parts of a text with a line "Detalhe: ": what comes before it and
// what follows it (empty when there is none).
std::pair<QString, QString> separarDetalhe(const QString &texto);
// Its converse: `causa`, then a line "Detalhe: " with `detalhe` when there is one.
QString juntarDetalhe(const QString &causa, const QString &detalhe);

class QFileDevice;

// Whole-file writes go through a temporary file that replaces the target only
// when everything was written, so a failure never leaves a half-written file.
// Returns false and sets `error` (when given, as causaGravacao gives it) on
// failure. The file has reached
// the disk (fdatasync) before it takes the name. A new file is written without
// looking at the name first; one that replaces another keeps its permissions.
[[nodiscard]] bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// What was written to the open file `arquivo` reaches the disk, and so do
// the names of its folder (fsync of both): call it before the file is renamed
// into place, so that a power cut after the rename finds the whole file under
// the name. False and `error` (when given) on failure.
[[nodiscard]] bool sincronizarNoDisco(QFileDevice &arquivo, QString *error = nullptr);
// fsync of a folder: names made, renamed or removed in it reach the disk.
[[nodiscard]] bool sincronizarPasta(const QString &pasta, QString *error = nullptr);

// Appends bytes to a file, creating it when missing. Returns false and sets
// `error` (as causaGravacao gives it) on failure.
[[nodiscard]] bool appendToFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// A text file as UTF-8 bytes: a UTF-8 byte-order mark is dropped, a UTF-16
// one selects that encoding (converted to UTF-8); without one the bytes are
// taken as they are (the system's 8-bit text). nullopt when it cannot be read,
// is not a regular file or is larger than TamanhoMaximoDocumento.
std::optional<QByteArray> lerTextoUtf8(const QString &path);

// The text as a line-by-line writer leaves it: every line break (CR LF, LF or
// a lone CR) becomes CR LF; with `quebraFinal`, a non-empty text that does not
// end with one gets a final CR LF.
QByteArray comoLinhasCrLf(const QByteArray &texto, bool quebraFinal);

// UTF-8 byte-order mark, for the files that carry one.
inline const QByteArray &utf8Bom()
{
    static const QByteArray bom("\xEF\xBB\xBF");
    return bom;
}
