#pragma once

// NF-e documents for the printing tests, built through the document model
// from a few options and signed with a test certificate.

#include <QString>
#include <QStringList>

struct OpcoesNota {
    int itens = 1;
    int numero = 1;
    bool simplesNacional = false; // items in ICMSSN102 / ICMSSN900, issuer CRT 1
    bool cobranca = false;        // fat and three dup
    bool semVOrig = false;        // fat without vOrig
    bool transporte = false;      // carrier, vehicle, two trailers and a volume
    bool semPesoB = false;        // the volume without pesoB
    bool locais = false;          // pick-up place (CNPJ) and delivery place (CPF)
    bool destinatarioCpf = false;
    QString descricaoLonga;                            // xProd of item 1 when set
    QString valorUnitario = QStringLiteral("10.1234"); // vUnCom of item 1
    QString infAdProd;                                 // of item 1 when set
    QString foneDestinatario = QStringLiteral("1932325555");
    // Every field at its longest: 60-character cProd, 120-character xProd
    // (with emoji and CJK on some items), infAdProd, 120 duplicates, a
    // 5,000-character infCpl and a 2,000-character infAdFisco, long district,
    // municipality, nature of operation and volume texts.
    bool hostil = false;
    // Every text the DANFE shows at its schema maximum in wide capitals
    // ("WWW..."): names, addresses, registrations, the nature of operation,
    // carrier and volume texts, codes and descriptions, and twelve
    // duplicates whose nDup holds 60 characters, infCpl and infAdFisco whole.
    bool maximos = false;
};

struct NotaTeste {
    QString arquivo;
    QString chave;       // 44 digits
    QStringList codigos; // cProd of every item, in order
};

// Writes the document into `pasta`/`nome`; signs it when `assinar` (the test
// certificate store must be open: TestCertStore). Fails the test through
// QVERIFY-style checks in the caller when `erro` comes back non-empty.
NotaTeste criarNotaTeste(const QString &pasta, const QString &nome, const OpcoesNota &opcoes, bool assinar,
                         QString *erro);

// The access key of the options' number, with its check digit.
QString chaveTeste(int numero);
