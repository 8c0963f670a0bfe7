// The invoice mail and the error reports against the local SMTP sink: from
// the list's "Enviar por E-mail" through the real window, and the routines
// the workflow calls; the messages read back as the sink received them.
#include "CenarioComandos.h"

#include "core/settings/Configuracoes.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpsPost.h"
#include "platform/system/ProgramFolder.h"
#include "printing/email/EmailNota.h"
#include "support/smtp/LeitorEmail.h"
#include "support/smtp/SmtpSink.h"
#include "ui/dialogs/NomesDialogos.h"
#include "ui/dialogs/QtEspera.h"
#include "ui/notas/NomesPaginaNFe.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

const QString kSuporte = QStringLiteral("suporte@qms.test");
const QString kSenha = QStringLiteral("7654321");

void escrever(const QString &caminho, const QByteArray &bytes)
{
    QVERIFY(writeAll(caminho, bytes));
}

// The mail settings for the sink, and its CA among the extra roots beside the program.
void configurar(CenarioComandos &c, const SmtpSink &sink, const QString &senha = kSenha)
{
    IniFile ini(CreateIniFile());
    ini.WriteString(Email::Secao, "Servidor", "127.0.0.1");
    ini.WriteString(Email::Secao, "Porta", QString::number(sink.port()));
    ini.WriteString(Email::Secao, "Usuario", kSuporte);
    ini.WriteString(Email::Secao, "Senha", senha);
    QFile::remove(arquivoRaizesExtras());
    QVERIFY(QFile::copy(SmtpSink::caFile(), arquivoRaizesExtras()));
    (void)c;
}

SmtpSink::Opcoes comTls()
{
    SmtpSink::Opcoes o;
    o.starttls = true;
    o.usuario = kSuporte;
    o.senha = kSenha;
    return o;
}

} // namespace

class TestEmailNota : public QObject {
    Q_OBJECT
private slots:
    void enviarPorEmailDaLista();
    void checagensAntesDeConectar();
    void falhasDoServidor();
    void recusaDaMensagem();
    void relatoriosDeErro();
    void danfeFeitoParaOEmail();
    void servidorMudoComCaixa_data();
    void servidorMudoComCaixa();
};

void TestEmailNota::enviarPorEmailDaLista()
{
    SmtpSink sink(comTls());
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    configurar(c, sink);
    const QByteArray pdf = "%PDF-1.4\r\n" + QByteArray(5000, '\xA7') + "\r\n%%EOF\r\n";
    escrever(c.arquivo("042026/DANFE/NFe_5_10042026.pdf"), pdf);
    c.sql("update PEDIDOS set PDF_PATH = '042026\\DANFE\\NFe_5_10042026.pdf', "
          "EMAIL_DESTINATARIO = 'compras@cliente.test, fiscal@cliente.test' where COD_PEDIDOS = 701;");
    QVERIFY(c.abrir());
    QVERIFY(c.selecionar(701));
    c.abrirMenu();
    QVERIFY(c.acao(NomesPaginaNFe::menu::EnviarEmail)->isEnabled());
    c.acao(NomesPaginaNFe::menu::EnviarEmail)->trigger();
    QCOMPARE(c.dialogos.d.texts(), QStringList{"Email Enviado Com Sucesso."});

    // The distribution file was written for the mail, and both files travel byte for byte.
    const QString distribuicao = c.arquivo("042026/6. XML_Export/" + c.chave + "-procNfe.xml");
    QVERIFY(QFileInfo(distribuicao).isFile());
    const QList<QJsonObject> recebidas = sink.messages();
    QCOMPARE(recebidas.size(), 1);
    QVERIFY(recebidas[0].value("tls").toBool());
    QCOMPARE(recebidas[0].value("from").toString(), kSuporte);
    QCOMPARE(recebidas[0].value("to").toVariant().toStringList(),
             (QStringList{"compras@cliente.test", "fiscal@cliente.test"}));
    const EmailLido e = lerEmail(sink.message(recebidas[0]));
    QVERIFY(e.valido);
    QCOMPARE(e.cabecalhos.value("subject"), QStringLiteral("Emissão NFe"));
    QCOMPARE(e.cabecalhos.value("from"), QStringLiteral("\"Empresa A Ltda\" <suporte@qms.test>"));
    const QStringList corpo{"Sr.(a) Contribuinte,",
                            "",
                            "Em anexo segue o arquivo XML da Nota Fiscal Eletronica, recomenda-se o armazenamento.",
                            "Acompanhando a NF-e, tambem em anexo esta o arquivo PDF do DANFE gerado no momento da "
                            "emissao.",
                            "",
                            "Este e-mail foi enviado automaticamente pelo sistema. Favor nao responder.",
                            "",
                            "Emitente:Empresa A Ltda",
                            "CNPJ:12.345.678/0001-95",
                            "Telefone:(11) 3333-4444",
                            "E-Mail:contato@empresa-a.test",
                            "Versão do aplicativo:" + VersaoAtual};
    QCOMPARE(e.corpo, corpo.join("\r\n"));
    QCOMPARE(e.anexos.size(), 2);
    QCOMPARE(e.anexos[0].nomeArquivo, QStringLiteral("NFe_5_10042026.pdf"));
    QVERIFY(e.anexos[0].dados == pdf);
    QCOMPARE(e.anexos[1].nomeArquivo, c.chave + "-procNfe.xml");
    QVERIFY(e.anexos[1].dados == readAll(distribuicao));
    sink.keepMessages("tst_emailnota", "nota");

    // A distribution file already there is attached as it stands.
    escrever(distribuicao, "<nfeProc>guardado</nfeProc>");
    c.dialogos.d.clear();
    c.acao(NomesPaginaNFe::menu::EnviarEmail)->trigger();
    QCOMPARE(c.dialogos.d.texts(), QStringList{"Email Enviado Com Sucesso."});
    QCOMPARE(sink.messages().size(), 2);
    QCOMPARE(lerEmail(sink.message(sink.messages()[1])).anexos[1].dados, QByteArray("<nfeProc>guardado</nfeProc>"));
    QVERIFY(c.dialogos.d.unexpected().isEmpty());
}

