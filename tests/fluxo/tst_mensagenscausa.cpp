// What the user reads when the database, the disk, the XML reader or the
// import refuses: a sentence in Portuguese that says what happened and what to
// do, then a line "Detalhe: " with the library's own text, and never the SQL
// of a statement. The causes are real: a lock held by a second connection on
// the embedded database, a disk that fills up (a small tmpfs, when the test
// may mount one), files with a DOCTYPE, a second NFe, a 100,000-deep nesting.
#include "core/log/GravarLog.h"
#include "importacao/ImportacaoNFe.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlDocument.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Kept as bytes because the cases splice it into XML text; BindRoot() receives the same bytes
// through constData().
const QByteArray NsNFe = "http://www.portalfiscal.inf.br/nfe";

// A tmpfs of `kb` KB mounted on `pasta`, in a mount namespace of this
// process only (so nothing outlives the test). False when the test may not
// mount (not root, or no namespaces).
bool montarDiscoPequeno(const QString &pasta, int kb)
{
    // The lambda runs at the first call and its result is kept, since the process needs its own
    // mount namespace just once. Marking "/" private and recursive stops the tmpfs from
    // propagating back to the namespace the process came from; if either call fails, nothing is
    // mounted.
    static const bool isolado = [] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    if (!isolado)
        return false;
    const QByteArray opcoes = "size=" + QByteArray::number(kb) + "k";
    return ::mount("tmpfs", QFile::encodeName(pasta).constData(), "tmpfs", 0, opcoes.constData()) == 0;
}

// Fills the disk under `pasta` to its last byte.
void encher(const QString &pasta)
{
    // The cases delete this file by its name to get the space back, so the name here and in their
    // QFile::remove() calls must stay the same.
    QFile f(QDir(pasta).filePath(QStringLiteral("enchimento")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bloco(4096, 'x');
    // QFile buffers what it is given, so write() alone can succeed on a full disk; flush() sends
    // the block out and is where the lack of space shows. Once whole blocks stop fitting, halves
    // from 2048 bytes down to 1 take up the rest.
    while (f.write(bloco) == bloco.size() && f.flush()) {
    }
    // The last partial block.
    for (qint64 n = 2048; n > 0; n /= 2)
        while (f.write(bloco.left(n)) == n && f.flush()) {
        }
}

// Gives back a copy of the DbError that f throws; another exception type passes through. When f
// throws nothing, a Usage error with "nenhum erro" comes back, and the checks on the text then
// fail showing those words.
DbError erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    return DbError(DbError::Kind::Usage, QStringLiteral("nenhum erro"));
}

// Takes std::exception, because the cases of the XML reader and the import need just what() as
// UTF-8. An empty result means that nothing was thrown, which mensagem() reports as a failure
// before it compares the text.
QString textoDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Answers the path, so that a case can write and load in a few words; the path is empty when the
// file did not open or not all bytes were taken.
QString gravarArquivo(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return caminho;
}

} // namespace

// The class mounts its small disk once and runs mensagem() once per row. The row's "caso" picks
// the branch that provokes a real failure and leaves its text in `texto`; the checks at the end
// are common to all rows. A new row needs a branch of its own, or `texto` stays empty and the row
// fails.
class TestMensagensCausa : public QObject {
    Q_OBJECT

