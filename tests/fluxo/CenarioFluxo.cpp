/*
 * Sets up the disk and database state a workflow test starts from, and records the follow-ups the
 * workflow asks for. The files folder is derived from the program folder in one place, and the
 * constructor stores that same path in the issuer's row, so paths built by a test agree with the
 * configured one. Log rows and hook calls come back as plain strings that a test can compare in
 * order.
 */
#include "CenarioFluxo.h"

#include "platform/ini/IniFile.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"

#include <QDir>

CenarioFluxo::CenarioFluxo()
{
    geracao.relogio.set(QDateTime(QDate(2026, 4, 10), QTime(12, 0)));
    writeAll(programFolder() + "/DefCertificado.res", "0\r\n");
    QDir().mkpath(pastaArquivos());
    // A support mailbox: the workflow offers its error reports.
    IniFile(programFolder() + "/QmNFeConfig.ini").WriteString("Email", "Suporte", "suporte@fabricante.test");
    sql(QString("update SINTEGRA_INFO set PATH_ARQUIVOS = '%1' where COD_SINTEGRA_INFO = 1;").arg(pastaArquivos()));
}

QString CenarioFluxo::pastaArquivos() const
{
    return programFolder() + "/arquivos";
}

QString CenarioFluxo::pastaMes(const QString &sub) const
{
    return pastaMes(geracao.relogio.now(), sub);
}

QString CenarioFluxo::pastaMes(const QDateTime &quando, const QString &sub) const
{
    // Upper-case MM is the month (mm would be minutes): 10/04/2026 with sub "x" gives <files
    // folder>/042026/x.
    return pastaArquivos() + "/" + quando.toString("MMyyyy") + "/" + sub;
}

QStringList CenarioFluxo::log(int codPedidos)
{
    QStringList r;
    const int n = valor(QString("select count(*) from LOGNFE where COD_PEDIDOS = %1").arg(codPedidos)).toInt();
    for (int i = 0; i < n; ++i) {
        // One row is fetched per pass, so the order must be total: RDB$DB_KEY separates rows with
        // equal DATAHORA, which could otherwise repeat or go missing between offsets. Without
        // coalesce, one null column would make the whole joined line null.
        const QString linha = valor(QString("select FNC_NFE || '|' || coalesce(nNF, '') || '|' || "
                                            "coalesce(STATUS_TRANSMISSAO, '') || '|' || coalesce(STATUS_RETORNO, '') "
                                            "|| '|' || coalesce(XML_TRANSMISSAO, '') || '|' || "
                                            "coalesce(XML_RETORNO, '') || '|' || coalesce(VERSAODLL, '') from LOGNFE "
                                            "where COD_PEDIDOS = %1 order by DATAHORA, RDB$DB_KEY "
                                            "offset %2 rows fetch next 1 rows only")
                                        .arg(codPedidos)
                                        .arg(i));
        r << linha;
    }
    return r;
}

void CenarioFluxo::guardarArtefatos(const QString &teste) const
{
    keepArtifactsUnder(pastaArquivos(), teste);
}

SeguimentosFluxo Seguimentos::ganchos()
{
    SeguimentosFluxo s;
    // The hooks capture this, so the recorder must outlive them and stay at its address.
    s.mostrarPainel = [this](const PainelRetorno &p) {
        chamadas << "painel:" + p.rotulo;
        paineis << p;
    };
    s.reabrirLista = [this](const NotaDoFluxo &) { chamadas << "lista"; };
    s.mostrarNota = [this](const NotaDoFluxo &) { chamadas << "nota"; };
    s.enviarEmail = [this](const NotaDoFluxo &) { chamadas << "email"; };
    s.relatorioErroRetorno = [this](const NotaDoFluxo &) { chamadas << "erroRetorno"; };
    s.relatorioErroConsulta = [this](const NotaDoFluxo &) { chamadas << "erroConsulta"; };
    return s;
}
