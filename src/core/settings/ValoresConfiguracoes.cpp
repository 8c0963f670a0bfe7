/*
 * Carries the settings page's values between a ValoresPagina and the settings file. Reading fills
 * the structure member by member from the opened file; saving asks the user first, then compares
 * each value with the stored one and gathers the writes into one update. Both begin with
 * CreateIniFile, which matters most for saving, because the comparing helpers skip a key that is
 * missing from the file. An exception thrown while reading ends in the log, one thrown while
 * writing ends in a dialog.
 */
#include "core/settings/ValoresConfiguracoes.h"

#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"

#include <algorithm>

namespace Config {

namespace {

// Reads the bytes as Latin-1, one character per byte, so it suits only plain ASCII such as the
// section names, keys and fallbacks used here. An accented letter stored as UTF-8 would come out
// as two wrong characters; such texts need QStringLiteral or QString::fromUtf8.
QString s(const char *text)
{
    return QLatin1String(text);
}

// The two pieces whose fallback, used only when the key is missing, splits the
// text at another place than the written defaults do.
const char *const FallbackCondUso3 =
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo,";
const char *const FallbackCondUso4 =
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados ";

// Writes a text key only when it differs from what is stored; a missing key
// reads as the page's own value and so is never added here.
void gravarSeMudou(IniFile &ini, const char *secao, const char *chave, const QString &valor)
{
    if (ini.ReadString(s(secao), s(chave), valor) != valor)
        ini.WriteString(s(secao), s(chave), valor);
}

// The same rule for numbers: with 1 stored and 2 on the page, 2 is written; with no key stored,
// the read returns the fallback 2, finds it equal and writes nothing.
void gravarSeMudou(IniFile &ini, const char *secao, const char *chave, int valor)
{
    if (ini.ReadInteger(s(secao), s(chave), valor) != valor)
        ini.WriteInteger(s(secao), s(chave), valor);
}

// Has a name of its own because a bool given to gravarSeMudou would also compile: it would be
// promoted to int and stored through WriteInteger instead of WriteBool.
void gravarBoolSeMudou(IniFile &ini, const char *secao, const char *chave, bool valor)
{
    if (ini.ReadBool(s(secao), s(chave), valor) != valor)
        ini.WriteBool(s(secao), s(chave), valor);
}

} // namespace

QString pastaDoCaminho(const QString &caminho)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind. In "C:\dados\banco.gdb" the last one stands at 8 and left(8) gives
    // "C:\dados"; a bare "banco.gdb" gives -1 and an empty text.
    const qsizetype at = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return at < 0 ? QString() : caminho.left(at);
}

