#include "core/notas/EstadoComandos.h"

bool notaCancelada(const QString &situacaoNf)
{
    return situacaoNf.trimmed() == QLatin1String("S");
}

EstadoComandos estadoComandosNota(int status, const QString &situacaoNf, int nSeqEvento, const QString &numNf)
{
    EstadoComandos e;
    const bool cancelada = notaCancelada(situacaoNf);
    const bool autorizada = status == 1 && !cancelada;
    const bool aberta = !cancelada && (status == 0 || status == -1);
    const bool semNumero = numNf.trimmed().isEmpty();

    e.editar = aberta;
    e.transmitir = aberta || (!cancelada && status == 4);
    e.imprimir = autorizada || cancelada;
    e.enviarEmail = e.imprimir;
    e.exportarXml = e.imprimir;
    e.cancelamento = autorizada;
    e.cartaCorrecao = autorizada && nSeqEvento < MaximoCartasCorrecao;
    e.deletar = aberta && semNumero;
    e.inutilizar = aberta && !semNumero;
    return e;
}
