#pragma once

#include "messages/Mensagens.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Reading the authority's answer out of a reply file, whatever form the file
// has: the answer alone behind its declaration, the response envelope, or
// (with the detailed-reply setting) the request envelope followed by the
// whole response. The answer element is found with an XML parser in each
// document the file holds, so a registered event or voiding is never lost
// because the reply came in detailed form.

// The answer element `nome` in a reply text of any of those forms, as
// standalone XML text; nullopt when it holds no such element.
std::optional<QByteArray> elementoResposta(const QByteArray &texto, const QString &nome);

// The answer element `nome` of the reply file at `caminho` as standalone XML
// text; nullopt with `erro` set when the file cannot be read or holds no such
// element.
std::optional<QByteArray> lerElementoResposta(const QString &caminho, const QString &nome, QString *erro);

// The reply documents: the answer element bound to its model. Throw XmlError
// (with the file's path and the reason) when the file cannot be read or holds
// no such element.
std::shared_ptr<IXMLTRetEnvEvento> AbrirRespostaEvento(const QString &caminho);
std::shared_ptr<IXMLTRetInutNFe> AbrirRespostaInutilizacao(const QString &caminho);
std::shared_ptr<IXMLTRetConsStatServ> AbrirRespostaStatusServico(const QString &caminho);