void LerConfiguracoes(ValoresPagina &v)
{
    try {
        // CreateIniFile runs before the file is opened, so the reads below normally find each key
        // and the fallbacks matter only after a failed write.
        const IniFile ini(CreateIniFile());
        v.userName = lerTexto(ini, IBDB, "UserName");
        v.password = lerTexto(ini, IBDB, "Password");
        // The upper limit is ItensAcesso - 1, the last item index: a stored 5 becomes 1 and a
        // stored -7 becomes -1, which selects no item.
        v.conexaoRemota = std::clamp(lerInteiro(ini, IBDB, "ConexaoRemota"), -1, ItensAcesso - 1);
        v.serverName = lerTexto(ini, IBDB, "QmFcIbServerName");
        v.dbPath = lerTexto(ini, IBDB, "QmFcIbDBPath");
        v.proxNFHom = lerTexto(ini, NFe, "Prox_NF_Hom");
        v.ufDestino = lerTexto(ini, NFe, "UFDestino");
        v.modoTransmissao = lerInteiro(ini, NFe, "ModoTransmissao");
        v.ambienteDestino = lerInteiro(ini, NFe, "AmbieteDestino");
        v.versaoXML = lerTexto(ini, NFe, "VersaoXML");
        v.cpfCnpjAutorizacao =
            ini.ReadString(s(NFe), QStringLiteral("CPFCNPJ_Autorizacao"), s(FallbackCpfCnpjAutorizacao));
        v.retornoDetalhado = lerBooleano(ini, NFe, "RetornoDetalhado");
        v.pastaNFe = lerTexto(ini, NFe, "PastaNFe");
        v.complementares = lerTexto(ini, NFe, "Complementares");
        v.fisco = lerTexto(ini, NFe, "Fisco");
        v.versaoXMLEvento = lerTexto(ini, EventoNFe, "VersaoXMLEvento");
        v.xServico = lerTexto(ini, InutilizacaoNFe, "xServico");
        // Read directly instead of through lerTexto, because this key's fallback differs from the
        // default in the table.
        v.codigoEventoCanc =
            ini.ReadString(s(EventoNFe_Canc), QStringLiteral("CodigoEvento"), s(FallbackCodigoEventoCanc));
        v.descricaoEventoCanc = lerTexto(ini, EventoNFe_Canc, "DescricaoEvento");
        v.codigoEventoCCe = lerTexto(ini, EventoNFe_CCe, "CodigoEvento");
        v.descricaoEventoCCe = lerTexto(ini, EventoNFe_CCe, "DescricaoEvento");
        v.condUsoCCe[0] = lerTexto(ini, EventoNFe_CCe, "CondUsoCCe_1");
        v.condUsoCCe[1] = lerTexto(ini, EventoNFe_CCe, "CondUsoCCe_2");
        v.condUsoCCe[2] = ini.ReadString(s(EventoNFe_CCe), QStringLiteral("CondUsoCCe_3"), s(FallbackCondUso3));
        v.condUsoCCe[3] = ini.ReadString(s(EventoNFe_CCe), QStringLiteral("CondUsoCCe_4"), s(FallbackCondUso4));
        v.condUsoCCe[4] = lerTexto(ini, EventoNFe_CCe, "CondUsoCCe_5");
        // Compared as text, so only exactly "1" switches the option on; "0", an empty value or a
        // word such as "true" reads as off. SalvarConfiguracoes writes the same two texts, "1" and
        // "0".
        v.atualizacaoAuto = lerTexto(ini, Atualizacao, "AtualizacaoAuto") == QLatin1String("1");
        v.versaoXMLInut = ini.ReadString(s(EventoNFe), QStringLiteral("VersaoXMLInut"), s(FallbackVersaoXMLInut));
    } catch (const std::exception &e) {
        // The page keeps what it had for the keys not reached.
        GravarLog(QStringLiteral("Configurações não lidas por inteiro: ") +
                      QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                  true);
    }
}

