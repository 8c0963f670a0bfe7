// Mail over SMTP against the local sink: the message as received, STARTTLS
// before the password, the refusals and their causes, and time-outs.
#include "platform/net/EnvioEmail.h"
#include "support/TestEnv.h"
#include "support/smtp/LeitorEmail.h"
#include "support/smtp/SmtpSink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <sys/resource.h>

using namespace std::chrono_literals;
using F = ResultadoEmail::Falha;

namespace {

const QString kUsuario = QStringLiteral("suporte@empresa-a.test");
const QString kSenha = QStringLiteral("1234567");

ServidorSmtp servidor(const SmtpSink &sink, const QString &senha = kSenha)
{
    ServidorSmtp s;
    s.host = QStringLiteral("127.0.0.1");
    s.porta = sink.port();
    s.usuario = kUsuario;
    s.senha = senha;
    s.arquivoRaizes = SmtpSink::caFile();
    s.tempoConexao = 5s;
    s.tempoTotal = 20s;
    return s;
}

// The sink made hostile as a test row names it.
SmtpSink::Opcoes opcoesHostis(const QString &hostilidade)
{
    SmtpSink::Opcoes o;
    o.mudoAposDados = hostilidade == QLatin1String("mudoAposDados");
    o.mudoNaSaudacao = hostilidade == QLatin1String("mudoNaSaudacao");
    if (hostilidade == QLatin1String("552"))
        o.respostaDados = QStringLiteral("552 5.3.4 Mensagem grande demais para esta caixa");
    if (hostilidade == QLatin1String("451"))
        o.respostaDados = QStringLiteral("451 4.3.0 Tente mais tarde");
    if (hostilidade == QLatin1String("tamanho"))
        o.tamanhoMaximo = 10000;
    return o;
}

// A relay of the local network: no account, plain SMTP, 2 s in all.
ServidorSmtp servidorLocal(const SmtpSink &sink)
{
    ServidorSmtp s = servidor(sink);
    s.usuario.clear();
    s.senha.clear();
    s.permitirSemTls = true;
    s.tempoTotal = 2s;
    return s;
}

} // namespace

