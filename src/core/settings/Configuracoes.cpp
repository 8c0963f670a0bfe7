/*
 * Keeps the program's settings file complete and reads values from it. One table holds the keys
 * with their types and defaults: CreateIniFile writes from it the keys the file lacks, and
 * lerTexto, lerInteiro and lerBooleano hand the same default to the read, so a missing key gives
 * the value that would have been written. The readers work on an IniFile the caller has opened and
 * do not fill in the file themselves.
 */
#include "core/settings/Configuracoes.h"

#include "core/log/GravarLog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/ArquivoRegular.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/RunMemory.h"

#include <QDir>

namespace {

QString pastaQms()
{
    // The Windows installation kept its files under C:\QMS\NFE\; here the same
    // tree lies in the user's home folder.
    return QDir::homePath() + QStringLiteral("/QMS/NFE/");
}

// Every default is held as text, whatever its type; numbers and booleans are converted when they
// are written or read. A default for Inteiro or Booleano must therefore be a plain whole number,
// because toInt turns anything else into 0.
std::vector<Config::Chave> montarTabela()
{
    using Config::Tipo;
    // Two database defaults are built from this folder, which is why chavesPadrao has to rebuild
    // the table when the folder changes.
    const QString pasta = programFolder();
    return {
        {"IBDB", "UserName", Tipo::Texto, QStringLiteral("SYSDBA")},
        {"IBDB", "Password", Tipo::Texto, QStringLiteral("plumcider")},
        // A fresh installation opens its embedded database file.
        {"IBDB", "ConexaoRemota", Tipo::Inteiro, QStringLiteral("0")},
        {"IBDB", "QmFcIbServerName", Tipo::Texto, pasta},
        {"IBDB", "QmFcIbDBPath", Tipo::Texto, pasta + QStringLiteral("/Banco/QmAutoIB.GDB")},
        {"NFe", "Prox_NF_Hom", Tipo::Texto, QStringLiteral("1")},
        {"NFe", "SerieNF", Tipo::Texto, QStringLiteral("001")},
        {"NFe", "ModeloNF", Tipo::Texto, QStringLiteral("55")},
        {"NFe", "UFDestino", Tipo::Texto, QStringLiteral("BA")},
        // Normal transmission; contingency is chosen by the user when needed.
        {"NFe", "ModoTransmissao", Tipo::Inteiro, QStringLiteral("0")},
        {"NFe", "AmbieteDestino", Tipo::Inteiro, QStringLiteral("1")},
        // Every document and service of the program is layout 4.00.
        {"NFe", "VersaoXML", Tipo::Texto, QStringLiteral("4.00")},
        // Empty: a placeholder document here would be written into every invoice.
        {"NFe", "CPFCNPJ_Autorizacao", Tipo::Texto, QString()},
        {"NFe", "RetornoDetalhado", Tipo::Booleano, QStringLiteral("0")},
        {"NFe", "PastaNFe", Tipo::Texto, pastaQms()},
        {"NFe", "Complementares", Tipo::Texto, QString()},
        {"NFe", "Fisco", Tipo::Texto, QString()},
        {"EventoNFe", "VersaoXMLEvento", Tipo::Texto, QStringLiteral("1.00")},
        {"InutilizacaoNFe", "xServico", Tipo::Texto, QStringLiteral("INUTILIZAR")},
        {"EventoNFe_Canc", "CodigoEvento", Tipo::Texto, QStringLiteral("110111")},
        {"EventoNFe_Canc", "DescricaoEvento", Tipo::Texto, QStringLiteral("Cancelamento")},
        {"EventoNFe_CCe", "CodigoEvento", Tipo::Texto, QStringLiteral("110110 ")},
        {"EventoNFe_CCe", "DescricaoEvento", Tipo::Texto, QStringLiteral("Carta de Correcao")},
        {"EventoNFe_CCe", "CondUsoCCe_1", Tipo::Texto,
         QStringLiteral("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
                        "dezembro de 1970 ")},
        {"EventoNFe_CCe", "CondUsoCCe_2", Tipo::Texto,
         QStringLiteral("e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, "
                        "desde que o erro nao ")},
        {"EventoNFe_CCe", "CondUsoCCe_3", Tipo::Texto,
         QStringLiteral("esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base "
                        "de calculo, aliquota, ")},
        {"EventoNFe_CCe", "CondUsoCCe_4", Tipo::Texto,
         QStringLiteral(
             "diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados ")},
        {"EventoNFe_CCe", "CondUsoCCe_5", Tipo::Texto,
         QStringLiteral("cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou "
                        "de saida.")},
        {"Atualizacao", "AtualizacaoAuto", Tipo::Texto, QStringLiteral("1")},
    };
}

} // namespace

QString CaminhoAplicacao()
{
    // The trailing slash is part of the result, so a file name is appended directly.
    return programFolder() + QLatin1Char('/');
}

