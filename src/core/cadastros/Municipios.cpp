#include "core/cadastros/Municipios.h"

#include "platform/db/IBQuery.h"

QString PadraoMunicipiosDaUf(int codUfIbge)
{
    return QString::number(codUfIbge) + QLatin1Char('%');
}

void FiltrarMunicipiosPorUf(IBQuery &qryMunicipio, int codUfIbge)
{
    qryMunicipio.Close();
    qryMunicipio.setSQL(
        QStringLiteral("Select * from MUNICIPIO where COD_MUN <> 0 and CAST(COD_MUN_IBGE AS VARCHAR(7)) LIKE :1"));
    qryMunicipio.addSQL(QStringLiteral("order by DESC_MUN"));
    qryMunicipio.ParamByName("1").AsString(PadraoMunicipiosDaUf(codUfIbge));
    qryMunicipio.Open();
}
