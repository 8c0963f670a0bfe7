/*
 * Stores an NF-e XML file chosen by the user as an invoice and brings it up on the invoice page.
 * importar guards executar, which goes from the chooser through reading and storing to refreshing
 * the list, and ends with the warnings of the import. The key of the stored invoice ties the steps
 * together: it is kept in m_ultima, selects the row and is returned, with 0 for no import.
 */
#include "ui/notas/ComandoImportarXml.h"

#include "core/notas/PartesNota.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "importacao/ImportacaoNFe.h"
#include "platform/db/IBQuery.h"
#include "platform/ini/IniFile.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/ListaNotas.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>

namespace {
// The folder of the last file imported, kept in the settings between runs.
constexpr const char *ChavePasta = "PastaImportacao";
} // namespace

ComandoImportarXml::ComandoImportarXml(TForm2 *janela, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_consultas(consultas)
{
}

int ComandoImportarXml::importar()
{
    // Assigned only when executar returns, so an import stopped by an exception answers 0.
    int codigo = 0;
    protegido([&] { codigo = executar(); });
    return codigo;
}

QString ComandoImportarXml::escolherArquivo()
{
    IniFile ini(CreateIniFile());
    QString pasta = ini.ReadString(QLatin1String(Config::NFe), QLatin1String(ChavePasta), QString());
    // The remembered folder may have been removed or be on a drive that is not mounted; the
    // chooser then opens in the home folder.
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        pasta = QDir::homePath();
    const QString arquivo = dialogs().chooseOpenFile(QStringLiteral("Importar XML"), pasta,
                                                     QStringLiteral("NF-e (*.xml *.XML);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return {};
    const QString usada = QFileInfo(arquivo).absolutePath();
    // Written only on a change. A file taken from the home fallback leaves the stored setting as
    // it was.
    if (usada != pasta) {
        try {
            ini.WriteString(QLatin1String(Config::NFe), QLatin1String(ChavePasta), usada);
        } catch (const std::exception &) {
            // Only the next chooser's folder is lost; the import goes on.
        }
    }
    return arquivo;
}

int ComandoImportarXml::executar()
{
    const QString arquivo = escolherArquivo();
    if (arquivo.isEmpty())
        return 0;
    const IniFile ini(CreateIniFile());
    const QString pasta = Config::lerTexto(ini, Config::NFe, "PastaNFe");
    const int ambiente = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino");

    ImportacaoNFe dados;
    {
        // Limited to the reading, so the busy cursor is gone before a message opens.
        BusyCursor ocupado;
        dados = LerImportacaoNFe(arquivo);
    }
    // Must come before dados is moved into AplicarImportacaoNFe.
    if (dados.idDest == 3)
        dialogs().showMessage(QString::fromUtf8("Os campos de IMPORTAÇÃO devem ser preenchidos manualmente após o "
                                                "salvamento da nota."));
    const ResultadoImportacao r = AplicarImportacaoNFe(*m_consultas.banco(), std::move(dados), pasta, ambiente);
    // Set as soon as the invoice is stored, so it holds even if refreshing the pages fails.
    m_ultima = r.codPedidos;

    m_janela->mostrarPagina(TForm2::PaginaNFe_);
    // The list read again with the new invoice selected, which loads it into
    // the header pages and its lists.
    IBQuery &pedidos = m_consultas.QryPedidos;
    // reabrir only rereads what the query holds, so without this reopening the new invoice would
    // not be among the rows.
    if (pedidos.Transaction()) {
        pedidos.Close();
        pedidos.Open();
    }
    if (ListaNotas *lista = m_janela->listaNotas())
        lista->reabrir(r.codPedidos);
    // With no list, or with the invoice absent from its rows, reabrir has not loaded it; its parts
    // are then loaded directly by key.
    if (!m_janela->listaNotas() || m_janela->listaNotas()->codigoSelecionado() != r.codPedidos)
        Notas::CarregarPartes(*m_consultas.transacao(), r.codPedidos, m_janela->partesDaNota());
    // Where the issuer came from, and what the invoice's NF-e will not have of the file.
    if (const QString aviso = AvisoImportacao(r); !aviso.isEmpty()) {
        const QStringList itens = ItensAvisoImportacao(r);
        if (itens.isEmpty())
            dialogs().showMessage(aviso);
        else
            dialogs().showList(QStringLiteral("Atenção!"), aviso, itens, Dialogs::Icon::Warning);
    }
    return r.codPedidos;
}
