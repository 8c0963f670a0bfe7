#pragma once

#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SelecaoCertificado.h"

#include <QDialog>

class CertStore;
struct CertInfo;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The certificate picker window. It only shows what SelecaoCertificado
// computes and forwards the user's actions to it: selection changes, OK or
// Cancel (with the expiry check), and on destruction the default-certificate
// file of the check box.
class TfrmSelWinCert : public QDialog {
    Q_OBJECT
public:
    // `cnpjBase`: the issuer's CNPJ base; the row of its certificate comes selected.
    explicit TfrmSelWinCert(CertStore &store, QWidget *parent = nullptr, const QString &cnpjBase = QString());
    ~TfrmSelWinCert() override;

    // The selected row's certificate, or null.
    const CertInfo *Certificate() const { return m_selecao.certificado(); }
    int posicaoSelecionada() const { return m_selecao.selecionada(); }
    EscolhaCertificado escolha() const { return m_selecao.escolha(); }

    void done(int result) override; // the window closes: FormClose

private:
    void UpdateCertificates();
    // Columns as wide as their titles and texts, and the window as wide as the columns.
    void ajustarColunas();
    void lvCerificatesChange();
    void lvCerificatesDblClick();

    SelecaoCertificado m_selecao;
    QTabWidget *PageControl1 = nullptr;
    QTreeWidget *lvCerificates = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QCheckBox *CheckBox1 = nullptr;
};

// The picker service of the program: shows TfrmSelWinCert modally.
class QtSeletorCertificado final : public SeletorCertificado {
public:
    EscolhaCertificado exibir(CertStore &store) override;
    EscolhaCertificado exibirParaEmitente(CertStore &store, const QString &cnpjBase) override;
};
