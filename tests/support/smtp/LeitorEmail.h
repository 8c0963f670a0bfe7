#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// A received message read back: headers (unfolded, encoded words decoded),
// the text body and the attachments of a multipart/mixed message, decoded.
struct EmailLido {
    struct Parte {
        QMap<QByteArray, QString> cabecalhos; // lower-case names
        QString nomeArquivo;                  // filename or filename* of the disposition
        QByteArray dados;                     // decoded
    };
    QMap<QByteArray, QString> cabecalhos; // lower-case names
    QString corpo;                        // the first text/plain part, decoded
    QList<Parte> anexos;                  // parts with a disposition "attachment", in order
    bool valido = false;
};

EmailLido lerEmail(const QByteArray &bruto);
