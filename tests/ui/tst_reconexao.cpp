// The database server killed under a command and started again: the command
// is reported as not done and left nothing behind, and the next command makes
// a new connection (said once) and works, without restarting the program.
// Runs the real window, and the invoice workflow against the local
// tax-authority double, over a Firebird server of its own on 127.0.0.1,
// killed from inside the command at a known point.

#include "../fluxo/CenarioFluxo.h"
#include "JanelaTeste.h"

#include "core/notas/CabecalhoNota.h"
#include "core/notas/PartesNota.h"
#include "core/startup/ConexaoInicio.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "support/sefaz/SefazDouble.h"
#include "ui/main/Guarda.h"
#include "ui/main/NomesJanela.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Refeita = QStringLiteral("a conexão com o banco de dados foi refeita");
const QString Caiu = QStringLiteral("a conexão com o banco de dados caiu");

// A Firebird server that only this test uses, so that killing it touches
// nothing else; started, killed and started again by the fixture's script.
struct ServidorProprio {
    QTemporaryDir dir;
    QString base, host, senha, dados;

    bool script(const QString &acao)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FB_LIFETIME", "300");
        p.setProcessEnvironment(env);
        p.start(testServer().script, {acao, base});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("fb-test-server.sh %s: %s", qPrintable(acao), p.readAllStandardError().constData());
            return false;
        }
        return true;
    }
    bool iniciar()
    {
        base = dir.filePath("servidor");
        if (!script("start"))
            return false;
        host = QString::fromUtf8(readAll(base + "/host")).trimmed();
        senha = QString::fromUtf8(readAll(base + "/password")).trimmed();
        dados = base + "/data";
        return !host.isEmpty();
    }
    bool matar() { return script("kill"); }
    bool reiniciar() { return script("restart"); }
    ~ServidorProprio()
    {
        if (!base.isEmpty())
            script("stop");
    }
};

// The main window connected over TCP to the test's own server, as the
// program's start connects with ConexaoRemota 1.
struct Janela : JanelaTeste {
    TempProgramFolder pasta;
    ScopedDialogs sd;
    TestDatabaseFile banco;
    ConexaoInicio conexao;

    explicit Janela(ServidorProprio &s) : banco(s.dados)
    {
        conexao.remota = true;
        conexao.servidor = s.host;
        conexao.caminho = banco.path();
        conexao.usuario = QStringLiteral("SYSDBA");
        conexao.senha = s.senha;
        dm.Conectar(conexao);
        DM1 = &dm;
        executeCommitted(dm.IBDatabase1,
                         "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, LOGRADOURO, NRO, "
                         "BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, PAIS, COD_PAIS) values (7, "
                         "'Emitente Ltda', '11222333000181', 'Rua do Emitente', 120, 'Centro', 'Salvador', 2927408, "
                         "'BA', 29, '40000000', 'Brasil', 1058)");
        executeCommitted(dm.IBDatabase1,
                         "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, ENDERECO, NRO, BAIRRO, CIDADE, "
                         "COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS) values (5, 'C', 'Cliente SA', "
                         "'99888777000166', 'Av. do Cliente', '55', 'Bairro C', 'Recife', 2611606, 'PE', 26, "
                         "'50000000', 'Brasil', 1058)");
    }
    ~Janela() { w.reset(); }

    // A count read by a connection of its own (only what was committed).
    int contar(const QString &sql)
    {
        IBDatabase outra;
        outra.setDatabaseName(conexao.nomeBanco());
        outra.Params() = conexao.parametros();
        outra.Open();
        return firstValue(outra, sql).toInt();
    }
    QStringList com(const QString &trecho) const { return sd.d.texts().filter(trecho); }
};

