#pragma once

#include "platform/crypto/CertStore.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SelecaoCertificado.h"

#include <deque>

// A certificate picker for tests: runs the picker's real logic (rows, expiry
// check on OK, default file on close) with a scripted user instead of a window.
class SeletorRoteirizado final : public SeletorCertificado {
public:
    struct Acao {
        int linha = -1;      // row to select; -1 none
        bool ok = true;      // OK or Cancel
        bool padrao = false; // tick "use as default"
    };

    EscolhaCertificado exibir(CertStore &store) override
    {
        ++exibicoes;
        SelecaoCertificado s(store);
        linhas = s.linhas();
        Acao a{-1, false, false};
        if (!acoes.empty()) {
            a = acoes.front();
            acoes.pop_front();
        }
        s.selecionar(a.linha);
        s.definirPadrao(a.padrao);
        s.fechar(a.ok);
        s.encerrar();
        return s.escolha();
    }

    std::deque<Acao> acoes;
    int exibicoes = 0;
    QList<LinhaCertificado> linhas; // what the last showing listed
};

class ScopedSeletor {
public:
    ScopedSeletor() { installSeletorCertificado(&s); }
    ~ScopedSeletor() { installSeletorCertificado(nullptr); }
    SeletorRoteirizado s;
};
