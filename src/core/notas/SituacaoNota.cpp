/*
 * Turns an invoice's stored status into the text and colours of its list row, and its number,
 * series and recipient into a readable name. The functions work on their arguments alone and touch
 * neither the database nor the screen.
 */
#include "core/notas/SituacaoNota.h"

#include "core/notas/EstadoComandos.h"

AparenciaSituacao aparenciaSituacao(int status, const QString &situacaoNf)
{
    AparenciaSituacao a;
    switch (status) {
    case 1:
        // STATUS 1 alone does not settle the look: SITUACAO_NF tells an authorised invoice from a
        // cancelled one. With any other value there the result stays at its defaults, so the cell
        // shows the stored number.
        if (situacaoNf == QLatin1String("N") || situacaoNf == QLatin1String("N ")) {
            a.texto = QStringLiteral(" - Nota Autorizada - ");
            a.fundo = 0xC0DCC0;
            a.linhaInteira = true;
        } else if (notaCancelada(situacaoNf)) {
            a.texto = QStringLiteral(" - Cancelada - ");
            a.fundo = 0xFF0000;
            a.linhaInteira = true;
        }
        break;
    case 0:
        a.texto = QStringLiteral(" - Nota a Transmitir - ");
        a.fonteDoSistema = true;
        break;
    case -1:
        a.texto = QStringLiteral(" - Nota Rejeitada -  ");
        a.fonte = 0xFF0000;
        break;
    case 2:
        a.texto = QStringLiteral(" - Nota Inutilizada -  ");
        a.fundo = 0xC0C0C0;
        a.linhaInteira = true;
        break;
    case 4:
        a.texto = QStringLiteral(" - Nota em Processamento -  ");
        a.fonte = 0x0000FF;
        a.linhaInteira = true;
        break;
    case 3:
        a.texto = QStringLiteral(" - Nota Denegada -  ");
        a.fundo = 0xA6CAF0;
        a.linhaInteira = true;
        break;
    default:
        // An unknown status is left with an empty text and no colours, which also shows the stored
        // number.
        break;
    }
    return a;
}

QString textoTipoDocumento(int tpNf)
{
    return tpNf == 0 ? QStringLiteral(" Entrada  ") : QString::fromUtf8(" Saída  ");
}

QString identificacaoNota(const QString &numero, const QString &serie, const QString &destinatario)
{
    const QString n = numero.trimmed();
    // Trimmed first, so a number made of blanks counts as none.
    QString texto = n.isEmpty() ? QString::fromUtf8("NF-e sem número") : QString::fromUtf8("NF-e Nº ") + n;
    if (const QString s = serie.trimmed(); !s.isEmpty())
        texto += QString::fromUtf8(" - Série ") + s;
    if (const QString d = destinatario.trimmed(); !d.isEmpty())
        texto += QString::fromUtf8(" - Destinatário: ") + d;
    return texto;
}