Notas::Gravacao novaNota()
{
    Notas::Gravacao g;
    g.codigoEmitente = 7;
    g.codigoCliente = 5;
    g.ambienteDestino = 1;
    CamposNota &p = g.pagina;
    p["MODELO_NF"] = QStringLiteral("55");
    p["SERIE_NF"] = QStringLiteral("1");
    p["DATAHORA_EMISSAO"] = QStringLiteral("04/09/201814:05:09");
    p["DATAHORA_SAIDAENTRADA"] = QStringLiteral("05/09/201808:00:00");
    p["TP_NF"] = qint64(1);
    p["TIPO_EMIS_NFE"] = qint64(1);
    p["INDPRESS"] = qint64(Notas::codigoPresenca(4));
    p["INDIE_DESTINATARIO"] = qint64(Notas::codigoIndicadorIE(3));
    p["TRANSP_FRETE_CONTA"] = qint64(Notas::codigoFrete(5));
    p["NATUREZA_OP"] = QStringLiteral("Venda");
    p["UF_EMITENTE_NFE"] = qint64(29);
    p["COD_MUNFG"] = qint64(2927408);
    return g;
}

// The items of an invoice as the save writes them; `aoGravar` runs after
// each row (the test kills the server there).
PartesNota itens(int quantidade, std::function<void(int)> aoGravar = {})
{
    PartesNota partes;
    partes.registrar({QStringLiteral("itens"),
                      [=](IBTransaction &t, int cod, bool) {
                          IBQuery q(t);
                          q.setSQL("insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM) "
                                   "values (:C, :N)");
                          for (int n = 1; n <= quantidade; ++n) {
                              q.ParamByName("C").AsInteger(cod);
                              q.ParamByName("N").AsInteger(n);
                              q.ExecSQL();
                              if (aoGravar)
                                  aoGravar(n);
                          }
                      },
                      {}});
    return partes;
}

// The program's steps, with a hook right after the authorisation request was
// answered: the step has its answer and has stored nothing yet.
class PassosComQueda final : public PassosNFe {
public:
    std::function<void()> aposTransmitir;

    QString gerarNota(IBTransaction &t, int cod, const QString &versao, const QString &pastaMes,
                      QString &numero) override
    {
        return passosReais().gerarNota(t, cod, versao, pastaMes, numero);
    }
    NotaGerada gerarEAssinar(IBTransaction &t, int cod, const QString &versao, const QString &pastaMes,
                             QString &numero) override
    {
        return passosReais().gerarEAssinar(t, cod, versao, pastaMes, numero);
    }
    QString assinar(const QString &pasta, const QString &nome, const QString &numero) override
    {
        return passosReais().assinar(pasta, nome, numero);
    }
    QString gerarLote(const QString &numero, int lote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &nome, const EnvioNFe &envio) override
    {
        return passosReais().gerarLote(numero, lote, pastaAssinada, pastaLote, nome, envio);
    }
    QString transmitir(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                       const QString &numero, const EnvioNFe &envio) override
    {
        const QString resposta = passosReais().transmitir(nome, pastaEntrada, pastaSaida, numero, envio);
        if (aposTransmitir)
            std::exchange(aposTransmitir, nullptr)();
        return resposta;
    }
    QString consultarRecibo(const QString &nome, const QString &pastaEntrada, const QString &pastaSaida,
                            const QString &numero, const EnvioNFe &envio) override
    {
        return passosReais().consultarRecibo(nome, pastaEntrada, pastaSaida, numero, envio);
    }
    bool respostaPerdida() const override { return passosReais().respostaPerdida(); }
};

} // namespace

class TestReconexao : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;
    std::unique_ptr<SefazDouble> m_sefaz;