// Printing declined: the mail makes the DANFE itself, without showing it, and
// stores it as printing does; a DANFE file gone is made again.
void TestEmailNota::danfeFeitoParaOEmail()
{
    SmtpSink sink(comTls());
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    configurar(c, sink);
    c.sql("update PEDIDOS set PDF_PATH = null, EMAIL_DESTINATARIO = 'compras@cliente.test' where COD_PEDIDOS = 701;");
    IBTransaction &tr = c.dm.IBTransaction1;
    for (int vez = 0; vez < 2; ++vez) {
        c.dialogos.d.clear();
        QVERIFY(EnviarEmailNota(tr, 701, c.pastaArquivos()));
        QCOMPARE(c.dialogos.d.texts(), QStringList{"Email Enviado Com Sucesso."});
        const QString guardado = c.valor("select PDF_PATH from PEDIDOS where COD_PEDIDOS = 701");
        QVERIFY2(guardado.endsWith("\\DANFE\\NFe_5_10042026_" + c.chave + ".pdf"), qPrintable(guardado));
        const QString arquivo = caminhoLocal(c.pastaArquivos(), guardado);
        QVERIFY(readAll(arquivo).startsWith("%PDF"));
        const EmailLido e = lerEmail(sink.message(sink.messages()[vez]));
        QCOMPARE(e.anexos.size(), 2);
        QCOMPARE(e.anexos[0].dados, readAll(arquivo));
        QFile::remove(arquivo); // the second mail finds it gone
    }
}

