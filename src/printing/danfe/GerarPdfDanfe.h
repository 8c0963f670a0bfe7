#pragma once

// The DANFE of an invoice as a PDF file.

#include <QString>

class IBTransaction;

// What the DANFE routine needs of the invoice row.
struct PedidoDanfe {
    int COD_PEDIDOS = 0;
    QString XML;         // relative path of the generated NF-e; its file name names the PDF
    int STATUS = 0;      // 3: use denied
    QString cStat;       // 110, 301, 302, 303: use denied
    QString SITUACAO_NF; // "S": cancelled
};

// The DANFE of an invoice that is no valid document carries a mark across
// every page: "CANCELADA" for a cancelled invoice, "USO DENEGADO" for a denied
// one (its protocol box then reads "PROTOCOLO DE DENEGAÇÃO DE USO"). Empty for
// any other.
QString MarcaDanfe(const PedidoDanfe &pedido);
inline const QString MarcaCancelada = QStringLiteral("CANCELADA");
inline const QString MarcaDenegada = QStringLiteral("USO DENEGADO");

// Renders the signed NF-e `arquivoNFe` with the layout "DANFE_Retrato.rav" of
// the program folder (and the mark of MarcaDanfe) into
// `pastaArquivos`/<current month "mmyyyy">/DANFE/<NomePdfDanfe>, stores the relative path
// ("mmyyyy\DANFE\name.pdf") in PDF_PATH of the invoice (CommitRetaining on
// `transacao`) and then, when `mostrar`, shows the document through
// reportOutput() (the mail makes its DANFE without showing it).
//
// Result: empty on success, otherwise
//   "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: " + path  (no NF-e file),
//   "-3 ERRO: Arquivo DANFE_Retrato.rav inexistente. Verifique."       (no layout),
//   "-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: " + cause
//     (a malformed layout, a file that is not an NF-e, a value that cannot be
//     shown, a folder that cannot be created or written, a database error).
// The PDF is written under a temporary name and renamed when complete; PDF_PATH
// is stored only after that. Never throws; shows no message itself.
QString GerarPdfDanfe(IBTransaction &transacao, const PedidoDanfe &pedido, const QString &pastaArquivos,
                      const QString &arquivoNFe, const QString &logo, const QString &protocolo, bool mostrar = true);

// The rendering alone: the PDF `arquivoPdf` from `arquivoNFe` with `marca`
// across every page (none when empty), same results and texts, nothing stored
// and nothing shown.
QString GerarArquivoPdfDanfe(const QString &arquivoNFe, const QString &logo, const QString &protocolo,
                             const QString &arquivoPdf, const QString &marca = QString());

// The PDF's file name for the invoice's XML column, ".xml" replaced by ".pdf"
// ("042026\1. Assinar\NFe_1_10042026_<key>.xml" gives "NFe_1_10042026_<key>.pdf");
// the NF-e file's own name when the column holds none. A name that does not
// carry the access key `chave` (a row of the older naming, "NFe_1_10042026.xml")
// gets it before ".pdf", so that two invoices of one number and day never
// share a PDF.
QString NomePdfDanfe(const QString &xmlPedido, const QString &arquivoNFe, const QString &chave = QString());