class TestEnvioEmail : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    QByteArray m_pdf, m_xml;
    MensagemEmail m_mensagem;

    QString escrever(const QString &nome, const QByteArray &dados)
    {
        QFile f(m_pasta.filePath(nome));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(dados);
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        // Bytes that a careless encoder would change: NUL, CR LF, high bytes, a lone dot line.
        for (int i = 0; i < 70000; ++i)
            m_pdf.append(char((i * 131 + i / 7) & 0xff));
        m_pdf.prepend("%PDF-1.4\r\n.\r\n");
        m_xml = "<nfeProc versao=\"4.00\">\r\n.\r\n..\r\nAção</nfeProc>";
        m_mensagem.remetente = kUsuario;
        m_mensagem.nomeRemetente = QStringLiteral("Empresa Ação & Cia \"Matriz\"");
        m_mensagem.destinatarios = enderecosDaLista(QStringLiteral(" compras@cliente.test , fiscal@cliente.test,"));
        m_mensagem.assunto = QStringLiteral("Emissão NFe");
        m_mensagem.corpo = QStringLiteral("Sr.(a) Contribuinte,\r\rLinha três com acentuação: ção\r.\rFim");
        m_mensagem.anexos = {{escrever("NFe_5_10042026.pdf", m_pdf), {}},
                             {escrever("35260412345678000195550010000000051123456780-procNfe.xml", m_xml), {}}};
    }

    // Over STARTTLS: the password only inside TLS, the message as it was sent.
    void mensagemPorStarttls()
    {
        SmtpSink sink({.starttls = true, .usuario = kUsuario, .senha = kSenha});
        QVERIFY2(sink.started(), qPrintable(sink.error()));
        const ResultadoEmail r = enviarEmail(servidor(sink), m_mensagem);
        QVERIFY2(r.ok, qPrintable(r.erro));
        const QList<QJsonObject> eventos = sink.events();
        QCOMPARE(eventos.size(), 2);
        QCOMPARE(eventos[0].value("event").toString(), "auth");
        QVERIFY(eventos[0].value("ok").toBool());
        QVERIFY(eventos[0].value("tls").toBool());
        const QJsonObject msg = eventos[1];
        QVERIFY(msg.value("tls").toBool());
        QCOMPARE(msg.value("from").toString(), kUsuario);
        QCOMPARE(msg.value("to").toVariant().toStringList(),
                 (QStringList{"compras@cliente.test", "fiscal@cliente.test"}));

        const EmailLido e = lerEmail(sink.message(msg));
        QVERIFY(e.valido);
        QCOMPARE(e.cabecalhos.value("subject"), QStringLiteral("Emissão NFe"));
        QCOMPARE(e.cabecalhos.value("from"), QStringLiteral("Empresa Ação & Cia \"Matriz\" <suporte@empresa-a.test>"));
        QCOMPARE(e.cabecalhos.value("to"), QStringLiteral("compras@cliente.test, fiscal@cliente.test"));
        QCOMPARE(e.corpo, QStringLiteral("Sr.(a) Contribuinte,\r\n\r\nLinha três com acentuação: ção\r\n.\r\nFim"));
        QCOMPARE(e.anexos.size(), 2);
        QCOMPARE(e.anexos[0].nomeArquivo, QStringLiteral("NFe_5_10042026.pdf"));
        QVERIFY(e.anexos[0].cabecalhos.value("content-type").startsWith("application/pdf"));
        QVERIFY(e.anexos[0].dados == m_pdf);
        QCOMPARE(e.anexos[1].nomeArquivo, QStringLiteral("35260412345678000195550010000000051123456780-procNfe.xml"));
        QVERIFY(e.anexos[1].dados == m_xml);
        sink.keepMessages("tst_envioemail", "starttls");
    }

    // STARTTLS whenever the server offers it, also without a login and when plain SMTP is allowed.
    void starttlsSemLogin()
    {
        SmtpSink sink({.starttls = true});
        QVERIFY2(sink.started(), qPrintable(sink.error()));
        ServidorSmtp relay = servidor(sink);
        relay.usuario.clear();
        relay.senha.clear();
        relay.permitirSemTls = true;
        const ResultadoEmail r = enviarEmail(relay, m_mensagem);
        QVERIFY2(r.ok, qPrintable(r.erro));
        const QList<QJsonObject> recebidas = sink.messages();
        QCOMPARE(recebidas.size(), 1);
        QVERIFY(recebidas[0].value("tls").toBool());
        QVERIFY(!recebidas[0].value("authenticated").toBool());
    }

    // A server without STARTTLS gets no password, unless plain SMTP is allowed.
    void semStarttls()
    {
        SmtpSink sink({.usuario = kUsuario, .senha = kSenha, .authSemTls = true});
        QVERIFY2(sink.started(), qPrintable(sink.error()));
        ResultadoEmail r = enviarEmail(servidor(sink), m_mensagem);
        QVERIFY(!r.ok);
        QVERIFY2(r.falha == F::SemTls, qPrintable(r.erro));
        QVERIFY2(r.erro.contains("STARTTLS"), qPrintable(r.erro));
        QVERIFY(sink.events().isEmpty());

        ServidorSmtp permitido = servidor(sink);
        permitido.permitirSemTls = true;
        r = enviarEmail(permitido, m_mensagem);
        QVERIFY2(r.ok, qPrintable(r.erro));
        const QList<QJsonObject> eventos = sink.events();
        QCOMPARE(eventos.size(), 2);
        QVERIFY(!eventos[0].value("tls").toBool());
        QVERIFY(!eventos[1].value("tls").toBool());
        sink.keepMessages("tst_envioemail", "plain");
    }

    // Refusals and failures, each with its cause and within its time-outs.
    void falhas()
    {
        SmtpSink sink({.starttls = true, .usuario = kUsuario, .senha = kSenha});
        QVERIFY2(sink.started(), qPrintable(sink.error()));

        ResultadoEmail r = enviarEmail(servidor(sink, "errada"), m_mensagem);
        QVERIFY2(r.falha == F::Autenticacao, qPrintable(r.erro));
        QVERIFY2(r.erro.contains("recusou o usuário ou a senha"), qPrintable(r.erro));

        ServidorSmtp semRaiz = servidor(sink);
        semRaiz.arquivoRaizes.clear();
        r = enviarEmail(semRaiz, m_mensagem);
        QVERIFY2(r.falha == F::Tls, qPrintable(r.erro));

        MensagemEmail semAnexo = m_mensagem;
        semAnexo.anexos.append({m_pasta.filePath("nao-existe.pdf"), {}});
        r = enviarEmail(servidor(sink), semAnexo);
        QVERIFY2(r.falha == F::Mensagem, qPrintable(r.erro));
        QVERIFY2(r.erro.contains("nao-existe.pdf"), qPrintable(r.erro));

        MensagemEmail injecao = m_mensagem;
        injecao.destinatarios = {"a@b.test\r\nBcc: x@y.test"};
        QVERIFY(enviarEmail(servidor(sink), injecao).falha == F::Mensagem);
        injecao.destinatarios.clear();
        QVERIFY(enviarEmail(servidor(sink), injecao).falha == F::Mensagem);
        QVERIFY(sink.messages().isEmpty());
        QCOMPARE(sink.events().size(), 1); // the refused password only

        // A stopped server: the connection is refused at once.
        const ServidorSmtp parado = servidor(sink);
        sink.stop();
        r = enviarEmail(parado, m_mensagem);
        QVERIFY2(r.falha == F::Conexao, qPrintable(r.erro));
        QVERIFY2(r.erro.contains("127.0.0.1:"), qPrintable(r.erro));

        // A server that accepts and never speaks: the total time-out ends it.
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        ServidorSmtp lento = parado;
        lento.porta = mudo.serverPort();
        lento.tempoTotal = 1500ms;
        QElapsedTimer relogio;
        relogio.start();
        r = enviarEmail(lento, m_mensagem);
        QVERIFY2(r.falha == F::Conexao, qPrintable(r.erro));
        QVERIFY2(r.erro.contains("não respondeu a tempo"), qPrintable(r.erro));
        // What to do comes last, after curl's own text.
        QVERIFY2(r.erro.endsWith("e tente novamente."), qPrintable(r.erro));
        QVERIFY(relogio.elapsed() < 10000);
    }

    // Servers that refuse or go silent: each ends within the total time
    // (lowered here) with our cause in Portuguese, saying what to do, and the
    // server's or curl's own words apart, for the "Detalhe:" line. A server
    // silent after the whole message may have delivered it, and says so; one
    // silent before it never had it.
    void servidoresHostis_data()
    {
        QTest::addColumn<QString>("hostilidade");
        QTest::addColumn<int>("falha");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("detalhe"); // the start of it
        QTest::newRow("silent after the message")
            << "mudoAposDados" << int(F::SemConfirmacao)
            << "O e-mail pode ter sido entregue; o servidor recebeu a mensagem mas não confirmou: verifique antes de "
               "enviar de novo (servidor de e-mail 127.0.0.1:"
            << "server response timeout";
        QTest::newRow("silent at the greeting")
            << "mudoNaSaudacao" << int(F::Conexao)
            << "não respondeu a tempo: o e-mail não foi enviado. Verifique a conexão com a internet"
            << "Operation timed out";
        QTest::newRow("552 after the message")
            << "552" << int(F::Recusa)
            << "O servidor de e-mail recusou a mensagem: confira os endereços do destinatário e o tamanho dos anexos."
            << "552 5.3.4 Mensagem grande demais para esta caixa";
        QTest::newRow("size limit refuses the sender")
            << "tamanho" << int(F::Recusa) << "O servidor de e-mail recusou a mensagem: confira"
            << "552 ";
        QTest::newRow("451 after the message")
            << "451" << int(F::Recusa)
            << "O servidor de e-mail recusou a mensagem por enquanto: tente novamente mais tarde."
            << "451 4.3.0 Tente mais tarde";
    }
    void servidoresHostis()
    {
        QFETCH(QString, hostilidade);
        QFETCH(int, falha);
        QFETCH(QString, motivo);
        QFETCH(QString, detalhe);
        SmtpSink sink(opcoesHostis(hostilidade));
        QVERIFY2(sink.started(), qPrintable(sink.error()));
        const ServidorSmtp s = servidorLocal(sink);
        QElapsedTimer relogio;
        relogio.start();
        const ResultadoEmail r = enviarEmail(s, m_mensagem);
        const qint64 decorrido = relogio.elapsed();
        QVERIFY(!r.ok);
        QVERIFY2(int(r.falha) == falha, qPrintable(r.erro));
        QVERIFY2(r.erro.contains(motivo), qPrintable(r.erro));
        QVERIFY2(r.detalhe.startsWith(detalhe), qPrintable(r.detalhe));
        QCOMPARE(r.talvezEntregue(), falha == int(F::SemConfirmacao));
        // curl's English stays out of our sentence.
        QVERIFY2(!r.erro.contains("timed out") && !r.erro.contains("response"), qPrintable(r.erro));
        // Every phase within the total, the closing of the connection included.
        QVERIFY2(decorrido < 2000 + 1500, qPrintable(QString::number(decorrido)));
        QVERIFY(sink.messages().isEmpty());
        // The silent server had the whole message in its hands.
        if (hostilidade == QLatin1String("mudoAposDados")) {
            QCOMPARE(sink.events().size(), 1);
            QCOMPARE(sink.events()[0].value("event").toString(), QStringLiteral("data"));
        }
    }

    // "Cancelar" while the server is silent: the send stops within about a
    // second, long before the time-out. Before the message went out it was not
    // sent; after the whole message it may have been.
    void cancelar_data()
    {
        QTest::addColumn<QString>("hostilidade");
        QTest::addColumn<int>("falha");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("silent at the greeting")
            << "mudoNaSaudacao" << int(F::Cancelado) << "O envio foi cancelado antes de a mensagem chegar ao servidor.";
        QTest::newRow("silent after the message")
            << "mudoAposDados" << int(F::SemConfirmacao)
            << "o servidor recebeu a mensagem mas não confirmou: verifique antes de enviar de novo";
    }
    void cancelar()
    {
        QFETCH(QString, hostilidade);
        QFETCH(int, falha);
        QFETCH(QString, motivo);
        SmtpSink sink(opcoesHostis(hostilidade));
        QVERIFY2(sink.started(), qPrintable(sink.error()));
        ServidorSmtp s = servidorLocal(sink);
        s.tempoTotal = 60s;
        std::atomic<bool> pedido{false};
        ResultadoEmail r;
        QElapsedTimer relogio;
        relogio.start();
        std::thread envio([&] { r = enviarEmail(s, m_mensagem, &pedido); });
        // Cancelled once the server is in its silence.
        QTRY_VERIFY_WITH_TIMEOUT(!sink.events().isEmpty(), 10000);
        QTest::qWait(300);
        const qint64 pedidoEm = relogio.elapsed();
        pedido = true;
        envio.join();
        const qint64 ate = relogio.elapsed() - pedidoEm;
        QVERIFY2(int(r.falha) == falha, qPrintable(r.erro));
        QVERIFY2(r.erro.contains(motivo), qPrintable(r.erro));
        QVERIFY2(ate < 2500, qPrintable(QString::number(ate)));
        QVERIFY(sink.messages().isEmpty());
    }

    // Attachments travel block by block: the message read in pieces is the
    // same whatever the size against the blocks and the lines of base64.
    void anexoEmBlocos_data()
    {
        QTest::addColumn<int>("tamanho");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one line less one") << 56;
        QTest::newRow("one line") << 57;
        QTest::newRow("one block") << 57 * 1024;
        QTest::newRow("one block and one") << 57 * 1024 + 1;
        QTest::newRow("three blocks and a bit") << 3 * 57 * 1024 + 1000;
    }
    void anexoEmBlocos()
    {
        QFETCH(int, tamanho);
        QByteArray dados(tamanho, Qt::Uninitialized);
        for (int i = 0; i < tamanho; ++i)
            dados[i] = char((i * 7919 + i / 13) & 0xff);
        MensagemEmail m = m_mensagem;
        m.anexos = {{escrever(QStringLiteral("anexo.bin"), dados), {}}};
        QString erro;
        const std::unique_ptr<MensagemMime> mime = MensagemMime::montar(m, &erro);
        QVERIFY2(mime, qPrintable(erro));
        QByteArray lida;
        char pedaco[997]; // an odd size, across every boundary
        qint64 n = 0;
        while ((n = mime->ler(pedaco, sizeof pedaco)) > 0)
            lida.append(pedaco, n);
        QCOMPARE(n, qint64(0));
        QCOMPARE(lida.size(), mime->tamanho());
        const EmailLido e = lerEmail(lida);
        QVERIFY(e.valido);
        QCOMPARE(e.anexos.size(), 1);
        QVERIFY(e.anexos[0].dados == dados);
    }

    // A large attachment is never held whole: reading the whole message of a
    // 200 MB file costs a few blocks of memory.
    void anexoGrandeNaoFicaEmMemoria()
    {
        QFile grande(m_pasta.filePath(QStringLiteral("grande.pdf")));
        QVERIFY(grande.open(QIODevice::WriteOnly));
        QVERIFY(grande.resize(qint64(200) * 1024 * 1024)); // sparse: no disk needed
        grande.close();
        MensagemEmail m = m_mensagem;
        m.anexos = {{grande.fileName(), {}}};
        rusage antes{};
        getrusage(RUSAGE_SELF, &antes);
        QString erro;
        const std::unique_ptr<MensagemMime> mime = MensagemMime::montar(m, &erro);
        QVERIFY2(mime, qPrintable(erro));
        QByteArray pedaco(64 * 1024, Qt::Uninitialized);
        qint64 total = 0;
        qint64 n = 0;
        while ((n = mime->ler(pedaco.data(), pedaco.size())) > 0)
            total += n;
        QCOMPARE(n, qint64(0));
        QCOMPARE(total, mime->tamanho());
        QVERIFY(total > qint64(270) * 1024 * 1024);
        rusage depois{};
        getrusage(RUSAGE_SELF, &depois);
        const long crescimentoKb = depois.ru_maxrss - antes.ru_maxrss;
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(crescimentoKb < 32 * 1024, qPrintable(QString::number(crescimentoKb)));
#else
        // AddressSanitizer keeps freed blocks in quarantine (256 MB): the peak
        // says nothing about what the message held at once.
        Q_UNUSED(crescimentoKb);
#endif
        QFile::remove(grande.fileName());
    }

    // An attachment that shrinks after the message was made fails the read
    // with its name, never sends a short file.
    void anexoQueEncolhe()
    {
        const QString arquivo = escrever(QStringLiteral("encolhe.pdf"), QByteArray(200000, 'x'));
        MensagemEmail m = m_mensagem;
        m.anexos = {{arquivo, {}}};
        QString erro;
        const std::unique_ptr<MensagemMime> mime = MensagemMime::montar(m, &erro);
        QVERIFY2(mime, qPrintable(erro));
        QVERIFY(QFile::resize(arquivo, 1000));
        QByteArray pedaco(64 * 1024, Qt::Uninitialized);
        qint64 n = 0;
        while ((n = mime->ler(pedaco.data(), pedaco.size())) > 0) {
        }
        QCOMPARE(n, qint64(-1));
        QVERIFY2(mime->erro().contains(QStringLiteral("encolhe.pdf")), qPrintable(mime->erro()));
    }
};

QTEST_GUILESS_MAIN(TestEnvioEmail)
#include "tst_envioemail.moc"
