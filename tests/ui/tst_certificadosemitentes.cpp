// Two companies issuing from one program, each with its own certificate,
// through the real main window against the local authority double: each
// invoice is signed and sent with its issuer's certificate, the picker opens
// at most once per press with the issuer's certificate selected, another
// company's certificate is refused before the invoice takes a number, each
// issuer's homologation numbers follow on without gaps, and the settings page
// shows and changes each company's default certificate.
#include "JanelaFluxo.h"

#include "../fluxo/CenarioFluxo.h"
#include "../transmission/signing/SeletorRoteirizado.h"

#include "core/notas/DuplicarNota.h"
#include "platform/crypto/CertStore.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "support/sefaz/SefazDouble.h"
#include "transmission/signing/CertificadoPadrao.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ModeloListaNotas.h"

#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The store: 0 empresa-a.pfx (12.345.678/0001-95), 1 empresa-b.pfx (11.222.333/0001-81).
constexpr int CertificadoA = 0;
constexpr int CertificadoB = 1;
const QString CnpjA = QStringLiteral("12345678000195");
const QString CnpjB = QStringLiteral("11222333000181");

struct Janela : JanelaFluxo {
    using JanelaFluxo::JanelaFluxo;

    // "Transmitir" on invoice `codPedidos`, picked in the list; print and mail declined.
    bool transmitir(int codPedidos)
    {
        w->sbtnNFeClick();
        if (!clicarNaLista(codPedidos))
            return false;
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        auto *botao = controle<QPushButton>(&*w, NomesJanela::barra::Transmitir);
        botao->setEnabled(true); // the list's command state for an invoice still to send
        QTest::mouseClick(botao, Qt::LeftButton);
        return true;
    }
};

// The second company (issuer 3) and its invoice, a copy of 101; `copias`
// more invoices of each company after it (B, A, B, A...). Their keys, in that order.
QList<int> segundaEmpresa(CenarioFluxo &c, int copias = 0)
{
    // Its register holds the address the invoice copies carry (issuer 1's),
    // so the generation finds nothing to bring up to date.
    c.sql(QString("insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, "
                  "CRT, LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, PAIS, "
                  "COD_PAIS, TELEFONE, SERIE_NF, MODELO_NF, PATH_ARQUIVOS) "
                  "select 3, 'Empresa Teste Ltda', NOME_FANTASIA, '12.345.678/0001-95', INSC_EST, CRT, LOGRADOURO, "
                  "NRO, COMPLEMENTO, BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, PAIS, COD_PAIS, TELEFONE, 1, "
                  "55, '%1' from SINTEGRA_INFO where COD_SINTEGRA_INFO = 1;")
              .arg(c.pastaArquivos()));
    const QList<int> notas = copiasDaNota101(c, 1 + 2 * copias);
    for (int i = 0; i < notas.size(); ++i) {
        const bool empresaA = i % 2 == 0;
        c.sql(QString("update PEDIDOS set NUM_NF = null, DATAHORA_EMISSAO = dateadd(%1 minute to DATAHORA_EMISSAO)%2 "
                      "where COD_PEDIDOS = %3;")
                  .arg(-(i + 1))
                  .arg(empresaA ? ", COD_EMITENTE = 3, CNPJ_EMITENTE = '12.345.678/0001-95', "
                                  "NOME_EMITENTE = 'Empresa Teste Ltda'"
                                : "")
                  .arg(notas[i]));
    }
    return notas;
}

// The SHA-256 (lower-case hex, as the double logs it) of each certificate of the store.
QStringList impressoes()
{
    CertStore store;
    QStringList r;
    for (int i = 0; i < store.count(); ++i)
        r << store.info(i).sha256Hex().toLower();
    return r;
}

} // namespace