private slots:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("VO_ESPERA_RECIBO_MAXIMA", "0.1");
        if (testServer().script.isEmpty())
            QSKIP("needs ctest's Firebird server script (VO_FB_SERVER_SCRIPT)");
        m_sefaz = std::make_unique<SefazDouble>(300);
        QVERIFY2(m_sefaz->started(), qPrintable(m_sefaz->error()));
    }
    void cleanupTestCase() { m_sefaz.reset(); }

    // An 8,000-item invoice saved through the window's save, the server
    // killed after its 4,000th item, or after its last one (the save's next
    // call is its commit, whose outcome the program cannot know), and
    // started again.
    void servidorMortoNaGravacao_data()
    {
        QTest::addColumn<int>("itemDaQueda");
        QTest::addColumn<QString>("dizOAviso");
        QTest::newRow("among the items") << 4000 << "O comando não foi concluído e o banco desfez";
        QTest::newRow("at the commit") << 8000
                                       << "A gravação pode ou não ter sido feita: a conexão com o banco de dados "
                                          "caiu enquanto o banco confirmava a gravação";
    }
    void servidorMortoNaGravacao()
    {
        QFETCH(int, itemDaQueda);
        QFETCH(QString, dizOAviso);
        ServidorProprio servidor;
        QVERIFY(servidor.iniciar());
        Janela j(servidor);
        QVERIFY(j.mostrarAtivada());
        const int notasAntes = j.contar("select count(*) from PEDIDOS");
        const int itensAntes = j.contar("select count(*) from PEDIDOS_ITENS");

        bool morto = false;
        const PartesNota grande = itens(8000, [&](int n) {
            if (n == itemDaQueda)
                morto = servidor.matar();
        });
        bool gravou = true;
        protegido([&] {
            gravou = j.w->GravarComTSalvaNota(0, [&] { Notas::SalvarNota(DM1->IBDatabase1, novaNota(), grande); });
        });
        QVERIFY(morto);
        QVERIFY(!gravou);
        QVERIFY(j.dm.ConexaoPerdida());
        // Told once, in Portuguese, without the statement's text.
        QCOMPARE(j.com(Caiu).size(), 1);
        const QString aviso = j.com(Caiu).first();
        QVERIFY2(aviso.contains(dizOAviso), qPrintable(aviso));
        QVERIFY2(itemDaQueda < 8000 ||
                     (!aviso.contains("desfez") && aviso.contains("Confira se a alteração foi salva")),
                 qPrintable(aviso));
        QVERIFY2(!aviso.contains("PEDIDOS_ITENS", Qt::CaseInsensitive) && !aviso.contains("Comando:"),
                 qPrintable(aviso));
        QVERIFY2(aviso.contains("\nDetalhe: "), qPrintable(aviso));

        // While the server is down a command does not run, and says why.
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QCOMPARE(j.com("ainda não pôde ser refeita").size(), 1);
        QVERIFY(j.dm.ConexaoPerdida());

        QVERIFY(servidor.reiniciar());
        j.sd.d.clear();
        // The next command connects again, says so once, and the lists are read again.
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QCOMPARE(j.com(Refeita).size(), 1);
        QVERIFY(!j.dm.ConexaoPerdida());
        QVERIFY(j.w->consultas().QryPedidos.Active());
        // Nothing of the interrupted save is there, and it was not repeated.
        QCOMPARE(j.contar("select count(*) from PEDIDOS"), notasAntes);
        QCOMPARE(j.contar("select count(*) from PEDIDOS_ITENS"), itensAntes);

        // And the save works again, on the same program.
        int codigo = 0;
        protegido([&] {
            gravou = j.w->GravarComTSalvaNota(
                0, [&] { codigo = Notas::SalvarNota(DM1->IBDatabase1, novaNota(), itens(3)); });
        });
        QVERIFY(gravou);
        QCOMPARE(j.contar("select count(*) from PEDIDOS"), notasAntes + 1);
        QCOMPARE(j.contar(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(codigo)), 3);
        QCOMPARE(j.com(Refeita).size(), 1);
        QCOMPARE(j.com(Caiu).size(), 0);
    }

    // The server restarted while the program sat idle: the next command
    // finds out before it runs, connects again, says so once and works.
    void servidorReiniciadoEntreComandos()
    {
        ServidorProprio servidor;
        QVERIFY(servidor.iniciar());
        Janela j(servidor);
        QVERIFY(j.mostrarAtivada());
        const int notasAntes = j.contar("select count(*) from PEDIDOS");

        QVERIFY(servidor.matar());
        QVERIFY(servidor.reiniciar());
        j.sd.d.clear();
        int codigo = 0;
        bool gravou = false;
        protegido([&] {
            gravou = j.w->GravarComTSalvaNota(
                0, [&] { codigo = Notas::SalvarNota(DM1->IBDatabase1, novaNota(), itens(2)); });
        });
        QVERIFY(gravou);
        QCOMPARE(j.com(Refeita).size(), 1);
        QVERIFY2(!j.com(Refeita).first().contains("interrompeu"), qPrintable(j.com(Refeita).first()));
        QCOMPARE(j.com(Caiu).size(), 0);
        QVERIFY(!j.dm.ConexaoPerdida());
        QCOMPARE(j.contar("select count(*) from PEDIDOS"), notasAntes + 1);
        QCOMPARE(j.contar(QString("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(codigo)), 2);

        // With the connection sound, a command asks once and says nothing.
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QCOMPARE(j.com(Refeita).size(), 0);
    }

    // "Transmitir" on invoice 101: the server killed once the authority has
    // answered the authorisation request, before the step stores it.
    void servidorMortoNaTransmissao()
    {
        ServidorProprio servidor;
        QVERIFY(servidor.iniciar());
        CenarioFluxo c;
        m_sefaz->setScenario({});
        m_sefaz->installFor(programFolder());
        // The scenario's database goes to the server, and the program's data
        // module connects to it there.
        c.geracao.banco.db.Close();
        const QString remoto = servidor.dados + "/fluxo.fdb";
        QVERIFY(QFile::copy(c.geracao.banco.arquivo.path(), remoto));
        ConexaoInicio conexao;
        conexao.remota = true;
        conexao.servidor = servidor.host;
        conexao.caminho = remoto;
        conexao.usuario = QStringLiteral("SYSDBA");
        conexao.senha = servidor.senha;
        TDM1 dm;
        dm.Conectar(conexao);
        DM1 = &dm;
        const auto valor = [&](const QString &sql) {
            IBDatabase outra;
            outra.setDatabaseName(conexao.nomeBanco());
            outra.Params() = conexao.parametros();
            outra.Open();
            return firstValue(outra, sql);
        };
        const auto textos = [&](const QString &trecho) { return c.dialogos().texts().filter(trecho); };

        PassosComQueda passos;
        Seguimentos seg;
        bool morto = false;
        QString registrosAntes;
        passos.aposTransmitir = [&] {
            registrosAntes = valor("select count(*) from LOGNFE where COD_PEDIDOS = 101");
            morto = servidor.matar();
        };
        const auto pressionar = [&] {
            protegido([&] {
                QString numero;
                FluxoNFe(dm.IBTransaction1, passos, seg.ganchos()).transmitir(101, numero);
            });
        };
        pressionar();
        QVERIFY(morto);
        QVERIFY(dm.ConexaoPerdida());
        QCOMPARE(textos(Caiu).size(), 1);
        QVERIFY2(!textos(Caiu).first().contains("PEDIDOS"), qPrintable(textos(Caiu).first()));

        QVERIFY(servidor.reiniciar());
        // The steps before the transmission stayed; of the transmission nothing.
        QCOMPARE(valor("select sitNFe from PEDIDOS where COD_PEDIDOS = 101"), QString("3"));
        QCOMPARE(valor("select XML_TRANSMISSAO from PEDIDOS where COD_PEDIDOS = 101"), QString());
        QCOMPARE(valor("select count(*) from LOGNFE where COD_PEDIDOS = 101"), registrosAntes);

        // The next press connects again, says so once, and goes on from the transmission.
        c.dialogos().clear();
        c.dialogos().queueButton(Dialogs::No); // print
        c.dialogos().queueButton(Dialogs::No); // mail
        pressionar();
        QCOMPARE(textos(Refeita).size(), 1);
        QVERIFY(!dm.ConexaoPerdida());
        QCOMPARE(textos(Caiu).size(), 0);
        QCOMPARE(valor("select sitNFe from PEDIDOS where COD_PEDIDOS = 101"), QString("6"));
        QVERIFY(!valor("select num_Prot from PEDIDOS where COD_PEDIDOS = 101").isEmpty());
        DM1 = nullptr;
    }
};

QTEST_MAIN(TestReconexao)
#include "tst_reconexao.moc"
