/*
 * Seeds a fresh database with one issuer and one invoice and ties their file paths to the
 * transmission environment. The constructor runs the inserts after the environment and database
 * members exist; the other methods work on the same program folder and fixed clock.
 */
#include "CenarioEventos.h"

#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"
#include "support/TestEnv.h"

CenarioEventos::CenarioEventos(SefazDouble &sefaz) : amb(sefaz), chave(AmbienteTransmissao::chaveDeAcesso(35, 77))
{
    CreateIniFile();
    // The batch counter starts at 4, so the first event batch of a test takes number 5.
    banco.executar(
        QString(
            "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, COD_UF, UF, SERIE_NF, MODELO_NF, "
            "PATH_ARQUIVOS, COD_ENVLOTE_EVENTO) values (1, 'Empresa A Ltda', '12.345.678/0001-95', 35, 'SP', 1, 55, "
            "'%1', 4);"
            "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CHAVE_NFE, CNPJ_EMITENTE, "
            "COD_UF_EMITENTE, TP_AMB, num_Prot, nSeqEvento, STATUS, SITUACAO_NF, sitNFe) values (501, 1, '55', '1', "
            "'77', "
            "'%2', '12.345.678/0001-95', 35, 2, '135260000000077', 0, 1, 'N', 6);")
            .arg(pastaArquivos(), chave));
}

// Only builds the path, as pastaMes does; neither creates a folder, so tests can check that
// nothing was written.
QString CenarioEventos::pastaArquivos() const
{
    return amb.programa.path() + "/arquivos";
}

QString CenarioEventos::pastaMes(const QString &sub) const
{
    return pastaArquivos() + "/" + amb.relogio.now().toString("MMyyyy") + "/" + sub;
}

void CenarioEventos::configurar(const QString &secao, const QString &nome, const QString &valor)
{
    IniFile ini(CreateIniFile());
    ini.WriteString(secao, nome, valor);
}

void CenarioEventos::guardarArtefatos(const QString &teste) const
{
    keepArtifactsUnder(pastaArquivos(), teste);
}
