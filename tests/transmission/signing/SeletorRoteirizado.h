#pragma once

#include "platform/crypto/CertStore.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SelecaoCertificado.h"

#include <deque>

// A certificate picker for tests: runs the picker's real logic (rows, expiry
// check on OK, default file on close) with a scripted user instead of a window.
class SeletorRoteirizado final : public SeletorCertificado {
public:
    // The row the picker came with selected (for an issuer, its certificate's).
    static constexpr int Preselecionada = -2;
    struct Acao {
        int linha = -1;      // row to select; -1 none; Preselecionada: leave it as it came
        bool ok = true;      // OK or Cancel
        bool padrao = false; // tick "use as default"
    };

    EscolhaCertificado exibir(CertStore &store) override { return exibirParaEmitente(store, QString()); }
    EscolhaCertificado exibirParaEmitente(CertStore &store, const QString &cnpjBase) override
    {
        ++exibicoes;
        SelecaoCertificado s(store, cnpjBase);
        linhas = s.linhas();
        preselecionada = s.selecionada();
        baseEmitente = cnpjBase;
        Acao a{-1, false, false};
        if (!acoes.empty()) {
            a = acoes.front();
            acoes.pop_front();
        }
        if (a.linha != Preselecionada)
            s.selecionar(a.linha);
        s.definirPadrao(a.padrao);
        s.fechar(a.ok);
        s.encerrar();
        return s.escolha();
    }

    std::deque<Acao> acoes;
    int exibicoes = 0;
    QList<LinhaCertificado> linhas; // what the last showing listed
    int preselecionada = -1;        // the row it came with selected
    QString baseEmitente;           // the issuer's CNPJ base it was shown for
};

class ScopedSeletor {
public:
    ScopedSeletor() { installSeletorCertificado(&s); }
    ~ScopedSeletor() { installSeletorCertificado(nullptr); }
    SeletorRoteirizado s;
};