    QTemporaryDir m_pasta;
    bool m_discoPequeno = false;
    QString m_disco; // the mount point of the small disk

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        m_disco = m_pasta.filePath(QStringLiteral("disco"));
        QVERIFY(QDir().mkpath(m_disco));
        // Made before any thread starts: a namespace is per process.
        m_discoPequeno = montarDiscoPequeno(m_disco, 64 * 1024);
    }

    // A lazy unmount works even while a file below is still open. It has to come before m_pasta is
    // destroyed, because that removes the folder the disk is mounted in.
    void cleanupTestCase()
    {
        if (m_discoPequeno)
            ::umount2(QFile::encodeName(m_disco).constData(), MNT_DETACH);
    }

    // Each case: the text the user reads, the sentence it must open with (a
    // part of its first line), a part of its "Detalhe: " line, and what it
    // must never carry (the SQL, Firebird's words on the first line).
    void mensagem_data()
    {
        QTest::addColumn<QString>("caso");
        // The sentence may hold %disco%, which mensagem() replaces with the mount point, known
        // just at run time.
        QTest::addColumn<QString>("frase");
        QTest::addColumn<QString>("detalhe");
        QTest::addColumn<QString>("nunca");
        QTest::newRow("lock conflict") << "conflito"
                                       << "outra estação (ou conexão) está alterando o mesmo registro. Tente de novo"
                                       << "update conflicts with concurrent update"
                                       << "update UF";
        QTest::newRow("other statement error") << "chave"
                                               << "já existe um registro com a mesma chave"
                                               << "violation of PRIMARY or UNIQUE KEY constraint"
                                               << "insert into";
        QTest::newRow("database on a full disk") << "bancoCheio"
                                                 << "o disco do banco de dados (%disco%/cheio.fdb) está cheio: libere "
                                                    "espaço"
                                                 << "No space left on device"
                                                 << "insert into";
        QTest::newRow("file on a full disk") << "arquivoCheio"
                                             << "o disco da pasta %disco%/xml está cheio: libere espaço nele e tente "
                                                "de novo"
                                             << "No space left on device"
                                             << "";
        // The last column catches the log file's name running straight into the system's text,
        // with no line break between them.
        QTest::newRow("audit log on a full disk") << "logCheio"
                                                  << "Causa: o disco da pasta %disco%/programa está cheio"
                                                  << "No space left on device"
                                                  << ".logNo space";
        QTest::newRow("XML with a DOCTYPE") << "doctype"
                                            << "traz uma declaração DOCTYPE, que nenhum documento de NF-e nem resposta "
                                               "da SEFAZ tem, e não foi lido"
                                            << ""
                                            << "carries";
        QTest::newRow("XML not well-formed") << "malFormado"
                                             << "não é um documento XML bem formado (erro na linha 1)"
                                             << "Premature end of data in tag NFe"
                                             << "not a well-formed";
        QTest::newRow("XML of another document") << "raiz"
                                                 << "O documento não é o esperado: o elemento raiz devia ser \"NFe\""
                                                 << ""
                                                 << "Interface not supported";
        QTest::newRow("import: a second NFe") << "duasNFe"
                                              << "o elemento NFe aparece mais de uma vez (a segunda na linha 1)"
                                              << ""
                                              << "UTF-8";
        QTest::newRow("import: 100,000 levels") << "fundo"
                                                << "os elementos estão encaixados uns nos outros em mais de 256 níveis"
                                                << ""
                                                << "UTF-8";
    }

    void mensagem()
    {
        QFETCH(QString, caso);
        QFETCH(QString, frase);
        QFETCH(QString, detalhe);
        QFETCH(QString, nunca);
        const bool precisaDisco = caso.endsWith(QLatin1String("Cheio"));
        if (precisaDisco && !m_discoPequeno)
            QSKIP("this test may not mount a small tmpfs here (needs root and mount namespaces)");
        frase.replace(QStringLiteral("%disco%"), m_disco);
        ScopedDialogs dialogos;
        QString texto;
        if (caso == QLatin1String("conflito")) {
            TestDatabaseFile banco;
            IBDatabase a, b;
            openEmbedded(a, banco.path());
            openEmbedded(b, banco.path());
            // Two connections, each with its own transaction, make a real conflict: ta keeps its
            // update uncommitted while tb asks for the same row. The lock timeout makes tb's
            // statement give up after a bounded wait instead of hanging.
            IBTransaction ta(&a), tb(&b);
            tb.setLockTimeout(1);
            IBQuery segura(ta);
            // Setting the column to itself changes no data, yet it makes a new version of the
            // record that stays held until ta ends. It must run before q, or there is nothing to
            // conflict with.
            segura.setSQL("update UF set DESC_UF = DESC_UF where COD_UF_IBGE = 35");
            segura.ExecSQL();
            IBQuery q(tb);
            q.setSQL("update UF set DESC_UF = 'SP' where COD_UF_IBGE = 35");
            const DbError e = erroDe([&] { q.ExecSQL(); });
            QCOMPARE(e.lockConflict(), DbError::LockConflict::Concurrent);
            QCOMPARE(e.message(), e.cause() + "\nDetalhe: " + e.detail());
            texto = e.message();
        } else if (caso == QLatin1String("chave")) {
            TestDatabaseFile banco;
            IBDatabase a;
            openEmbedded(a, banco.path());
            IBTransaction t(&a);
            IBQuery q(t);
            q.setSQL("insert into UF (COD_UF_IBGE, DESC_UF) values (35, 'SP')");
            texto = erroDe([&] { q.ExecSQL(); }).message();
        } else if (caso == QLatin1String("bancoCheio")) {
            const QString arquivo = QDir(m_disco).filePath(QStringLiteral("cheio.fdb"));
            QVERIFY(QFile::copy(templateDatabasePath(), arquivo));
            IBDatabase a;
            openEmbedded(a, arquivo);
            // Created and committed while there is still room: on a full disk the create itself
            // could fail, and this row is about the insert.
            executeCommitted(a, "create table ENCHER (T varchar(8000))");
            IBTransaction t(&a);
            IBQuery q(t);
            q.setSQL("insert into ENCHER (T) values (:T)");
            encher(m_disco);
            texto = erroDe([&] {
                        // Pages still free inside the database file can take rows after the disk
                        // is full, so the loop goes on until the file has to grow. The first
                        // DbError leaves it; 100000 is an upper bound, after which erroDe()
                        // answers "nenhum erro".
                        for (int i = 0; i < 100000; ++i) {
                            q.ParamByName("T").AsString(QString(8000, QLatin1Char('a' + i % 26)));
                            q.ExecSQL();
                            if (i % 20 == 19)
                                t.CommitRetaining();
                        }
                    }).message();
            // The filler goes first, so that the rollback finds room on the disk. The text is
            // already taken, so a rollback that fails does not matter to this case.
            QFile::remove(QDir(m_disco).filePath(QStringLiteral("enchimento")));
            try {
                t.Rollback();
            } catch (const DbError &) {
            }
        } else if (caso == QLatin1String("arquivoCheio")) {
            const QString pasta = QDir(m_disco).filePath(QStringLiteral("xml"));
            QVERIFY(QDir().mkpath(pasta));
            encher(m_disco);
            // 200 KB cannot fit on the full disk. The folder was made before encher(), so the
            // failure comes from writing the file and not from making the folder.
            QVERIFY(!writeFileAtomically(pasta + "/NFe.xml", QByteArray(200 * 1024, 'x'), &texto));
            QVERIFY(!QFile::exists(pasta + "/NFe.xml"));
            QFile::remove(QDir(m_disco).filePath(QStringLiteral("enchimento")));
        } else if (caso == QLatin1String("logCheio")) {
            const QString programa = QDir(m_disco).filePath(QStringLiteral("programa"));
            QVERIFY(QDir().mkpath(programa));
            setProgramFolder(programa);
            encher(m_disco);
            GravarLog(QStringLiteral("Erro :: uma linha"), true);
            QFile::remove(QDir(m_disco).filePath(QStringLiteral("enchimento")));
            QCOMPARE(dialogos.d.texts().size(), 1);
            texto = dialogos.d.texts().constFirst();
            dialogos.d.clear();
            // The dialog text separates its lines with '\r'. value(1) gives an empty string if
            // there is no second line, so the comparison fails instead of reading past the list.
            const QStringList linhas = texto.split(QLatin1Char('\r'));
            // The file's name on a line of its own.
            QCOMPARE(linhas.value(1), arquivoLogAtual());
            // Turned into line breaks so that the common checks below split this text as they do
            // the others.
            texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        } else if (caso == QLatin1String("doctype")) {
            const QString arquivo = gravarArquivo(m_pasta.filePath("doctype.xml"),
                                                  "<?xml version=\"1.0\"?>\n<!DOCTYPE NFe [<!ENTITY e \"x\">]>\n"
                                                  "<NFe xmlns=\"" +
                                                      NsNFe + "\">&e;</NFe>");
            texto = textoDe([&] { TXMLDocument::Load(arquivo); });
        } else if (caso == QLatin1String("malFormado")) {
            texto = textoDe([&] { TXMLDocument::LoadFromXML("<NFe><infNFe></NFe>", QStringLiteral("nota.xml")); });
        } else if (caso == QLatin1String("raiz")) {
            texto = textoDe([&] {
                // The document is well formed and in the right namespace, so loading succeeds and
                // BindRoot() is the call that refuses the root's name.
                const auto doc = TXMLDocument::LoadFromXML("<retEnviNFe xmlns=\"" + NsNFe + "\"/>", "r.xml");
                doc->BindRoot("NFe", NsNFe.constData(), nullptr, {});
            });
        } else if (caso == QLatin1String("duasNFe")) {
            const QByteArray nfe = "<NFe xmlns=\"" + NsNFe + "\"><infNFe versao=\"4.00\"/></NFe>";
            const QString arquivo =
                gravarArquivo(m_pasta.filePath("duas.xml"),
                              "<nfeProc xmlns=\"" + NsNFe + "\" versao=\"4.00\">" + nfe + nfe + "<protNFe/></nfeProc>");
            texto = textoDe([&] { LerImportacaoNFe(arquivo); });
        } else if (caso == QLatin1String("fundo")) {
            QByteArray fundo = "<NFe xmlns=\"" + NsNFe + "\">";
            // Opening and closing tags balance, so the file is well formed and its depth is the
            // reason for the refusal.
            fundo += QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</NFe>";
            const QString arquivo = gravarArquivo(m_pasta.filePath("fundo.xml"), fundo);
            texto = textoDe([&] { LerImportacaoNFe(arquivo); });
        }
        const QStringList linhas = texto.split(QLatin1Char('\n'));
        QVERIFY2(!texto.isEmpty(), qPrintable(caso));
        QVERIFY2(texto.contains(frase), qPrintable(texto));
        QVERIFY2(!ScriptedDialogs::comecaComTextoDeBiblioteca(texto), qPrintable(texto));
        if (!detalhe.isEmpty()) {
            // The library's text only on the last line, behind "Detalhe: ".
            QVERIFY2(linhas.last().startsWith(QStringLiteral("Detalhe: ")), qPrintable(texto));
            QVERIFY2(linhas.last().contains(detalhe), qPrintable(texto));
            QVERIFY2(!linhas.mid(0, linhas.size() - 1).join('\n').contains(detalhe), qPrintable(texto));
        }
        if (!nunca.isEmpty())
            QVERIFY2(!texto.contains(nunca, Qt::CaseInsensitive), qPrintable(texto));
    }
};

QTEST_GUILESS_MAIN(TestMensagensCausa)
#include "tst_mensagenscausa.moc"
