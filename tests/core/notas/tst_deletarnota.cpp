// "Deletar Nota": an invoice goes with every row that belongs to it, in one
// transaction; an authorised one stays; No leaves everything.
#include "core/notas/DeletarNota.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"
#include "support/ScriptedDialogs.h"
#include "support/db/TestDatabase.h"

#include <QtTest>

namespace {

const QStringList kFilhas = {"PEDIDOS_ITENS",     "COBRANCA_NFE",   "FORMA_PAGAMENTO",
                             "NOTA_REFERENCIADA", "IMPORTACAO_NFE", "EVENTO_NFE"};

struct Banco {
    TestDatabaseFile arquivo;
    IBDatabase db;
    IBTransaction tr{&db};
    Banco() { openEmbedded(db, arquivo.path()); }

    int exec(const QString &sql, int cod = 0, const char *retorno = nullptr)
    {
        IBQuery q(tr);
        q.setSQL(sql);
        if (sql.contains(":C"))
            q.ParamByName(u"C").AsInteger(cod);
        q.ExecSQL();
        return retorno ? q.FieldByName(QString::fromLatin1(retorno)).AsInteger() : 0;
    }
    // An invoice with one row in every table that belongs to it.
    int nota(int status, const QString &numero)
    {
        const int cod = exec(QString("INSERT INTO PEDIDOS (NUM_NF, STATUS) VALUES ('%1', %2) RETURNING COD_PEDIDOS")
                                 .arg(numero)
                                 .arg(status),
                             0, "COD_PEDIDOS");
        const int item = exec("INSERT INTO PEDIDOS_ITENS (COD_PEDIDOS) VALUES (:C) RETURNING COD_PEDIDOS_ITENS", cod,
                              "COD_PEDIDOS_ITENS");
        for (const char *t : {"COBRANCA_NFE", "FORMA_PAGAMENTO", "NOTA_REFERENCIADA", "EVENTO_NFE"})
            exec(QString("INSERT INTO %1 (COD_PEDIDOS) VALUES (:C)").arg(t), cod);
        const int di = exec(QString("INSERT INTO IMPORTACAO_NFE (COD_PEDIDOS, COD_PEDIDOS_ITENS) VALUES (:C, %1) "
                                    "RETURNING COD_IMPORTACAO")
                                .arg(item),
                            cod, "COD_IMPORTACAO");
        exec(QString("INSERT INTO ADICAO_IMPORTACAO_NFE (COD_IMPORTACAO) VALUES (%1)").arg(di));
        tr.CommitRetaining();
        return cod;
    }
    // Committed rows of the invoice in `tabela`, seen from another transaction.
    int linhas(const QString &tabela, int cod)
    {
        IBTransaction leitura(&db);
        IBQuery q(leitura);
        if (tabela == "ADICAO_IMPORTACAO_NFE")
            q.setSQL(u"SELECT COUNT(*) FROM ADICAO_IMPORTACAO_NFE A JOIN IMPORTACAO_NFE I "
                     u"ON I.COD_IMPORTACAO = A.COD_IMPORTACAO WHERE I.COD_PEDIDOS = :C");
        else
            q.setSQL(QString("SELECT COUNT(*) FROM %1 WHERE COD_PEDIDOS = :C").arg(tabela));
        q.ParamByName(u"C").AsInteger(cod);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    int todas(int cod)
    {
        int n = linhas("PEDIDOS", cod);
        for (const QString &t : kFilhas)
            n += linhas(t, cod);
        return n;
    }
    int adicoes()
    {
        IBTransaction leitura(&db);
        IBQuery q(leitura);
        q.setSQL(u"SELECT COUNT(*) FROM ADICAO_IMPORTACAO_NFE");
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

const QString kPergunta =
    QStringLiteral("Tem Certeza que deseja Excluir a nota de Número 15? A exclusão de um registro "
                   "é definitiva, e não pode ser revertida, para cancelar a exclusão clique em \"Não\"");

} // namespace

class TestDeletarNota : public QObject {
    Q_OBJECT
private slots:
    void excluiComTudoQueLhePertence();
    void naoMantemTudo();
    void autorizadaRecusada();
    void falhaNoMeioNaoApagaNada();
};

void TestDeletarNota::excluiComTudoQueLhePertence()
{
    Banco b;
    ScopedDialogs dialogos;
    const int alvo = b.nota(-1, "15");
    const int outra = b.nota(0, "16");
    QCOMPARE(b.todas(alvo), 7);
    dialogos.d.queueButton(Dialogs::Yes);
    QCOMPARE(DeletarNota(b.tr, alvo), ResultadoExclusao::Excluida);
    QCOMPARE(b.todas(alvo), 0);
    QCOMPARE(b.todas(outra), 7);
    QCOMPARE(b.adicoes(), 1);
    const auto &pergunta = dialogos.d.shown().at(0);
    QCOMPARE(pergunta.text, kPergunta);
    QCOMPARE(pergunta.caption, QString("Atenção!"));
    QCOMPARE(pergunta.defaultButton, Dialogs::No);
    QVERIFY(b.tr.InTransaction()); // the window's queries stay open
    QCOMPARE(DeletarNota(b.tr, alvo), ResultadoExclusao::Inexistente);
}

void TestDeletarNota::naoMantemTudo()
{
    Banco b;
    ScopedDialogs dialogos;
    const int alvo = b.nota(0, "15");
    dialogos.d.queueButton(Dialogs::No);
    QCOMPARE(DeletarNota(b.tr, alvo), ResultadoExclusao::Desistencia);
    QCOMPARE(b.todas(alvo), 7);
}

void TestDeletarNota::autorizadaRecusada()
{
    Banco b;
    ScopedDialogs dialogos;
    const int alvo = b.nota(1, "15");
    QCOMPARE(DeletarNota(b.tr, alvo), ResultadoExclusao::Autorizada);
    QCOMPARE(dialogos.d.texts(), QStringList{"A nota já foi transmitida e não pode ser deletada."});
    QVERIFY(dialogos.d.unexpected().isEmpty());
    QCOMPARE(b.todas(alvo), 7);

    // Authorised by another connection while the question was open: kept whole.
    const int outra = b.nota(0, "15");
    struct AutorizaAoPerguntar final : Dialogs {
        Banco *banco;
        int cod;
        Button messageBox(const QString &, const QString &, Icon, Buttons, Button) override
        {
            IBTransaction outraJanela(&banco->db);
            IBQuery q(outraJanela);
            q.setSQL(u"UPDATE PEDIDOS SET STATUS = 1 WHERE COD_PEDIDOS = :C");
            q.ParamByName(u"C").AsInteger(cod);
            q.ExecSQL();
            outraJanela.Commit();
            return Yes;
        }
        void showMessage(const QString &text) override { mensagens.append(text); }
        QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
        QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
        QString chooseFolder(const QString &, const QString &) override { return {}; }
        std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
        QStringList mensagens;
    } corrida;
    corrida.banco = &b;
    corrida.cod = outra;
    installDialogs(&corrida);
    const ResultadoExclusao r = DeletarNota(b.tr, outra);
    installDialogs(&dialogos.d);
    QCOMPARE(r, ResultadoExclusao::Autorizada);
    QCOMPARE(corrida.mensagens, QStringList{"A nota já foi transmitida e não pode ser deletada."});
    QCOMPARE(b.todas(outra), 7);
}

void TestDeletarNota::falhaNoMeioNaoApagaNada()
{
    Banco b;
    ScopedDialogs dialogos;
    const int alvo = b.nota(0, "15");
    IBScript s(b.db);
    s.setScript("CREATE EXCEPTION E_BLOQUEIO 'exclusão bloqueada pelo teste';\n"
                "SET TERM ^ ;\n"
                "CREATE TRIGGER T_BLOQUEIO FOR PEDIDOS BEFORE DELETE AS BEGIN EXCEPTION E_BLOQUEIO; END^\n"
                "SET TERM ; ^\n");
    s.ExecuteScript();
    dialogos.d.queueButton(Dialogs::Yes);
    QVERIFY_THROWS_EXCEPTION(DbError, DeletarNota(b.tr, alvo));
    QCOMPARE(b.todas(alvo), 7);
    QCOMPARE(b.adicoes(), 1);
}

QTEST_GUILESS_MAIN(TestDeletarNota)
#include "tst_deletarnota.moc"
