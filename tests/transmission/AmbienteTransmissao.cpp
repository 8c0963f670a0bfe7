/*
 * Builds the surroundings of a transmission test and the signed files it sends. The constructor
 * installs the fixed clock and points the program folder at the double; the destructor removes the
 * clock. The document builders fill a fixture template, write it into the month folder and sign it
 * there, with access keys computed by chaveDeAcesso.
 */
#include "AmbienteTransmissao.h"

#include "transmission/signing/Assinatura.h"

#include <QDir>
#include <QFile>

namespace {

// Weights run 2 to 9 from the rightmost digit and start over at 2. For "12" the sum is 2*2 + 1*3 =
// 7, so the digit is 11 - 7 = 4; remainders 0 and 1 give 0.
int mod11(const QString &digitos)
{
    int soma = 0, peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

struct Estado {
    int uf;
    const char *sigla;
    const char *municipio;
};
const Estado Estados[] = {{35, "SP", "3550308"}, {29, "BA", "2927408"}, {31, "MG", "3106200"},
                          {41, "PR", "4106902"}, {50, "MS", "5002704"}, {43, "RS", "4314902"},
                          {33, "RJ", "3304557"}, {21, "MA", "2111300"}, {52, "GO", "5208707"}};

// A state outside the table ends the test program through qFatal, so a new state needs its row
// above first.
const Estado &estado(int uf)
{
    for (const Estado &e : Estados)
        if (e.uf == uf)
            return e;
    qFatal("no test data for state %d", uf);
}

// Does not create folders: the parent must exist, which pasta() sees to for the document builders.
bool escrever(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

QString fixture(const QString &name)
{
    return sourceDir() + "/tests/transmission/fixtures/" + name;
}

AmbienteTransmissao::AmbienteTransmissao(SefazDouble &sefaz) : relogio(QDateTime(QDate::currentDate(), QTime(12, 0)))
{
    installClock(&relogio);
    sefaz.setScenario({}); // nothing left over from an earlier test
    sefaz.installFor(programa.path());
    escrever(programa.file("DefCertificado.res"), "0\r\n");
}

AmbienteTransmissao::~AmbienteTransmissao()
{
    // The installed clock is a member of this object, so it is taken out before the member is
    // destroyed.
    installClock(nullptr);
}

QString AmbienteTransmissao::hoje() const
{
    return relogio.now().toString("ddMMyyyy");
}

QString AmbienteTransmissao::pasta(const QString &passo) const
{
    const QString p = programa.path() + "/arquivos/" + relogio.now().toString("MMyyyy") + "/" + passo;
    QDir().mkpath(p);
    return p;
}

// The base has 43 digits. For state 35 and number 77 its weighted sum is 681, the remainder by 11
// is 10 and the check digit is 1.
QString AmbienteTransmissao::chaveDeAcesso(int uf, int nNF)
{
    // cUF, AAMM of the emission (2026-04), CNPJ, model, series, number, emission type, numeric code.
    const QString base = QString("%1").arg(uf, 2, 10, QChar('0')) + "2604" + "12345678000195" + "55" + "001" +
                         QString("%1").arg(nNF, 9, 10, QChar('0')) + "1" + "12345678";
    return base + QString::number(mod11(base));
}

QString AmbienteTransmissao::nfeAssinada(int uf, int nNF, QString *chave) const
{
    const Estado &e = estado(uf);
    const QString k = chaveDeAcesso(uf, nNF);
    QByteArray xml = readAll(fixture("nfe-modelo.xml"));
    xml.replace("@CHAVE@", k.toUtf8())
        .replace("@CUF@", QByteArray::number(uf))
        .replace("@CNF@", "12345678")
        .replace("@NNF@", QByteArray::number(nNF))
        .replace("@CMUN@", e.municipio)
        .replace("@CDV@", k.right(1).toUtf8())
        .replace("@UF@", e.sigla);
    const QString nome = QString("NFe_%1_%2.xml").arg(nNF).arg(hoje());
    const QString caminho = pasta("2. Assinadas_ATransmitir") + "/" + nome;
    if (!escrever(caminho, xml) || fncAssinarXMLPath(caminho) != 1)
        return {};
    // The key is handed out only after writing and signing have succeeded.
    if (chave)
        *chave = k;
    return nome;
}

QString AmbienteTransmissao::loteEventoAssinado(int cOrgao, const QString &chave) const
{
    QByteArray xml = readAll(fixture("evento-canc-modelo.xml"));
    xml.replace("@CHAVE@", chave.toUtf8()).replace("@CUF@", QByteArray::number(cOrgao));
    const QString assinado = pasta("Cancelamento/2. Assinadas_ATransmitir") + "/Cancelamento_NF_1.xml";
    if (!escrever(assinado, xml) || fncAssinarXMLPath(assinado) != 1)
        return {};
    // Signing rewrites the file in place, so it is read back; the cut at "<evento" drops whatever
    // precedes that element, as an XML declaration may not stand inside the batch.
    const QByteArray evento = readAll(assinado);
    const QByteArray lote = "<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\" >"
                            "<idLote>000000000000001</idLote>" +
                            evento.mid(evento.indexOf("<evento")).trimmed() + "</envEvento>";
    const QString caminho = pasta("Cancelamento/3. Lote_Transmitido") + "/CancelamentoLote_1_NF_1.xml";
    return escrever(caminho, lote) ? caminho : QString();
}
