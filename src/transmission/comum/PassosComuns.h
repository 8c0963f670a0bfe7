#pragma once

#include "transmission/soap/ServicosNFe.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>

class IBTransaction;

// Small pieces shared by the event, voiding and status steps.

// A sending step: the request (`pastaEntrada` + the name part of `arquivo`),
// the folder its reply goes to, and how the message goes.
struct PassoServico {
    QString arquivo;
    QString pastaEntrada;
    QString pastaSaida;
    EnvioServico envio;
};

// The name part of a file name that may carry a Windows or a POSIX folder.
QString parteNomeArquivo(const QString &nome);

// A piece of a file name taken from data (an invoice number, a sequence):
// not empty and unable to reach another folder.
bool parteNomeSegura(const QString &parte);

// "mmyyyy" of a date, as folder names carry it.
QString mesArquivo(const QDate &dia);

// The "Atenção!" box with the information icon and two lines (one when the second is empty).
void caixaAtencao(const QString &linha1, const QString &linha2);

// A failure message that tells its cause: the step's own first line, then
// "Causa: " and the cause, then "Detalhe: " and the library's or the
// server's own text when there is one, then the step's own last line (none
// when empty). Lines are separated by carriage returns, as in every box.
QString textoComCausa(const QString &linha1, const CausaFalha &causa, const QString &linha2 = QString());

// The cause an error's text carries, split where its "Detalhe: " line starts.
CausaFalha causaDoErro(const QString &texto);
CausaFalha causaDoErro(const std::exception &erro);

// caixaAtencao with the cause between its two lines.
void caixaFalha(const QString &linha1, const CausaFalha &causa, const QString &linha2);

// The boxes of the file-to-file service forms for their result codes (-3,
// -2, -1), with the cause the form gave; 0 and any other code show nothing.
void mensagemCodigoServico(int codigo, const CausaFalha &causa = {});

// The issuer's files folder as the commands need it: refused, with a message,
// when it is empty or is the file-system root, so that nothing is ever
// written there. Returns the folder without a trailing separator.
bool pastaArquivosValida(const QString &pasta, QString *limpa);

// Creates every folder of the list (with the missing parents); false after a
// message naming the first one that could not be created.
bool criarPastas(const QStringList &pastas);

// What the return panels of the invoice and voiding pages show after a reply.
struct PainelRetorno {
    bool mostrar = false;
    bool verde = false; // green for a registered answer, red otherwise
    QString rotulo;     // the panel's status label
    QStringList linhas; // the panel's memo
};