class TestCertificadosEmitentes : public QObject {
    Q_OBJECT
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        qputenv("VO_ESPERA_RECIBO_MAXIMA", "0.3");
        m_sefaz = std::make_unique<SefazDouble>(600);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // Two companies, two certificates, no default yet: the first press of
    // each company asks once, with its certificate selected; ticked, later
    // presses ask nothing. Every authorisation is signed and sent with the
    // issuer's certificate, and each company's numbers run on without gaps.
    void cadaNotaComOCertificadoDoEmitente()
    {
        CenarioFluxo c;
        c.certificados.add("empresa-a.pfx");
        QFile::remove(arquivoCertificadoPadrao());
        const QList<int> notas = segundaEmpresa(c, 1);
        QCOMPARE(notas.size(), 3);
        const int a1 = notas[0], b2 = notas[1], a2 = notas[2];
        ScopedSeletor seletor;
        Janela j(c, *m_sefaz);
        const QStringList sha = impressoes();
        QCOMPARE(sha.size(), 2);
        const qsizetype trocasAntes = m_sefaz->exchanges().size();

        const auto transmitirCom = [&](int cod, int exibicoes, const QString &base) {
            QVERIFY(j.transmitir(cod));
            QCOMPARE(c.coluna("sitNFe", cod), "6");
            QCOMPARE(c.coluna("STATUS", cod), "1");
            QCOMPARE(seletor.s.exibicoes, exibicoes);
            QCOMPARE(seletor.s.baseEmitente, base);
        };
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, true});
        transmitirCom(101, 1, "11222333");
        QCOMPARE(seletor.s.preselecionada, CertificadoB);
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, true});
        transmitirCom(a1, 2, "12345678");
        QCOMPARE(seletor.s.preselecionada, CertificadoA);
        transmitirCom(b2, 2, "12345678");
        transmitirCom(a2, 2, "12345678");
        QVERIFY2(c.dialogos().unexpected().isEmpty(), qPrintable(c.dialogos().unexpected().join(" | ")));

        // Homologation numbers per company and series: B goes on from its
        // counter (15), A starts at 1; neither has a gap.
        QCOMPARE(c.coluna("NUM_NF", 101), "15");
        QCOMPARE(c.coluna("NUM_NF", b2), "16");
        QCOMPARE(c.coluna("NUM_NF", a1), "1");
        QCOMPARE(c.coluna("NUM_NF", a2), "2");
        QCOMPARE(c.valor("select PROX_NF from NUMERACAO_HOMOLOGACAO where CNPJ = '11222333000181' and SERIE = 1"),
                 "17");
        QCOMPARE(c.valor("select PROX_NF from NUMERACAO_HOMOLOGACAO where CNPJ = '12345678000195' and SERIE = 1"), "3");

        // Every message reached the authority signed and sent with the issuer's certificate.
        QSet<QString> chavesVistas;
        const QList<QJsonObject> trocas = m_sefaz->exchanges().mid(trocasAntes);
        for (const QJsonObject &troca : trocas) {
            const QString servico = troca["service"].toString();
            QVERIFY2(troca["errors"].toArray().isEmpty(), qPrintable(servico));
            if (servico != "NFeAutorizacao4")
                continue;
            const QJsonArray chaves = troca["chaves"].toArray();
            QCOMPARE(chaves.size(), 1);
            const QString chave = chaves[0].toString();
            const QString esperado = chave.mid(6, 14) == CnpjA ? sha[CertificadoA] : sha[CertificadoB];
            QCOMPARE(troca["client_cert_sha256"].toString(), esperado);
            const QJsonArray assinaturas = troca["signatures"].toArray();
            QCOMPARE(assinaturas.size(), 1);
            QCOMPARE(assinaturas[0].toObject()["cert_sha256"].toString(), esperado);
            chavesVistas << chave;
        }
        QCOMPARE(chavesVistas.size(), 4);
        for (int cod : {101, a1, b2, a2})
            QVERIFY(chavesVistas.contains(c.coluna("CHAVE_NFE", cod)));
    }

    // A choice that cannot serve the issuer stops the press before the
    // invoice takes a number: one message, the picker shown once, nothing
    // sent. The next press, with the issuer's certificate, takes the number
    // the refused one did not.
    void outroCertificadoRecusadoAntesDoNumero_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("another company's certificate")
            << CertificadoB << true
            << "O certificado digital escolhido (OUTRA EMPRESA SA:11222333000181, CNPJ 11.222.333/0001-81) é de "
               "outra empresa: o emitente da nota tem o CNPJ 12.345.678/0001-95.";
        QTest::newRow("OK without a row") << -1 << true << "Nenhum certificado foi selecionado na lista";
        QTest::newRow("Cancel") << int(SeletorRoteirizado::Preselecionada) << false
                                << "Nenhum certificado digital foi escolhido (seleção cancelada)";
    }
    void outroCertificadoRecusadoAntesDoNumero()
    {
        QFETCH(int, linha);
        QFETCH(bool, ok);
        QFETCH(QString, motivo);
        CenarioFluxo c;
        c.certificados.add("empresa-a.pfx");
        QFile::remove(arquivoCertificadoPadrao());
        const int a1 = segundaEmpresa(c).value(0);
        ScopedSeletor seletor;
        Janela j(c, *m_sefaz);
        const qsizetype trocasAntes = m_sefaz->exchanges().size();
        const QString situacaoAntes = c.coluna("sitNFe", a1);

        seletor.s.acoes.push_back({linha, ok, false});
        j.w->sbtnNFeClick();
        QVERIFY(j.clicarNaLista(a1));
        auto *botao = controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir);
        botao->setEnabled(true);
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(seletor.s.exibicoes, 1);
        QCOMPARE(seletor.s.preselecionada, CertificadoA);
        const QStringList textos = c.dialogos().texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].contains(motivo), qPrintable(textos[0]));
        QVERIFY2(textos[0].contains("Erro ao Gerar Nota Fiscal"), qPrintable(textos[0]));
        QCOMPARE(c.coluna("NUM_NF", a1), "");
        QCOMPARE(c.coluna("CHAVE_NFE", a1), "");
        QCOMPARE(c.coluna("sitNFe", a1), situacaoAntes);
        QCOMPARE(c.valor("select count(*) from NUMERACAO_HOMOLOGACAO where CNPJ = '12345678000195'"), "0");
        QCOMPARE(m_sefaz->exchanges().size(), trocasAntes);

        c.dialogos().clear();
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, false});
        QVERIFY(j.transmitir(a1));
        QCOMPARE(seletor.s.exibicoes, 2);
        QCOMPARE(c.coluna("sitNFe", a1), "6");
        QCOMPARE(c.coluna("NUM_NF", a1), "1");
    }

    // "Configurações" / "Certificado Digital": one row per company with the
    // certificate its invoices take; "Alterar Certificado..." opens the
    // picker on the company's certificate and keeps the choice as that
    // company's default; another company's certificate is refused there too.
    void paginaDeConfiguracoesMostraEAlteraOPadrao()
    {
        CenarioFluxo c;
        c.certificados.add("empresa-a.pfx");
        QFile::remove(arquivoCertificadoPadrao());
        const int a1 = segundaEmpresa(c).value(0);
        ScopedSeletor seletor;
        Janela j(c, *m_sefaz);

        j.w->sbtnConfigClick();
        auto *abas = j.x<QTabWidget>(NomesPaginaConfiguracoes::Abas);
        abas->setCurrentWidget(j.x<QWidget>(NomesPaginaConfiguracoes::AbaCertificados));
        auto *lista = j.x<QTreeWidget>(NomesPaginaConfiguracoes::certificados::Lista);
        const auto linha = [&](const QString &cnpj) -> QTreeWidgetItem * {
            for (int i = 0; i < lista->topLevelItemCount(); ++i)
                if (lista->topLevelItem(i)->text(0) == cnpj)
                    return lista->topLevelItem(i);
            return nullptr;
        };
        QCOMPARE(lista->topLevelItemCount(), 3); // and the fixture's issuer 2, 33.000.167/0001-01
        QVERIFY(linha(CnpjA) && linha(CnpjB));
        QCOMPARE(linha(CnpjA)->text(1), "Empresa Teste Ltda");
        for (const QString &cnpj : {CnpjA, CnpjB})
            QVERIFY2(linha(cnpj)->text(2).startsWith("Nenhum certificado padrão"), qPrintable(linha(cnpj)->text(2)));

        // Company A's certificate, selected by the picker itself.
        lista->setCurrentItem(linha(CnpjA));
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, false});
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::certificados::Alterar));
        QCOMPARE(seletor.s.preselecionada, CertificadoA);
        QVERIFY2(linha(CnpjA)->text(2).startsWith("EMPRESA TESTE LTDA:12345678000195 (válido até "),
                 qPrintable(linha(CnpjA)->text(2)));
        QVERIFY(linha(CnpjB)->text(2).startsWith("Nenhum certificado padrão"));
        QVERIFY(c.dialogos().shown().empty());

        // Company A's certificate for company B: refused, nothing changes.
        lista->setCurrentItem(linha(CnpjB));
        seletor.s.acoes.push_back({CertificadoA, true, false});
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::certificados::Alterar));
        QCOMPARE(c.dialogos().texts(),
                 QStringList{"O certificado escolhido é da empresa de CNPJ 12345678000195, não do emitente de CNPJ "
                             "11222333000181: escolha o certificado do emitente."});
        QVERIFY(linha(CnpjB)->text(2).startsWith("Nenhum certificado padrão"));
        c.dialogos().clear();

        // Company B's, and both are taken from now on without a question.
        lista->setCurrentItem(linha(CnpjB));
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, false});
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::certificados::Alterar));
        QCOMPARE(seletor.s.preselecionada, CertificadoB);
        QVERIFY(linha(CnpjB)->text(2).startsWith("OUTRA EMPRESA SA:11222333000181 (válido até "));
        QCOMPARE(seletor.s.exibicoes, 3);
        const CertificadoPadrao padrao = lerCertificadoPadrao();
        QCOMPARE(padrao.porCnpj.value("12345678").posicao, CertificadoA);
        QCOMPARE(padrao.porCnpj.value("11222333").posicao, CertificadoB);

        QVERIFY(j.transmitir(a1));
        QVERIFY(j.transmitir(101));
        QCOMPARE(c.coluna("sitNFe", 101), "6");
        QCOMPARE(c.coluna("sitNFe", a1), "6");
        QCOMPARE(seletor.s.exibicoes, 3);
    }
};

QTEST_MAIN(TestCertificadosEmitentes)
#include "tst_certificadosemitentes.moc"