QString CreateIniFile(bool *criado)
{
    // A file found holding every key is not looked through again while it
    // stays the same file on disk (device, inode, size, modification time):
    // one stat per call instead of a search per key. A file changed by
    // anyone since, or written just before it was looked at, is looked
    // through again.
    static RunMemory<QString, IdentidadeArquivo> completos;
    // Bounds how many paths are remembered, since the path follows the program folder and may
    // change during a run.
    constexpr qsizetype MaisCompletos = 16;

    const QString path = CaminhoAplicacao() + QStringLiteral("QmNFeConfig.ini");
    if (criado)
        *criado = false;
    // Taken before the file is opened. If someone changes the file while its keys are being
    // searched, the remembered identity is already out of date and the next call searches again.
    const std::optional<IdentidadeArquivo> antes = identidadeArquivo(path);
    // A file that does not exist has no identity, so it cannot take this shortcut and goes on to
    // be created.
    if (antes && completos.find(path) == antes)
        return path;
    // Comes after the shortcut, so the busy cursor is not touched on the frequent calls that find
    // nothing to do.
    BusyCursor busy;
    try {
        IniFile ini(path);
        // Every missing key in one write: a file missing many keys is not
        // rewritten once per key.
        ini.BeginUpdate();
        for (const Config::Chave &c : Config::chavesPadrao()) {
            const QString secao = QLatin1String(c.secao);
            const QString chave = QLatin1String(c.chave);
            // A key already in the file keeps its value; changing a default in the table therefore
            // does not reach installations that have the key.
            if (ini.ValueExists(secao, chave))
                continue;
            switch (c.tipo) {
            case Config::Tipo::Inteiro:
                ini.WriteInteger(secao, chave, c.padrao.toInt());
                break;
            case Config::Tipo::Booleano:
                ini.WriteBool(secao, chave, c.padrao.toInt() != 0);
                break;
            case Config::Tipo::Texto:
                ini.WriteString(secao, chave, c.padrao);
                break;
            }
        }
        ini.EndUpdate();
        // Set only once the update has ended, so an exception before this point leaves the caller
        // with false.
        if (criado)
            *criado = !ini.Existed();
        if (podeGuardarLeitura(path, antes))
            completos.keepAtMost(MaisCompletos, path, *antes);
    } catch (const std::exception &e) {
        // The failure is reported and logged but not thrown on: the path is returned all the same,
        // and the readers still get the table's defaults for keys they do not find.
        const QString motivo = motivoGravacao(path, QString::fromUtf8(e.what()));
        avisarErroUmaVez(QStringLiteral("Erro no processo de criação de arquivo INI de Configurações Default.\r") +
                         motivo);
        GravarLog(QStringLiteral("Erro :: Problemas ao Iniciar processo de criação de arquivo INI default - "
                                 ".Procedure CreateIniFile"),
                  true);
        GravarLog(QStringLiteral("Msg  :: Erro ao iniciar processo de criação de arquivo INI com configurações "
                                 "Default. ") +
                      motivo,
                  false);
    }
    return path;
}

namespace Config {

// The reference points to a static table whose contents are replaced when the program folder
// changes. Do not keep it, or a pointer to one of its entries, across such a change.
const std::vector<Chave> &chavesPadrao()
{
    // Rebuilt when the program folder changes (tests move it).
    static QString pasta;
    static std::vector<Chave> tabela;
    if (tabela.empty() || pasta != programFolder()) {
        // The folder is noted together with the table built from it; if the two got out of step,
        // the old paths would go on being served as defaults.
        pasta = programFolder();
        tabela = montarTabela();
    }
    return tabela;
}

// Section and key are compared without regard to case. A pair missing from the table gives an
// empty text, which lerInteiro turns into 0 and lerBooleano into false, so a new setting needs its
// table entry to have another default.
QString padrao(const QString &secao, const QString &chave)
{
    for (const Chave &c : chavesPadrao())
        if (secao.compare(QLatin1String(c.secao), Qt::CaseInsensitive) == 0 &&
            chave.compare(QLatin1String(c.chave), Qt::CaseInsensitive) == 0)
            return c.padrao;
    return {};
}

QString fallbackServerNameInicio()
{
    return QStringLiteral("Erro Lendo ServerName");
}

QString fallbackDBPathInicio()
{
    return programFolder() + QStringLiteral("/BancoIB/QmAutoIB.GDB");
}

QString lerTexto(const IniFile &ini, const char *secao, const char *chave)
{
    const QString s = QLatin1String(secao), k = QLatin1String(chave);
    return ini.ReadString(s, k, padrao(s, k));
}

int lerInteiro(const IniFile &ini, const char *secao, const char *chave)
{
    const QString s = QLatin1String(secao), k = QLatin1String(chave);
    return ini.ReadInteger(s, k, padrao(s, k).toInt());
}

bool lerBooleano(const IniFile &ini, const char *secao, const char *chave)
{
    const QString s = QLatin1String(secao), k = QLatin1String(chave);
    // Follows the same rule as the write in CreateIniFile: "0" is false and any other whole number
    // is true. A default spelled "true" would convert to 0 and count as false.
    return ini.ReadBool(s, k, padrao(s, k).toInt() != 0);
}

// Puts the conditions-of-use text together from its five keys, in number order, because the file
// holds it in pieces.
QString condicoesDeUsoCCe(const IniFile &ini)
{
    QStringList partes;
    for (int i = 1; i <= 5; ++i) {
        const QString chave = QStringLiteral("CondUsoCCe_%1").arg(i);
        const QString secao = QLatin1String(EventoNFe_CCe);
        // The defaults of parts 1 to 4 end in a space. Trimming them leaves the single space that
        // join puts between two parts; only the default is trimmed here, not a value found in the
        // file.
        partes << ini.ReadString(secao, chave, padrao(secao, chave).trimmed());
    }
    return partes.join(QLatin1Char(' '));
}

} // namespace Config