// Each problem the program can see itself is named, and nothing is sent.
void TestEmailNota::checagensAntesDeConectar()
{
    SmtpSink sink(comTls());
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    configurar(c, sink);
    IBTransaction &tr = c.dm.IBTransaction1;
    const QString naoEnviado = QStringLiteral("E-mail não enviado.\r");
    struct Caso {
        const char *nome;
        QString sql;
        QString mensagem;
    };
    const Caso casos[] = {
        {"sem destinatário", "update PEDIDOS set EMAIL_DESTINATARIO = ' ' where COD_PEDIDOS = 701;",
         naoEnviado + "A nota não tem o e-mail do destinatário."},
        // No DANFE yet and no signed NF-e to make it from.
        {"sem DANFE nem NF-e assinada",
         "update PEDIDOS set EMAIL_DESTINATARIO = 'compras@cliente.test', XML_ASSINATURA = null "
         "where COD_PEDIDOS = 701;",
         naoEnviado + "O DANFE da nota não pôde ser gerado: Caminho do Arquivo XML inválido. Selecione um arquivo "
                      "XML de NFe válido"},
        {"destinatário inválido",
         "update PEDIDOS set EMAIL_DESTINATARIO = 'compras.cliente.test' where COD_PEDIDOS = 701;",
         naoEnviado + "O endereço do destinatário \"compras.cliente.test\" não é um endereço de e-mail."},
        // Cancelled and denied invoices are no valid documents for the customer.
        {"cancelada",
         "update PEDIDOS set EMAIL_DESTINATARIO = 'compras@cliente.test', SITUACAO_NF = 'S' "
         "where COD_PEDIDOS = 701;",
         naoEnviado + "A nota está cancelada: não pode ser enviada ao destinatário."},
        {"denegada", "update PEDIDOS set SITUACAO_NF = 'N', STATUS = 3 where COD_PEDIDOS = 701;",
         naoEnviado + "A nota teve o uso denegado pela SEFAZ: não pode ser enviada ao destinatário."},
    };
    for (const Caso &caso : casos) {
        c.sql(caso.sql);
        if (QByteArray(caso.nome) == "destinatário inválido") {
            escrever(c.arquivo("042026/DANFE/NFe_5.pdf"), "%PDF");
            c.sql("update PEDIDOS set PDF_PATH = '042026\\DANFE\\NFe_5.pdf' where COD_PEDIDOS = 701;");
        }
        c.dialogos.d.clear();
        QVERIFY2(!EnviarEmailNota(tr, 701, c.pastaArquivos()), caso.nome);
        QCOMPARE(c.dialogos.d.texts(), QStringList{caso.mensagem});
    }
    // No server in the settings.
    c.sql("update PEDIDOS set EMAIL_DESTINATARIO = 'compras@cliente.test', STATUS = 1 where COD_PEDIDOS = 701;");
    IniFile(CreateIniFile()).WriteString(Email::Secao, "Servidor", "");
    c.dialogos.d.clear();
    QVERIFY(!EnviarEmailNota(tr, 701, c.pastaArquivos()));
    QVERIFY(c.dialogos.d.texts().value(0).startsWith(naoEnviado + "O servidor de e-mail não está configurado"));
    QVERIFY(sink.events().isEmpty());
}

