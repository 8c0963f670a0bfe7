/*
 * Runs SQL on Firebird and hands the result out as a scrollable row buffer, as detached rows or
 * row by row to a visitor. The named parameters are turned into positional ones, Prepare takes a
 * statement from the connection's cache or makes one, and the values are encoded into an input
 * message for the run. Fetched rows arrive in the statement's message buffer, and most columns are
 * decoded from it only when read. That buffer is shared by the query, its fields and IBRow, so a
 * row's remaining columns must be decoded or copied before it is overwritten. A released statement
 * goes back to the cache when its connection is still the same.
 */
#include "platform/db/IBQuery.h"

#include "platform/db/IBPrivate.h"
#include "platform/db/MessageCodec.h"
#include "platform/db/NomesAscii.h"
#include "platform/db/SqlParameters.h"

#include <QRegularExpression>

#include <cstring>
#include <optional>

using namespace Firebird;

namespace {

QString compactSql(const QString &sql)
{
    // Line breaks and runs of blanks become single blanks, so a long command stays short in an
    // error message.
    QString s = sql.simplified();
    if (s.size() > 300)
        s = s.left(300) + QStringLiteral("...");
    return s;
}

template <typename T> T readAt(const unsigned char *p)
{
    // Copied byte by byte because a column's offset need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The searches match a column against "%" + typed text + "%" with
// "... LIKE UPPER(:1)". Firebird gives that parameter the type of the column
// on the other side, so a pattern around a text as long as the column (a
// customer name of 65 characters) would not fit its own parameter. Such a
// parameter is typed as a long text instead.
QByteArray widenSearchPatterns(const QByteArray &sql)
{
    static const QRegularExpression upperOfParameter(QStringLiteral("\\bUPPER\\s*\\(\\s*\\?\\s*\\)"),
                                                     QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(sql);
    if (!text.contains(upperOfParameter))
        return sql;
    // The number of "?" stays the same, so the positions in paramOfPosition still hold. "NAME LIKE
    // UPPER(?)" becomes "NAME LIKE UPPER(CAST(? AS VARCHAR(8191)))".
    text.replace(upperOfParameter, QStringLiteral("UPPER(CAST(? AS VARCHAR(8191)))"));
    return text.toUtf8();
}

} // namespace

// The state of one query. `current` is an index into `rows`, or -1 when there is no row to stand
// on. A pending row is the last of `rows`, and its bytes are in prepared->message for as long as
// pendingRow points at it.
struct IBQuery::Impl {
    IBTransaction *transaction = nullptr;
    QString sql;
    PositionalSql positional;
    // False after the text changes; parse() does its work on the next use.
    bool parsed = false;
    // Optional, so that an empty SQL text still counts as not parsed the first time.
    std::optional<QString> parsedSql;             // the text the parameters below were made for
    std::vector<std::unique_ptr<IBParam>> params; // one per distinct name, in order of first use
    std::vector<int> paramOfPosition;             // index into params of each "?", -1 when unnamed

    std::unique_ptr<PreparedStatement> prepared;
    // The cache key the statement is given back under: the positional text before
    // widenSearchPatterns.
    QByteArray preparedText;
    // Compared with the current attachment to notice that the database was reconnected since the
    // statement was prepared.
    IAttachment *preparedOn = nullptr;
    fbapi::ResultSetPtr cursor;
    std::vector<std::vector<SqlValue>> rows;
    // The last row fetched reads its columns from the statement's message as
    // they are asked for (the others of its values are still NULL); a row
    // fetched after it decodes what is left first. -1: every row decoded.
    qsizetype pendingRow = -1;
    std::vector<char> pendingDecoded; // per column of the pending row
    qsizetype current = -1;
    bool active = false;
    bool eof = true;
    bool bof = true;
    // True also when no cursor is open, which keeps fetchOne from trying.
    bool allFetched = true;
    // -1 until ExecSQL has run a command that is not a SELECT.
    int rowsAffected = -1;

    void parse();
    void closeCursor();
    IBTransaction &requireTransaction() const;
    void fetchAll();
    bool fetchOne();
    bool fetchInto(unsigned char *message);
    std::vector<SqlValue> startRow();
    const std::shared_ptr<const IBRowLayout> &rowLayout();
    void decodeAtFetch(std::vector<SqlValue> &row, const unsigned char *message, std::vector<char> *decoded);
    void finishPendingRow();
    std::vector<unsigned char> inputMessage(ITransaction *tra);
    [[noreturn]] void fail(const FbException &e, const QString &what) const;
};

// Builds the parameter list from the text. "A = :X OR B = :Y OR C = :X" has three positions and
// two parameters: params holds X and Y, paramOfPosition holds 0, 1, 0, so one value set for X
// reaches both places.
void IBQuery::Impl::parse()
{
    if (parsed)
        return;
    if (parsedSql && *parsedSql == sql) {
        // The same text set again (a statement run once per row): the same
        // parameters, every one NULL again as a new text's would be.
        for (auto &p : params)
            p->Clear();
        parsed = true;
        return;
    }
    positional = toPositional(sql);
    // References handed out by ParamByName and Params end here. Setting the same text again takes
    // the branch above and keeps them.
    params.clear();
    paramOfPosition.clear();
    for (const QString &name : positional.names) {
        if (name.isEmpty()) {
            // An unnamed position has no parameter to set, and inputMessage sends NULL for it.
            paramOfPosition.push_back(-1);
            continue;
        }
        int index = -1;
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->Name() == name)
                index = int(i);
        if (index < 0) {
            params.push_back(std::unique_ptr<IBParam>(new IBParam(name)));
            index = int(params.size()) - 1;
        }
        paramOfPosition.push_back(index);
    }
    parsedSql = sql;
    parsed = true;
}

// Back to the closed state, with Eof and Bof both true. The prepared statement and rowsAffected
// stay, so the query can be opened again without a new prepare. Calling it on a closed query
// changes nothing.
void IBQuery::Impl::closeCursor()
{
    cursor.reset();
    rows.clear();
    pendingRow = -1;
    current = -1;
    active = false;
    eof = true;
    bof = true;
    allFetched = true;
}

IBTransaction &IBQuery::Impl::requireTransaction() const
{
    if (!transaction)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não tem transação."));
    return *transaction;
}

void IBQuery::Impl::fail(const FbException &e, const QString &what) const
{
    // The statement's text stays out of the message: the user cannot act on
    // it, and it may carry what the user typed.
    throw IBAccess::failure(transaction ? IBAccess::databaseOf(*transaction) : nullptr, e, DbError::Kind::Statement,
                            what);
}

// The cursor's next row into `message`. At the end (or with no cursor left)
// false, the cursor freed on the server at once.
bool IBQuery::Impl::fetchInto(unsigned char *message)
{
    // The cursor may have been closed between two fetches, as a ReadRows visitor can do.
    if (!cursor)
        return false;
    try {
        fbapi::Status st;
        if (cursor->fetchNext(&st, message) == IStatus::RESULT_OK)
            return true;
    } catch (const FbException &e) {
        fail(e, QStringLiteral("Erro ao ler o resultado da consulta"));
    }
    allFetched = true;
    cursor.reset();
    return false;
}

// Adds one row to the buffer. The order matters: fetch into the spare buffer, decode what is left
// of the previous row from the current one, and only then swap. Swapping first would make the
// previous row read the new row's bytes.
bool IBQuery::Impl::fetchOne()
{
    if (allFetched)
        return false;
    // Into the other buffer: the row before may still have columns to read
    // from the one it was fetched into.
    std::vector<unsigned char> &next = prepared->nextMessage;
    next.resize(prepared->message.size());
    // At the end nothing is swapped, so the last row stays pending and its columns can still be
    // read from its message.
    if (!fetchInto(next.data()))
        return false;
    finishPendingRow();
    std::swap(prepared->message, next);
    // If a blob fails to read here, pendingRow is already -1 and the rows before stay complete.
    rows.push_back(startRow());
    pendingRow = qsizetype(rows.size()) - 1;
    return true;
}

namespace {

// Columns whose value is made only when it is read: those read from the
// message alone. A blob is read at once, while its transaction is sure to be
// the one it was fetched in; a type the layer does not read fails at once.
bool decodedWhenRead(const codec::Slot &s)
{
    // A type missing from this list is decoded during the fetch, with a transaction at hand. Add
    // one only if codec::decode needs nothing but the message for it, since the late readers pass
    // no blob access.
    switch (s.type) {
    case SQL_VARYING:
    case SQL_TEXT:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_BOOLEAN:
        return true;
    default:
        return false;
    }
}

} // namespace

// Made once per prepared statement and kept on it. It is shared because stored rows hold it after
// the statement is gone. For columns INTEGER, BLOB, VARCHAR, atFetch holds just 1.
const std::shared_ptr<const IBRowLayout> &IBQuery::Impl::rowLayout()
{
    if (!prepared->rowLayout) {
        auto layout = std::make_shared<IBRowLayout>();
        layout->columns = prepared->outSlots;
        for (size_t i = 0; i < layout->columns.size(); ++i)
            if (!decodedWhenRead(layout->columns[i]))
                layout->atFetch.push_back(int(i));
        prepared->rowLayout = std::move(layout);
    }
    return prepared->rowLayout;
}

// Decodes the columns that cannot wait. `decoded` may be null, for stored rows, which keep no
// flags.
void IBQuery::Impl::decodeAtFetch(std::vector<SqlValue> &row, const unsigned char *message, std::vector<char> *decoded)
{
    const IBRowLayout &layout = *rowLayout();
    // Without such columns, the usual case of plain types, neither the attachment nor the
    // transaction is looked up for the row.
    if (layout.atFetch.empty())
        return;
    const codec::BlobAccess blobs{IBAccess::attachment(IBAccess::database(requireTransaction())),
                                  IBAccess::activeHandle(requireTransaction())};
    for (const int i : layout.atFetch) {
        const codec::Slot &s = layout.columns[size_t(i)];
        try {
            row[size_t(i)] = codec::decode(s, message, blobs);
        } catch (const FbException &e) {
            fail(e, QStringLiteral("Erro ao ler o campo %1").arg(s.name));
        }
        if (decoded)
            (*decoded)[size_t(i)] = 1;
    }
}

// The row just fetched into the statement's message: its blobs (and any
// column of a type not read) decoded, the other columns left for when they
// are read.
std::vector<SqlValue> IBQuery::Impl::startRow()
{
    std::vector<SqlValue> row(prepared->outSlots.size());
    // The flags must have the row's size before decodeAtFetch marks columns in them.
    pendingDecoded.assign(row.size(), 0);
    decodeAtFetch(row, prepared->message.data(), &pendingDecoded);
    return row;
}

void IBQuery::Impl::finishPendingRow()
{
    if (pendingRow < 0)
        return;
    std::vector<SqlValue> &row = rows[size_t(pendingRow)];
    // What is left was put off by decodedWhenRead, so it needs no attachment or transaction.
    const codec::BlobAccess none{nullptr, nullptr};
    for (size_t i = 0; i < row.size(); ++i)
        if (!pendingDecoded[i])
            row[i] = codec::decode(prepared->outSlots[i], prepared->message.data(), none);
    pendingRow = -1;
}

// Encodes one slot for each "?", so a name used twice is written twice. Prepare has checked that
// there are as many slots as positions, which keeps paramOfPosition[i] in range. `tra` must be the
// transaction the statement then runs in.
std::vector<unsigned char> IBQuery::Impl::inputMessage(ITransaction *tra)
{
    fbapi::Status st;
    std::vector<unsigned char> buffer(prepared->inMeta->getMessageLength(&st));
    const codec::BlobAccess blobs{IBAccess::attachment(IBAccess::database(requireTransaction())), tra};
    static const SqlValue null;
    for (size_t i = 0; i < prepared->inSlots.size(); ++i) {
        const int index = paramOfPosition[i];
        const SqlValue &value = index < 0 ? null : params[size_t(index)]->Value();
        const QString &name = index < 0 ? prepared->inSlots[i].name : params[size_t(index)]->Name();
        try {
            codec::encode(prepared->inSlots[i], name, value, buffer.data(), blobs);
        } catch (const FbException &e) {
            fail(e, QStringLiteral("Erro ao gravar o parâmetro %1").arg(name));
        }
    }
    return buffer;
}

// Loads the rest of the result into memory without moving the current row.
void IBQuery::Impl::fetchAll()
{
    while (fetchOne()) {
    }
}

IBQuery::IBQuery() : d(std::make_unique<Impl>()) {}

IBQuery::IBQuery(IBTransaction &transaction) : IBQuery()
{
    setTransaction(&transaction);
}

IBQuery::~IBQuery()
{
    // Before leaving the transaction: releaseStatement finds the connection, and so the cache,
    // through it.
    releaseStatement();
    if (d->transaction)
        IBAccess::remove(*d->transaction, this);
}

void IBQuery::setTransaction(IBTransaction *transaction)
{
    // Setting the same transaction again leaves an open cursor and its rows alone.
    if (transaction == d->transaction)
        return;
    // Released while the old transaction is still set, so the statement returns to the cache of
    // the connection it was prepared on.
    releaseStatement();
    if (d->transaction)
        IBAccess::remove(*d->transaction, this);
    d->transaction = transaction;
    if (d->transaction)
        IBAccess::add(*d->transaction, this);
}

IBTransaction *IBQuery::Transaction() const
{
    return d->transaction;
}

// Closes the query but keeps the prepared statement; Prepare compares the texts later, so setting
// the same text again costs no new prepare.
void IBQuery::setSQL(QAnyStringView sql)
{
    Close();
    d->sql = sql.toString();
    d->parsed = false;
}

// Joins the lines with a line break, which keeps the last word of one apart from the first of the
// next. Values set before a line is added are lost when the longer text is parsed, so set
// parameters after the last line.
void IBQuery::addSQL(QAnyStringView line)
{
    Close();
    if (!d->sql.isEmpty())
        d->sql += QLatin1Char('\n');
    d->sql += line.toString();
    d->parsed = false;
}

void IBQuery::clearSQL()
{
    setSQL(QAnyStringView());
}

QString IBQuery::SQL() const
{
    return d->sql;
}

IBParam &IBQuery::ParamByName(QAnyStringView name)
{
    d->parse();
    // Names are ASCII in practice: compared as they come, without a copy.
    const bool ascii = name.visit([](auto v) {
        // The view may be Latin-1, UTF-8 or UTF-16. One unit of 0x80 or above sends the name to
        // the slower search below.
        for (qsizetype i = 0; i < v.size(); ++i)
            if (codigoDoCaractere(v[i]) >= 0x80)
                return false;
        return true;
    });
    if (ascii) {
        for (auto &p : d->params)
            if (mesmoNomeAscii(name, p->Name()))
                return *p;
    }
    // Reached for names with other characters, and for ASCII names not found above just before
    // they are reported missing.
    const QString wanted = name.toString().toUpper();
    for (auto &p : d->params)
        if (p->Name() == wanted)
            return *p;
    throw DbError(
        DbError::Kind::Usage,
        QStringLiteral("O comando não tem o parâmetro %1.\nComando: %2").arg(name.toString(), compactSql(d->sql)));
}

// The index counts distinct names in order of first use, not the "?" marks: with :X, :Y, :X the
// valid ones are 0 and 1.
IBParam &IBQuery::Params(int index)
{
    d->parse();
    if (index < 0 || size_t(index) >= d->params.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O comando não tem o parâmetro de número %1.").arg(index));
    return *d->params[size_t(index)];
}

// Makes sure a statement for the current text is held on the current connection. Open, ExecSQL and
// ReadRows call it themselves; a direct call gives the field list without running anything.
void IBQuery::Prepare()
{
    d->parse();
    IBTransaction &transaction = d->requireTransaction();
    IBDatabase &database = IBAccess::database(transaction);
    IAttachment *att = IBAccess::attachment(database);
    // All three must hold. After a reconnect the text is the same but the old attachment's
    // statement is of no use.
    if (d->prepared && d->preparedText == d->positional.text && d->preparedOn == att)
        return;
    releaseStatement();
    if (d->sql.trimmed().isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não tem comando SQL."));
    // Ownership moves from the cache to this query until releaseStatement gives it back, so two
    // queries never run the same statement object at once.
    d->prepared = IBAccess::statements(database).take(d->positional.text);
    if (!d->prepared) {
        // Preparing on the server needs a transaction, so a miss in the cache starts one if none
        // is active.
        ITransaction *tra = IBAccess::activeHandle(transaction);
        // Filled in a local first: if any call throws, the query is left without a statement
        // rather than with half of one.
        auto prepared = std::make_unique<PreparedStatement>();
        try {
            fbapi::Status st;
            // Length 0 tells Firebird that the text ends at its zero byte, and 3 is the SQL
            // dialect. The temporary QByteArray lives until the call returns.
            prepared->statement.reset(att->prepare(&st, tra, 0, widenSearchPatterns(d->positional.text).constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA));
            prepared->type = prepared->statement->getType(&st);
            prepared->inMeta.reset(prepared->statement->getInputMetadata(&st));
            prepared->outMeta.reset(prepared->statement->getOutputMetadata(&st));
            prepared->inSlots = codec::describe(prepared->inMeta.get());
            prepared->outSlots = codec::describe(prepared->outMeta.get());
            prepared->outLength = prepared->outMeta->getMessageLength(&st);
            prepared->message.assign(prepared->outLength, 0);
        } catch (const FbException &e) {
            d->fail(e, QStringLiteral("Erro no comando SQL"));
        }
        d->prepared = std::move(prepared);
    }
    // inputMessage uses one index for both lists, so a difference would bind values to the wrong
    // places. The statement is dropped, not given to the cache.
    if (d->prepared->inSlots.size() != d->paramOfPosition.size()) {
        d->prepared.reset();
        throw DbError(
            DbError::Kind::Usage,
            QStringLiteral("Os parâmetros do comando não foram reconhecidos.\nComando: %1").arg(compactSql(d->sql)));
    }
    // Recorded only after every check, so these two describe a statement that can be used.
    d->preparedText = d->positional.text;
    d->preparedOn = att;
}

// Runs the SELECT from the start with the parameters' present values, even if it was open. One row
// is fetched before it returns, so Eof and IsEmpty can be trusted at once.
void IBQuery::Open()
{
    Prepare();
    if (d->prepared->outSlots.empty())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Open executa apenas consultas (SELECT); use ExecSQL.\nComando: %1")
                          .arg(compactSql(d->sql)));
    // The old cursor has to go before the same statement opens another.
    d->closeCursor();
    ITransaction *tra = IBAccess::activeHandle(d->requireTransaction());
    std::vector<unsigned char> in = d->inputMessage(tra);
    try {
        fbapi::Status st;
        d->cursor.reset(d->prepared->statement->openCursor(&st, tra, d->prepared->inMeta.get(), in.data(),
                                                           d->prepared->outMeta.get(), 0));
    } catch (const FbException &e) {
        d->fail(e, QStringLiteral("Erro ao abrir a consulta"));
    }
    // Set after the cursor opened, so a failure leaves the query closed, and before First, which
    // throws on an inactive query.
    d->active = true;
    d->allFetched = false;
    d->rowsAffected = -1;
    First();
}

void IBQuery::Close()
{
    d->closeCursor();
}

bool IBQuery::Active() const
{
    return d->active;
}

void IBQuery::ExecSQL()
{
    Prepare();
    // A COMMIT run as SQL would end the transaction behind the back of the object that owns its
    // handle.
    switch (d->prepared->type) {
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Transações são controladas pelo objeto de transação, não por comandos SQL."));
    default:
        break;
    }
    // A SELECT is opened instead, and RowsAffected stays -1 for it.
    if (d->prepared->type == isc_info_sql_stmt_select || d->prepared->type == isc_info_sql_stmt_select_for_upd) {
        Open();
        return;
    }
    d->closeCursor();
    // Idle statements were prepared against the tables as they were, and their column descriptions
    // may not match after the DDL. This query's own statement is not in the cache while it is
    // held, so it survives.
    if (d->prepared->type == isc_info_sql_stmt_ddl)
        IBAccess::statements(IBAccess::database(d->requireTransaction())).clear();
    ITransaction *tra = IBAccess::activeHandle(d->requireTransaction());
    std::vector<unsigned char> in = d->inputMessage(tra);
    try {
        fbapi::Status st;
        // A command with output columns, such as INSERT ... RETURNING, writes its single row
        // straight into the message, with no cursor.
        const bool returns = !d->prepared->outSlots.empty();
        d->prepared->statement->execute(&st, tra, d->prepared->inMeta.get(), in.data(),
                                        returns ? d->prepared->outMeta.get() : nullptr,
                                        returns ? d->prepared->message.data() : nullptr);
        d->rowsAffected = int(d->prepared->statement->getAffectedRecords(&st));
        if (returns) {
            d->rows.push_back(d->startRow());
            // The row was just put at index 0 of an empty buffer. allFetched is still true from
            // closeCursor, so the next Next() reports the end without a fetch.
            d->pendingRow = 0;
            d->active = true;
            d->current = 0;
            d->eof = false;
        }
    } catch (const FbException &e) {
        d->fail(e, QStringLiteral("Erro ao executar o comando"));
    }
}

int IBQuery::RowsAffected() const
{
    return d->rowsAffected;
}

// Rows stay in the buffer, so going back to the first does not run the query again. On an empty
// result both Bof and Eof are true.
void IBQuery::First()
{
    if (!d->active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não está aberta."));
    if (d->rows.empty())
        d->fetchOne();
    d->bof = true;
    d->current = d->rows.empty() ? -1 : 0;
    d->eof = d->rows.empty();
}

// Moves through the buffer first and fetches only past its end. At the end `current` stays on the
// last row: with two rows, the second Next() sets Eof with current at 1, and a Prior() then goes
// to 0.
void IBQuery::Next()
{
    if (!d->active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não está aberta."));
    if (d->current + 1 < qsizetype(d->rows.size()) || d->fetchOne()) {
        ++d->current;
        d->bof = false;
        d->eof = false;
    } else {
        d->eof = true;
    }
}

// Bof is set by trying to go before the first row, not by arriving on it.
void IBQuery::Prior()
{
    if (!d->active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não está aberta."));
    if (d->current > 0) {
        --d->current;
        d->eof = false;
    } else {
        d->bof = true;
    }
}

bool IBQuery::Eof() const
{
    return !d->active || d->eof;
}

bool IBQuery::Bof() const
{
    return !d->active || d->bof;
}

bool IBQuery::IsEmpty() const
{
    // Also true once TakeRows or TakeStoredRows has emptied the buffer.
    return !d->active || d->rows.empty();
}

// Counts the whole result, rows before the current one included, by fetching all of it into
// memory.
int IBQuery::RecordCount()
{
    if (!d->active)
        return 0;
    d->fetchAll();
    return int(d->rows.size());
}

// Moves out the rows from the current one on, fully decoded. With five rows and current at 2,
// three are returned and the first two dropped. The query stays active, at its end and with no
// rows.
std::vector<std::vector<SqlValue>> IBQuery::TakeRows()
{
    std::vector<std::vector<SqlValue>> taken;
    if (!d->active || d->eof)
        return taken;
    d->fetchAll();
    // fetchAll leaves the last row pending; once moved out, it could no longer be completed.
    d->finishPendingRow();
    const size_t from = d->current < 0 ? 0 : size_t(d->current);
    taken.reserve(d->rows.size() - from);
    for (size_t i = from; i < d->rows.size(); ++i)
        taken.push_back(std::move(d->rows[i]));
    d->rows.clear();
    d->current = -1;
    d->eof = true;
    d->bof = false;
    return taken;
}

// Like TakeRows, but fetched rows keep their raw message and decode columns when read, so a large
// result costs little for columns nobody asks for.
std::vector<IBStoredRow> IBQuery::TakeStoredRows()
{
    std::vector<IBStoredRow> taken;
    if (!d->active || d->eof)
        return taken;
    const std::shared_ptr<const IBRowLayout> layout = d->rowLayout();
    // The rows fetched already: the last one still reads from the
    // statement's message, which it takes a copy of.
    const size_t from = d->current < 0 ? 0 : size_t(d->current);
    for (size_t i = from; i < d->rows.size(); ++i) {
        std::vector<unsigned char> message;
        // Other rows are complete and get an empty message, which tells IBStoredRow that nothing
        // is left to decode. It is a copy because the loop below still takes the message size from
        // the statement.
        if (qsizetype(i) == d->pendingRow)
            message = d->prepared->message;
        taken.push_back(IBStoredRow(layout, std::move(message), std::move(d->rows[i])));
    }
    d->pendingRow = -1;
    d->rows.clear();
    // The rest, each fetched into a message of its own that it keeps.
    while (!d->allFetched) {
        std::vector<unsigned char> message(d->prepared->message.size());
        if (!d->fetchInto(message.data()))
            break;
        std::vector<SqlValue> values(layout->columns.size());
        // No flags are needed: a stored row tells a NULL from a value not made yet by the null
        // flag in its message.
        d->decodeAtFetch(values, message.data(), nullptr);
        taken.push_back(IBStoredRow(layout, std::move(message), std::move(values)));
    }
    d->current = -1;
    d->eof = true;
    d->bof = false;
    return taken;
}

IBStoredRow::IBStoredRow() = default;
IBStoredRow::~IBStoredRow() = default;
IBStoredRow::IBStoredRow(const IBStoredRow &) = default;
IBStoredRow &IBStoredRow::operator=(const IBStoredRow &) = default;
IBStoredRow::IBStoredRow(IBStoredRow &&) noexcept = default;
IBStoredRow &IBStoredRow::operator=(IBStoredRow &&) noexcept = default;

// The row owns its bytes and shares the layout, and its blobs are already decoded, so it can
// outlive the query, the statement and the transaction.
IBStoredRow::IBStoredRow(std::shared_ptr<const IBRowLayout> layout, std::vector<unsigned char> message,
                         std::vector<SqlValue> values)
    : m_layout(std::move(layout)), m_message(std::move(message)), m_values(std::move(values))
{
}

// Decodes the column on first read and keeps the result, even though the method is const. Two
// threads must therefore not read the same row at once.
const SqlValue &IBStoredRow::Value(int column) const
{
    if (column < 0 || column >= FieldCount())
        throw DbError(DbError::Kind::Usage, QStringLiteral("A linha não tem a coluna %1.").arg(column));
    SqlValue &value = m_values[size_t(column)];
    if (!m_message.empty() && std::holds_alternative<std::monostate>(value)) {
        const codec::Slot &slot = m_layout->columns[size_t(column)];
        // An empty value means either NULL or not decoded yet; the flag in the message decides,
        // zero meaning there is a value.
        if (!readAt<short>(m_message.data() + slot.nullOffset))
            value = codec::decode(slot, m_message.data(), codec::BlobAccess{nullptr, nullptr});
    }
    return value;
}

void IBStoredRow::decodeAll()
{
    for (int i = 0; i < FieldCount(); ++i)
        Value(i);
    // Dropped only after every column is decoded. From here on an empty value is simply NULL.
    m_message = {};
}

void IBStoredRow::SetValue(int column, const SqlValue &value)
{
    if (column < 0 || column >= FieldCount())
        throw DbError(DbError::Kind::Usage, QStringLiteral("A linha não tem a coluna %1.").arg(column));
    // A NULL set must not read as a value not made yet.
    decodeAll();
    m_values[size_t(column)] = value;
}

// Visits the result one row at a time in a single buffer and returns the number visited. Nothing
// is kept, so the memory used does not grow with the result; what the visitor needs later it must
// copy.
qsizetype IBQuery::ReadRows(const std::function<void(const IBRow &)> &visit)
{
    Prepare();
    if (d->prepared->outSlots.empty())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("ReadRows lê apenas consultas (SELECT).\nComando: %1").arg(compactSql(d->sql)));
    d->closeCursor();
    ITransaction *tra = IBAccess::activeHandle(d->requireTransaction());
    std::vector<unsigned char> in = d->inputMessage(tra);
    // The cursor is closed however the reading ends.
    struct Closing {
        Impl *d;
        ~Closing() { d->closeCursor(); }
    } closing{d.get()};
    fbapi::Status st;
    try {
        d->cursor.reset(d->prepared->statement->openCursor(&st, tra, d->prepared->inMeta.get(), in.data(),
                                                           d->prepared->outMeta.get(), 0));
    } catch (const FbException &e) {
        d->fail(e, QStringLiteral("Erro ao abrir a consulta"));
    }
    // allFetched stays true and `rows` stays empty, so a call to Next or RecordCount by the
    // visitor takes no row from this cursor, and the IBField readers see NULL.
    d->active = true;
    d->rowsAffected = -1;
    // One object serves all rows, since it reads whatever the message holds at the moment.
    const IBRow row(d.get());
    qsizetype visited = 0;
    for (;;) {
        // The cursor is gone when the visitor closed the query or ended its transaction.
        if (!d->fetchInto(d->prepared->message.data()))
            return visited;
        visit(row);
        ++visited;
    }
}

// Works as soon as the statement is prepared, open or not; before that there are no columns and it
// gives null.
const IBField *IBQuery::FindField(QAnyStringView name) const
{
    if (!d->prepared)
        return nullptr;
    const int index = d->prepared->columns.find(d->prepared->outSlots, name);
    return index < 0 ? nullptr : &Fields(index);
}

const IBField &IBQuery::FieldByName(QAnyStringView name) const
{
    if (const IBField *f = FindField(name))
        return *f;
    throw DbError(
        DbError::Kind::Usage,
        QStringLiteral("O resultado não tem o campo %1.\nComando: %2").arg(name.toString(), compactSql(d->sql)));
}

int IBQuery::FieldCount() const
{
    return d->prepared ? int(d->prepared->outSlots.size()) : 0;
}

// The fields belong to the prepared statement, not to the query, so a pointer kept by the caller
// ends with the statement.
const IBField &IBQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O resultado não tem o campo de número %1.").arg(index));
    // Made once per statement; a field made for the query that held the
    // statement before reads this one's rows from now on.
    std::vector<std::unique_ptr<IBField>> &fields = d->prepared->fields;
    if (fields.empty())
        fields.resize(d->prepared->outSlots.size());
    std::unique_ptr<IBField> &field = fields[size_t(index)];
    if (!field)
        field.reset(new IBField(this, index, d->prepared->outSlots[size_t(index)].name));
    else
        field->m_query = this;
    return *field;
}

// NULL when there is no current row. The reference points into `rows`; it ends when the query
// closes or its rows are taken, while further fetches leave it in place.
const SqlValue &IBQuery::currentValue(int index) const
{
    static const SqlValue null;
    if (!d->active || d->current < 0 || d->current >= qsizetype(d->rows.size()))
        return null;
    SqlValue &value = d->rows[size_t(d->current)][size_t(index)];
    // The flag is needed because a decoded NULL looks the same as a column not decoded yet.
    if (d->current == d->pendingRow && !d->pendingDecoded[size_t(index)]) {
        value = codec::decode(d->prepared->outSlots[size_t(index)], d->prepared->message.data(),
                              codec::BlobAccess{nullptr, nullptr});
        d->pendingDecoded[size_t(index)] = 1;
    }
    return value;
}

// The statement stays prepared, so the query can run again in the next transaction without going
// back to the cache.
void IBQuery::transactionEnded()
{
    d->closeCursor();
}

void IBQuery::releaseStatement()
{
    d->closeCursor();
    // A statement of the connection the query's transaction is on goes back
    // to that connection, for the next query of the same text.
    IBDatabase *database = d->transaction ? IBAccess::databaseOf(*d->transaction) : nullptr;
    // The attachment must be the one the statement was made on; after a disconnect or reconnect it
    // is destroyed below instead.
    if (d->prepared && database && d->preparedOn && IBAccess::attachmentOf(*database) == d->preparedOn)
        IBAccess::statements(*database).give(d->preparedText, std::move(d->prepared));
    d->prepared.reset();
    d->preparedText.clear();
    d->preparedOn = nullptr;
}

void IBQuery::transactionGone()
{
    // Done while the pointer is still set, because the connection is found through it. The query
    // does not unregister, as the transaction itself is going away.
    releaseStatement();
    d->transaction = nullptr;
}

// ---- IBRow: the fetched message read in place

namespace {

// The bytes of the first `characters` characters of UTF-8 `bytes` (a CHAR
// arrives padded with blanks to its width in bytes, four a character).
qsizetype utf8Prefix(const char *bytes, qsizetype size, qsizetype characters)
{
    qsizetype i = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others count. For a CHAR(2)
    // holding C3 A9 61 and five blanks, C3 and 61 are the two characters, the first blank stops
    // the loop, and the result is 3.
    for (; i < size; ++i)
        if ((uchar(bytes[i]) & 0xC0) != 0x80 && characters-- == 0)
            break;
    return i;
}

bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    quint64 any = 0;
    // Eight bytes are combined at a time and the rest singly: 11 bytes take one word and three
    // single steps. A byte outside ASCII leaves its high bit in `any`, which the mask finds at the
    // end. Empty input counts as ASCII.
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        any |= w;
    }
    for (; n > 0; ++p, --n)
        any |= uchar(*p);
    return (any & 0x8080808080808080ull) == 0;
}

// The bytes of a text column that is read directly, or nullopt when it is
// read through its value (other types; a CHAR of a character set other than
// UTF-8 or OCTETS).
std::optional<QByteArrayView> directBytes(const codec::Slot &s, const unsigned char *message)
{
    const unsigned char *p = message + s.offset;
    // A VARCHAR starts with its length in two bytes, and the text follows.
    if (s.type == SQL_VARYING)
        return QByteArrayView(reinterpret_cast<const char *>(p + 2), readAt<ISC_USHORT>(p));
    if (s.type != SQL_TEXT)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const char *>(p);
    // Binary data keeps its full width; a trailing blank or zero may be part of it.
    if (s.charset == fbapi::CharsetOctets)
        return QByteArrayView(bytes, qsizetype(s.length));
    if (s.charset != fbapi::CharsetUtf8)
        return std::nullopt;
    // QString::fromUtf8 drops a leading byte order mark, so it is no character of the text.
    const qsizetype bom = s.length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    // The length over the bytes per character is the declared width: 40 bytes are a CHAR(10), so
    // ten characters are kept and the extra padding is cut.
    return QByteArrayView(
        bytes, bom + utf8Prefix(bytes + bom, qsizetype(s.length) - bom, s.length / fbapi::bytesPerChar(s.charset)));
}

bool isText(const codec::Slot &s)
{
    // OCTETS columns are left out, so AsString makes their text through SqlText and not by reading
    // the bytes as UTF-8.
    return (s.type == SQL_VARYING || s.type == SQL_TEXT) && s.charset != fbapi::CharsetOctets;
}

} // namespace

const codec::Slot &IBRow::slot(int column) const
{
    if (column < 0 || size_t(column) >= d->prepared->outSlots.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O resultado não tem o campo de número %1.").arg(column));
    return d->prepared->outSlots[size_t(column)];
}

int IBRow::FieldCount() const
{
    return int(d->prepared->outSlots.size());
}

bool IBRow::IsNull(int column) const
{
    return readAt<short>(d->prepared->message.data() + slot(column).nullOffset) != 0;
}

// Decodes anew on each call and keeps nothing, so a blob asked for twice is read twice.
SqlValue IBRow::Value(int column) const
{
    const codec::Slot &s = slot(column);
    IBTransaction &transaction = d->requireTransaction();
    const codec::BlobAccess blobs{IBAccess::attachment(IBAccess::database(transaction)),
                                  IBAccess::activeHandle(transaction)};
    try {
        return codec::decode(s, d->prepared->message.data(), blobs);
    } catch (const FbException &e) {
        d->fail(e, QStringLiteral("Erro ao ler o campo %1").arg(s.name));
    }
}

qint64 IBRow::AsLargeInt(int column) const
{
    const codec::Slot &s = slot(column);
    const unsigned char *message = d->prepared->message.data();
    if (readAt<short>(message + s.nullOffset))
        return 0;
    // With a scale the stored integer is not the value: 12.34 in a NUMERIC(9,2) is stored as 1234.
    // Those columns go through Value and are rounded.
    if (s.scale == 0) {
        const unsigned char *p = message + s.offset;
        switch (s.type) {
        case SQL_SHORT:
            return readAt<qint16>(p);
        case SQL_LONG:
            return readAt<qint32>(p);
        case SQL_INT64:
            return readAt<qint64>(p);
        default:
            break;
        }
    }
    return fieldAsLargeInt(s.name, Value(column));
}

QString IBRow::AsString(int column) const
{
    const codec::Slot &s = slot(column);
    const unsigned char *message = d->prepared->message.data();
    if (readAt<short>(message + s.nullOffset))
        return QString();
    // Text is converted straight from the message, without making an SqlValue first.
    if (isText(s))
        if (const std::optional<QByteArrayView> bytes = directBytes(s, message))
            return QString::fromUtf8(*bytes);
    return SqlText::toText(Value(column));
}

// Adds the column's text to `to`, which a NULL leaves unchanged.
void IBRow::AppendString(int column, QString &to) const
{
    const codec::Slot &s = slot(column);
    const unsigned char *message = d->prepared->message.data();
    if (readAt<short>(message + s.nullOffset))
        return;
    if (isText(s))
        if (const std::optional<QByteArrayView> bytes = directBytes(s, message)) {
            // ASCII bytes are the same in Latin-1 and UTF-8, so they can be appended without a
            // temporary QString.
            if (isAscii(*bytes))
                to.append(QLatin1StringView(bytes->data(), bytes->size()));
            else
                to.append(QString::fromUtf8(*bytes));
            return;
        }
    to.append(AsString(column));
}

// A view into the message, not a copy: the next fetch overwrites it. NULL gives an empty view, and
// a column that is neither CHAR nor VARCHAR throws even when it is NULL.
QByteArrayView IBRow::Bytes(int column) const
{
    const codec::Slot &s = slot(column);
    const unsigned char *message = d->prepared->message.data();
    if (s.type == SQL_VARYING || s.type == SQL_TEXT) {
        if (readAt<short>(message + s.nullOffset))
            return {};
        if (const std::optional<QByteArrayView> bytes = directBytes(s, message))
            return *bytes;
        // A CHAR of another character set is given as stored, undecoded and with its padding.
        return QByteArrayView(reinterpret_cast<const char *>(message + s.offset), qsizetype(s.length));
    }
    throw DbError(DbError::Kind::Usage, QStringLiteral("O campo %1 não é texto nem binário.").arg(s.name));
}
