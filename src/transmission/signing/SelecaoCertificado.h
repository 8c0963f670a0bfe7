#pragma once

#include "core/helpers/DataHora.h"

#include "transmission/signing/EscolherCertificado.h"

#include <QDateTime>
#include <QList>
#include <QString>

class CertStore;
struct CertInfo;

// One row of the certificate picker, column by column.
struct LinhaCertificado {
    QString id;                   // "Certificado ID": serial bytes as "01 A3 FF"
    QString empresaCertificada;   // subject CN, else O
    QString empresaCertificadora; // issuer CN, else O
    QString validoDe;
    QString validoAte;
    QString chavePrivada; // "Sim" / "Não"
};

// Serial bytes as upper-case hexadecimal pairs separated by one blank.
QString textoSerial(const QByteArray &serial);
// A readable certificate gives its fields; an unreadable file shows its name
// and why it could not be read, so its row (and position) stays visible.
LinhaCertificado linhaCertificado(const CertInfo &info);

// The check run when the picker closes with OK: the plain message to show
// about the selected certificate's expiry, or an empty text. `selecionado`
// null (no row) or unreadable gives the failure message.
QString avisoValidade(const CertInfo *selecionado, const QDateTime &agora);

// The picker without its window: the rows, the selection, the check box, and
// what happens when it closes and when it goes away. The window forwards its
// events here.
class SelecaoCertificado {
public:
    // Reads every certificate of the store. With `cnpjBase` (an issuer's first
    // 8 CNPJ digits) the first row of a certificate of that base comes selected.
    explicit SelecaoCertificado(CertStore &store, const QString &cnpjBase = QString());

    const QList<LinhaCertificado> &linhas() const { return m_linhas; }
    void selecionar(int linha); // -1: none
    int selecionada() const { return m_selecionada; }
    const CertInfo *certificado() const; // the selected row's certificate, or null
    void definirPadrao(bool marcado) { m_padrao = marcado; }
    bool padrao() const { return m_padrao; }

    // The window closed; with OK and a row the expiry check shows its message
    // (OK without a row is told once by whoever needed the certificate).
    void fechar(bool ok);
    // The window goes away: with the check box ticked and a row selected,
    // "DefCertificado.res" gets that row (whether OK or Cancel closed it), as
    // the default and as its company's default.
    void encerrar();

    EscolhaCertificado escolha() const;

private:
    CertStore &m_store;
    QList<LinhaCertificado> m_linhas;
    int m_selecionada = -1;
    bool m_padrao = false;
    bool m_ok = false;
};
