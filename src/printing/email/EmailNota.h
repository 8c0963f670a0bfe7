#pragma once

// The invoice mailed to its recipient, and the error reports mailed to the
// support mailbox, below the window. Each reads the invoice's row afresh by
// its key, checks everything it can before connecting (server settings,
// recipient, every attachment), sends, and tells the user the outcome in a
// plain message: the success text, or the failure with its cause. Nothing
// throws for a mail failure; database errors propagate as DbError.
//
// Settings, section [Email] of the settings file (none is written by default):
//   Servidor        SMTP host
//   Porta           587 when missing; 465 speaks TLS from the start
//   Usuario, Senha  the account; no authentication when Usuario is empty
//   Remetente       sender address of every message; Usuario when missing
//   Suporte         the support mailbox the error reports go to; without
//                   it no report is offered or sent
//   PermitirSemTLS  1 lets the password travel without TLS when the server
//                   offers no STARTTLS (a local relay); 0 when missing

#include "platform/net/EnvioEmail.h"

#include <QString>

class IBTransaction;

namespace Email {

inline constexpr const char *Secao = "Email";

struct Configuracao {
    ServidorSmtp servidor;
    QString remetente;
    QString suporte;
};

// The [Email] keys of the settings file (CreateIniFile runs first); the
// server's certificate is also checked against the extra roots file beside
// the program, when there is one.
Configuracao lerConfiguracao();
// A support mailbox is set, so an error report can be offered.
bool suporteConfigurado();

} // namespace Email

// "Emissão NFe" to EMAIL_DESTINATARIO of invoice `codPedidos`, with its DANFE
// PDF (PDF_PATH) and its distribution file attached, in that order; the
// distribution file is written first when it does not exist. The sender's
// display name is the issuer's name. "Email Enviado Com Sucesso." on success.
bool EnviarEmailNota(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);

// "Relatorio de erro NFe:" + the issuer's name to the support mailbox, with
// the invoice's generated NF-e (XML), its signed copy (XML_ASSINATURA) and
// the stored receipt-query reply (PATH). "Email enviado com sucesso!" on success.
bool EnviarRelatorioErroRetorno(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);

// The same report after a rejected batch: the third file is the reply of the
// batch transmission (XML_TRANSMISSAO).
bool EnviarRelatorioErroConsulta(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);