Dialogs::Button SalvarConfiguracoes(const ValoresPagina &v, bool *falhou)
{
    // Cleared before the question, so a caller's variable holds false also when the answer is No
    // or Cancel.
    if (falhou)
        *falhou = false;
    const Dialogs::Button resposta =
        dialogs().messageBox(QStringLiteral("Deseja Salvar as Configurações?"), QStringLiteral("Atenção!"),
                             Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes);
    if (resposta != Dialogs::Yes)
        return resposta;
    // Kept outside the try block because the failure message below names this path.
    const QString caminho = CreateIniFile();
    try {
        IniFile ini(caminho);
        // One write for all: a failure leaves the file as it was.
        ini.BeginUpdate();
        // This choice also decides the server key that follows: only 1 keeps the typed name, while
        // 0 and -1 both replace it with the blank, so a name stored earlier is lost once a local
        // connection is saved.
        gravarSeMudou(ini, IBDB, "ConexaoRemota", v.conexaoRemota);
        // A local connection needs no server; the blank marks it in the file.
        if (v.conexaoRemota == 1)
            gravarSeMudou(ini, IBDB, "QmFcIbServerName", v.serverName);
        else
            ini.WriteString(s(IBDB), QStringLiteral("QmFcIbServerName"), QStringLiteral(" "));
        // The fallback is a fixed text rather than the page's own value, so unlike in
        // gravarSeMudou a missing key counts as changed and is written, unless the page holds that
        // very text. The folder key is derived from the path and is written together with it, so
        // that the two agree.
        if (ini.ReadString(s(IBDB), QStringLiteral("QmFcIbDBPath"), QStringLiteral("teste")) != v.dbPath) {
            ini.WriteString(s(IBDB), QStringLiteral("QmFcIbDBDir"), pastaDoCaminho(v.dbPath));
            ini.WriteString(s(IBDB), QStringLiteral("QmFcIbDBPath"), v.dbPath);
        }
        gravarSeMudou(ini, IBDB, "UserName", v.userName);
        gravarSeMudou(ini, IBDB, "Password", v.password);
        gravarSeMudou(ini, NFe, "Prox_NF_Hom", v.proxNFHom);
        gravarSeMudou(ini, NFe, "UFDestino", v.ufDestino);
        gravarSeMudou(ini, NFe, "ModoTransmissao", v.modoTransmissao);
        gravarSeMudou(ini, NFe, "AmbieteDestino", v.ambienteDestino);
        gravarSeMudou(ini, NFe, "VersaoXML", v.versaoXML);
        gravarBoolSeMudou(ini, NFe, "RetornoDetalhado", v.retornoDetalhado);
        gravarSeMudou(ini, NFe, "CPFCNPJ_Autorizacao", v.cpfCnpjAutorizacao);
        gravarSeMudou(ini, NFe, "PastaNFe", v.pastaNFe);
        gravarSeMudou(ini, NFe, "Complementares", v.complementares);
        gravarSeMudou(ini, NFe, "Fisco", v.fisco);
        gravarSeMudou(ini, EventoNFe, "VersaoXMLEvento", v.versaoXMLEvento);
        gravarSeMudou(ini, InutilizacaoNFe, "xServico", v.xServico);
        gravarSeMudou(ini, EventoNFe, "VersaoXMLInut", v.versaoXMLInut);
        gravarSeMudou(ini, EventoNFe_Canc, "CodigoEvento", v.codigoEventoCanc);
        gravarSeMudou(ini, EventoNFe_Canc, "DescricaoEvento", v.descricaoEventoCanc);
        gravarSeMudou(ini, EventoNFe_CCe, "CodigoEvento", v.codigoEventoCCe);
        gravarSeMudou(ini, EventoNFe_CCe, "DescricaoEvento", v.descricaoEventoCCe);
        // The order must match the indexes of condUsoCCe, and there must be a name for each of its
        // five elements, since the loop takes its bound from that array and not from this one.
        const char *const pecas[] = {"CondUsoCCe_1", "CondUsoCCe_2", "CondUsoCCe_3", "CondUsoCCe_4", "CondUsoCCe_5"};
        for (size_t i = 0; i < v.condUsoCCe.size(); ++i)
            gravarSeMudou(ini, EventoNFe_CCe, pecas[i], v.condUsoCCe[i]);
        // Written without a comparison, so this key is added even when it was missing.
        ini.WriteString(s(Atualizacao), QStringLiteral("AtualizacaoAuto"),
                        v.atualizacaoAuto ? QStringLiteral("1") : QStringLiteral("0"));
        // Has to stay inside the try block: an exception raised while the gathered changes are
        // stored then reaches the message below instead of leaving the function.
        ini.EndUpdate();
    } catch (const std::exception &e) {
        if (falhou)
            *falhou = true;
        // Both texts go into one arg call, which fills %1 and %2 in a single pass; with two
        // chained calls, a "%2" inside the path would be taken for a placeholder.
        dialogs().messageBox(QStringLiteral("As Configurações não foram salvas: o arquivo %1 ficou como estava.\r%2")
                                 .arg(caminho, motivoGravacao(caminho, QString::fromUtf8(e.what()))),
                             QStringLiteral("Atenção!"), Dialogs::Icon::Error, Dialogs::Ok, Dialogs::Ok);
    }
    // Still Yes after a failed write, so a caller that must know whether the values were stored
    // has to look at `falhou`.
    return resposta;
}

} // namespace Config