void TestEmailNota::falhasDoServidor()
{
    SmtpSink sink(comTls());
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    escrever(c.arquivo("042026/DANFE/NFe_5.pdf"), "%PDF");
    c.sql("update PEDIDOS set PDF_PATH = '042026\\DANFE\\NFe_5.pdf', EMAIL_DESTINATARIO = 'compras@cliente.test' "
          "where COD_PEDIDOS = 701;");
    IBTransaction &tr = c.dm.IBTransaction1;

    configurar(c, sink, "0000000");
    QVERIFY(!EnviarEmailNota(tr, 701, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts().size(), 1);
    QVERIFY2(c.dialogos.d.texts()[0].startsWith("Sem Conexão.\rO servidor de e-mail 127.0.0.1:"),
             qPrintable(c.dialogos.d.texts()[0]));
    QVERIFY(c.dialogos.d.texts()[0].contains("recusou o usuário ou a senha"));

    configurar(c, sink);
    sink.stop();
    c.dialogos.d.clear();
    QVERIFY(!EnviarEmailNota(tr, 701, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts().size(), 1);
    QVERIFY2(c.dialogos.d.texts()[0].startsWith("Sem Conexão.\rO servidor de e-mail 127.0.0.1:"),
             qPrintable(c.dialogos.d.texts()[0]));
    QVERIFY(c.dialogos.d.texts()[0].contains("recusou a conexão"));
    QCOMPARE(sink.messages().size(), 0);
}

// A message the server refuses after receiving it is told as refused, in
// the server's words, never as a lost connection.
void TestEmailNota::recusaDaMensagem()
{
    SmtpSink::Opcoes o = comTls();
    o.respostaDados = QStringLiteral("552 5.3.4 Mensagem grande demais");
    SmtpSink sink(o);
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    escrever(c.arquivo("042026/DANFE/NFe_5.pdf"), "%PDF");
    c.sql("update PEDIDOS set PDF_PATH = '042026\\DANFE\\NFe_5.pdf', EMAIL_DESTINATARIO = 'compras@cliente.test' "
          "where COD_PEDIDOS = 701;");
    configurar(c, sink);
    QVERIFY(!EnviarEmailNota(c.dm.IBTransaction1, 701, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts(),
             QStringList{"E-mail não enviado.\rO servidor de e-mail recusou a mensagem: confira os endereços do "
                         "destinatário e o tamanho dos anexos.\rDetalhe: 552 5.3.4 Mensagem grande demais"});
    QCOMPARE(sink.messages().size(), 0);
}

// Both reports go to the support mailbox of the settings (not the sender's
// own) with the workflow files of the invoice asked for, each file once.
void TestEmailNota::relatoriosDeErro()
{
    SmtpSink sink(comTls());
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    configurar(c, sink);
    IBTransaction &tr = c.dm.IBTransaction1;

    // No support mailbox: nothing is sent, and the message says where it goes.
    QVERIFY(!EnviarRelatorioErroRetorno(tr, 701, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts(),
             QStringList{"E-mail não enviado.\rNenhuma caixa de suporte em [Email] Suporte das configurações."});
    QCOMPARE(sink.messages().size(), 0);
    c.dialogos.d.clear();
    const QString suporte = QStringLiteral("suporte@fabricante.test");
    IniFile(CreateIniFile()).WriteString(Email::Secao, "Suporte", suporte);
    escrever(c.arquivo("042026/3. Lote_Transmitido/RetEnvio_5.xml"), "<retEnviNFe>transmissao</retEnviNFe>");
    escrever(c.arquivo("042026/5. Retorno/RetConsulta_5.xml"), "<retConsReciNFe>consulta</retConsReciNFe>");
    c.sql("update PEDIDOS set XML_TRANSMISSAO = '042026\\3. Lote_Transmitido\\RetEnvio_5.xml', "
          "PATH = '042026\\5. Retorno\\RetConsulta_5.xml' where COD_PEDIDOS = 701;");

    QVERIFY(EnviarRelatorioErroRetorno(tr, 701, c.pastaArquivos()));
    QVERIFY(EnviarRelatorioErroConsulta(tr, 701, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts(), (QStringList{"Email enviado com sucesso!", "Email enviado com sucesso!"}));
    const QList<QJsonObject> recebidas = sink.messages();
    QCOMPARE(recebidas.size(), 2);
    const QString terceiro[] = {c.arquivo("042026/5. Retorno/RetConsulta_5.xml"),
                                c.arquivo("042026/3. Lote_Transmitido/RetEnvio_5.xml")};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(recebidas[i].value("to").toVariant().toStringList(), QStringList{suporte});
        const EmailLido e = lerEmail(sink.message(recebidas[i]));
        QCOMPARE(e.cabecalhos.value("subject"), QStringLiteral("Relatorio de erro NFe:Empresa A Ltda"));
        QCOMPARE(e.cabecalhos.value("from"), QStringLiteral("\"Empresa A Ltda\" <suporte@qms.test>"));
        QVERIFY(
            e.corpo.startsWith("Segue o relatorio de erro.\r\n\r\nData:" + QDate::currentDate().toString("ddMMyyyy") +
                               "\r\nEmitente:Empresa A Ltda\r\nCNPJ:12.345.678/0001-95\r\n"));
        QCOMPARE(e.anexos.size(), 3);
        QVERIFY(e.anexos[0].dados == readAll(c.arquivo("042026/1. Assinar/NFe_5_10042026.xml")));
        QVERIFY(e.anexos[1].dados == readAll(c.arquivo("042026/2. Assinadas_ATransmitir/NFe_5_10042026.xml")));
        QCOMPARE(e.anexos[2].nomeArquivo, QFileInfo(terceiro[i]).fileName());
        QVERIFY(e.anexos[2].dados == readAll(terceiro[i]));
    }
    sink.keepMessages("tst_emailnota", "relatorio");

    // The signed copy kept where the generated file was: attached once.
    c.sql("update PEDIDOS set XML_ASSINATURA = XML where COD_PEDIDOS = 701;");
    c.dialogos.d.clear();
    QVERIFY(EnviarRelatorioErroRetorno(tr, 701, c.pastaArquivos()));
    QCOMPARE(sink.messages().size(), 3);
    QCOMPARE(lerEmail(sink.message(sink.messages()[2])).anexos.size(), 2);

    // An invoice that lacks one of the files: named, nothing sent.
    c.dialogos.d.clear();
    QVERIFY(!EnviarRelatorioErroConsulta(tr, 703, c.pastaArquivos()));
    QCOMPARE(c.dialogos.d.texts(), QStringList{"E-mail não enviado.\rO anexo \"" +
                                               c.arquivo("042026/1. Assinar/NFe_6.xml") + "\" não existe."});
    QCOMPARE(sink.messages().size(), 3);
}

QTEST_MAIN(TestEmailNota)
#include "tst_emailnota.moc"

// The program's waiting box for the length of a test.
struct CaixaDoPrograma {
    QtEspera qt;
    CaixaDoPrograma() { installEspera(&qt); }
    ~CaixaDoPrograma() { installEspera(nullptr); }
};

// "Enviar por E-mail" from the list against a server that goes silent: the
// mail runs under the waiting box, the window goes on processing events
// meanwhile, and "Cancelar" ends the send at once. Silent before the message,
// it was not sent; silent after the whole message, the user is told it may
// have arrived and to look before sending again.
void TestEmailNota::servidorMudoComCaixa_data()
{
    QTest::addColumn<bool>("aposDados");
    QTest::addColumn<QString>("evento"); // what the sink logs once it is in its silence
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("silent at the greeting")
        << false << "connection"
        << "E-mail não enviado.\rO envio foi cancelado antes de a mensagem chegar ao servidor.";
    QTest::newRow("silent after the message")
        << true << "data"
        << "O e-mail pode ter sido entregue; o servidor recebeu a mensagem mas não confirmou: verifique antes de "
           "enviar de novo (servidor de e-mail 127.0.0.1:*).\rDetalhe: *";
}

void TestEmailNota::servidorMudoComCaixa()
{
    QFETCH(bool, aposDados);
    QFETCH(QString, evento);
    QFETCH(QString, mensagem);
    SmtpSink::Opcoes o;
    o.mudoAposDados = aposDados;
    o.mudoNaSaudacao = !aposDados;
    SmtpSink sink(o);
    QVERIFY2(sink.started(), qPrintable(sink.error()));
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    configurar(c, sink);
    {
        // A relay of the local network: no account, no TLS.
        IniFile ini(CreateIniFile());
        ini.WriteString(Email::Secao, "Usuario", "");
        ini.WriteString(Email::Secao, "Remetente", kSuporte);
    }
    escrever(c.arquivo("042026/DANFE/NFe_5.pdf"), "%PDF");
    c.sql("update PEDIDOS set PDF_PATH = '042026\\DANFE\\NFe_5.pdf', EMAIL_DESTINATARIO = 'compras@cliente.test' "
          "where COD_PEDIDOS = 701;");
    QVERIFY(c.abrir());
    QVERIFY(c.selecionar(701));
    CaixaDoPrograma caixaDoPrograma;

    // A timer of the window: it sees the box, and presses its "Cancelar" once
    // the server is in its silence.
    int disparosComCaixa = 0;
    QStringList passos; // as the box showed them, each once
    qint64 cancelouEm = -1;
    QElapsedTimer relogio;
    relogio.start();
    QTimer observador;
    observador.setInterval(40);
    QObject::connect(&observador, &QTimer::timeout, [&] {
        auto *caixa = qobject_cast<CaixaEspera *>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        ++disparosComCaixa;
        if (passos.isEmpty() || passos.last() != caixa->passo())
            passos << caixa->passo();
        if (cancelouEm >= 0 || disparosComCaixa < 10)
            return;
        const QList<QJsonObject> eventos = sink.events();
        if (eventos.isEmpty() || eventos.last().value("event").toString() != evento)
            return;
        auto *cancelar = caixa->findChild<QPushButton *>(NomesDialogos::espera::Cancelar);
        QVERIFY(cancelar && cancelar->isVisible() && cancelar->isEnabled());
        QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
        cancelouEm = relogio.elapsed();
        QTest::mouseClick(cancelar, Qt::LeftButton);
    });
    observador.start();

    c.abrirMenu();
    c.acao(NomesPaginaNFe::menu::EnviarEmail)->trigger();
    const qint64 fim = relogio.elapsed();
    observador.stop();

    QCOMPARE(passos, (QStringList{"Enviando e-mail…", "Cancelando…"}));
    QVERIFY2(disparosComCaixa >= 10, qPrintable(QString::number(disparosComCaixa)));
    QVERIFY(cancelouEm >= 0);
    // Stopped within about a second of the press, far from the two minutes of the time-out.
    QVERIFY2(fim - cancelouEm < 2500, qPrintable(QString::number(fim - cancelouEm)));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(matchesGlobs(c.dialogos.d.texts(), {mensagem}), qPrintable(c.dialogos.d.texts().join(" | ")));
    QVERIFY(c.dialogos.d.unexpected().isEmpty());
    QVERIFY(sink.messages().isEmpty());
}
