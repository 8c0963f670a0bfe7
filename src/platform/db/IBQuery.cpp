#include "platform/db/IBQuery.h"

#include "platform/db/IBPrivate.h"
#include "platform/db/SqlParameters.h"

#include <QHash>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace Firebird;

namespace {

// One parameter or column of a message, as its metadata describes it.
struct Slot {
    QString name;
    unsigned type = 0;  // SQL_* without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

std::vector<Slot> describe(IMessageMetadata *meta)
{
    fbapi::Status st;
    std::vector<Slot> result;
    const unsigned n = meta->getCount(&st);
    result.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Slot s;
        const char *alias = meta->getAlias(&st, i);
        const char *field = meta->getField(&st, i);
        s.name = QString::fromUtf8(alias && *alias ? alias : field);
        s.type = meta->getType(&st, i) & ~1u;
        s.subType = meta->getSubType(&st, i);
        s.scale = meta->getScale(&st, i);
        s.length = meta->getLength(&st, i);
        s.charset = meta->getCharSet(&st, i);
        s.offset = meta->getOffset(&st, i);
        s.nullOffset = meta->getNullOffset(&st, i);
        result.push_back(s);
    }
    return result;
}

template <typename T>
T readAt(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void writeAt(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

QString compactSql(const QString &sql)
{
    QString s = sql.simplified();
    if (s.size() > 300)
        s = s.left(300) + QStringLiteral("...");
    return s;
}

// ---- parameter values converted to the parameter's type

[[noreturn]] void badParam(const QString &name, const SqlValue &v, const QString &expected)
{
    throw DbError(DbError::Kind::Conversion, QStringLiteral("Valor inválido para o parâmetro %1: \"%2\" não é %3.")
                                                 .arg(name, SqlText::toText(v), expected));
}

const QString &expectedInteger()
{
    static const QString s = QStringLiteral("um número inteiro");
    return s;
}

const QString &expectedNumber()
{
    static const QString s = QStringLiteral("um número");
    return s;
}

qint64 paramInteger(const QString &name, const SqlValue &v)
{
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto dec = std::get_if<Decimal>(&v)) {
        const Decimal whole = dec->rounded(0);
        if (whole == *dec)
            return whole.units();
        badParam(name, v, expectedInteger());
    }
    if (auto s = std::get_if<QString>(&v)) {
        if (auto i = SqlText::parseInteger(*s))
            return *i;
        badParam(name, v, expectedInteger());
    }
    if (auto dbl = std::get_if<double>(&v)) {
        if (std::isfinite(*dbl) && std::trunc(*dbl) == *dbl && std::fabs(*dbl) < 9.2e18)
            return qint64(*dbl);
    }
    badParam(name, v, expectedInteger());
}

Decimal paramDecimal(const QString &name, const SqlValue &v)
{
    if (auto dec = std::get_if<Decimal>(&v))
        return *dec;
    if (auto i = std::get_if<qint64>(&v))
        return Decimal(*i, 0);
    if (auto b = std::get_if<bool>(&v))
        return Decimal(*b ? 1 : 0, 0);
    if (auto s = std::get_if<QString>(&v)) {
        if (auto dec = Decimal::parse(*s))
            return *dec;
        badParam(name, v, expectedNumber());
    }
    if (auto dbl = std::get_if<double>(&v)) {
        if (auto dec = Decimal::parseXml(QString::number(*dbl, 'f', Decimal::MaxScale)))
            return *dec;
    }
    badParam(name, v, expectedNumber());
}

double paramDouble(const QString &name, const SqlValue &v)
{
    if (auto dbl = std::get_if<double>(&v))
        return *dbl;
    return paramDecimal(name, v).toDouble();
}

QDateTime paramDateTime(const QString &name, const SqlValue &v)
{
    if (auto dt = std::get_if<QDateTime>(&v); dt && dt->isValid())
        return *dt;
    if (auto d = std::get_if<QDate>(&v); d && d->isValid())
        return QDateTime(*d, QTime(0, 0));
    if (auto s = std::get_if<QString>(&v)) {
        if (auto dt = SqlText::parseDateTime(*s))
            return *dt;
    }
    badParam(name, v, QStringLiteral("uma data e hora no formato dd/mm/aaaa hh:nn:ss"));
}

QDate paramDate(const QString &name, const SqlValue &v)
{
    if (auto d = std::get_if<QDate>(&v); d && d->isValid())
        return *d;
    if (auto dt = std::get_if<QDateTime>(&v); dt && dt->isValid())
        return dt->date();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto dt = SqlText::parseDateTime(*s))
            return dt->date();
    }
    badParam(name, v, QStringLiteral("uma data no formato dd/mm/aaaa"));
}

QTime paramTime(const QString &name, const SqlValue &v)
{
    if (auto t = std::get_if<QTime>(&v); t && t->isValid())
        return *t;
    if (auto dt = std::get_if<QDateTime>(&v); dt && dt->isValid())
        return dt->time();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto t = SqlText::parseTime(*s))
            return *t;
    }
    badParam(name, v, QStringLiteral("uma hora no formato hh:nn:ss"));
}

bool paramBoolean(const QString &name, const SqlValue &v)
{
    if (auto b = std::get_if<bool>(&v))
        return *b;
    if (auto s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        badParam(name, v, QStringLiteral("um valor lógico"));
    }
    return paramInteger(name, v) != 0;
}

// The scaled integer of a NUMERIC parameter, or of an integer one (scale 0),
// range-checked for the storage the parameter has.
qint64 paramScaled(const Slot &slot, const QString &name, const SqlValue &v)
{
    qint64 units = 0;
    if (slot.scale == 0) {
        units = paramInteger(name, v);
    } else {
        try {
            units = paramDecimal(name, v).rounded(-slot.scale).units();
        } catch (const std::overflow_error &) {
            throw DbError(DbError::Kind::Conversion,
                          QStringLiteral("O valor %1 do parâmetro %2 é grande demais para o campo.")
                              .arg(SqlText::toText(v), name));
        }
    }
    qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    if (slot.type == SQL_SHORT) {
        lo = std::numeric_limits<qint16>::min();
        hi = std::numeric_limits<qint16>::max();
    } else if (slot.type == SQL_LONG) {
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
    }
    if (units < lo || units > hi)
        throw DbError(DbError::Kind::Conversion,
                      QStringLiteral("O valor %1 do parâmetro %2 é grande demais para o campo.").arg(SqlText::toText(v), name));
    return units;
}

ISC_TIMESTAMP encodeTimestamp(const QDateTime &dt)
{
    ISC_TIMESTAMP ts;
    const QDate d = dt.date();
    const QTime t = dt.time();
    ts.timestamp_date = fbapi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
    ts.timestamp_time =
        fbapi::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10);
    return ts;
}

// The text of a value for a text parameter, checked against the parameter's
// width so that the failure names the parameter.
QByteArray paramText(const Slot &slot, const QString &name, const SqlValue &v)
{
    const QString text = SqlText::toText(v);
    const QByteArray bytes = text.toUtf8();
    const unsigned maxChars = slot.length / fbapi::bytesPerChar(slot.charset);
    const qsizetype chars = text.toUcs4().size();
    if (bytes.size() > qsizetype(slot.length) || chars > qsizetype(maxChars))
        throw DbError(DbError::Kind::Conversion,
                      QStringLiteral("O texto do parâmetro %1 tem %2 caracteres; o campo aceita no máximo %3.")
                          .arg(name)
                          .arg(chars)
                          .arg(maxChars));
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- the query

struct IBQuery::Impl {
    IBTransaction *transaction = nullptr;
    QString sql;
    PositionalSql positional;
    bool parsed = false;
    std::vector<std::unique_ptr<IBParam>> params;  // one per distinct name, in order of first use
    std::vector<int> paramOfPosition;              // index into params of each "?", -1 when unnamed

    fbapi::StatementPtr statement;
    QByteArray preparedText;
    IAttachment *preparedOn = nullptr;
    unsigned statementType = 0;
    fbapi::MetadataPtr inMeta, outMeta;
    std::vector<Slot> inSlots, outSlots;
    std::vector<std::unique_ptr<IBField>> fields;
    QHash<QString, int> fieldIndex;  // upper-case name -> first column of that name

    fbapi::ResultSetPtr cursor;
    std::vector<unsigned char> outBuffer;
    std::vector<std::vector<SqlValue>> rows;
    qsizetype current = -1;
    bool active = false;
    bool eof = true;
    bool bof = true;
    bool allFetched = true;
    int rowsAffected = -1;

    void parse();
    void closeCursor();
    IBTransaction &requireTransaction() const;
    void fetchAll();
    bool fetchOne();
    std::vector<SqlValue> decode(const unsigned char *buffer);
    std::vector<unsigned char> inputMessage(ITransaction *tra);
    [[noreturn]] void fail(const FbException &e, const QString &what) const;
};

void IBQuery::Impl::parse()
{
    if (parsed)
        return;
    positional = toPositional(sql);
    params.clear();
    paramOfPosition.clear();
    for (const QString &name : positional.names) {
        if (name.isEmpty()) {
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
    parsed = true;
}

void IBQuery::Impl::closeCursor()
{
    cursor.reset();
    rows.clear();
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
    DbError base = fbapi::translate(e, DbError::Kind::Statement, what);
    throw DbError(base.kind(), base.message() + QStringLiteral("\nComando: ") + compactSql(sql), base.firebirdCode(),
                  base.sqlCode());
}

bool IBQuery::Impl::fetchOne()
{
    if (allFetched || !cursor)
        return false;
    try {
        fbapi::Status st;
        if (cursor->fetchNext(&st, outBuffer.data()) == IStatus::RESULT_OK) {
            rows.push_back(decode(outBuffer.data()));
            return true;
        }
    } catch (const FbException &e) {
        fail(e, QStringLiteral("Erro ao ler o resultado da consulta"));
    }
    allFetched = true;
    cursor.reset();  // frees the server's cursor at once
    return false;
}

std::vector<SqlValue> IBQuery::Impl::decode(const unsigned char *buffer)
{
    std::vector<SqlValue> row;
    row.reserve(outSlots.size());
    for (const Slot &s : outSlots) {
        if (readAt<short>(buffer + s.nullOffset)) {
            row.emplace_back(std::monostate());
            continue;
        }
        const unsigned char *p = buffer + s.offset;
        switch (s.type) {
        case SQL_VARYING: {
            const auto len = readAt<ISC_USHORT>(p);
            const char *bytes = reinterpret_cast<const char *>(p + 2);
            if (s.charset == fbapi::CharsetOctets)
                row.emplace_back(QByteArray(bytes, len));
            else
                row.emplace_back(QString::fromUtf8(bytes, len));
            break;
        }
        case SQL_TEXT: {
            const char *bytes = reinterpret_cast<const char *>(p);
            if (s.charset == fbapi::CharsetOctets) {
                row.emplace_back(QByteArray(bytes, int(s.length)));
            } else {
                // Fixed text arrives padded to its byte length; keep the column's characters.
                const QList<uint> chars = QString::fromUtf8(bytes, int(s.length)).toUcs4();
                const qsizetype keep = std::min<qsizetype>(chars.size(), s.length / fbapi::bytesPerChar(s.charset));
                row.emplace_back(QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), keep));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const qint64 v = s.type == SQL_SHORT ? readAt<qint16>(p) : s.type == SQL_LONG ? readAt<qint32>(p) : readAt<qint64>(p);
            if (s.scale == 0)
                row.emplace_back(v);
            else
                row.emplace_back(Decimal(v, -s.scale));
            break;
        }
        case SQL_FLOAT:
            row.emplace_back(double(readAt<float>(p)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row.emplace_back(readAt<double>(p));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = readAt<ISC_TIMESTAMP>(p);
            unsigned y, mo, d, h, mi, sec, frac;
            fbapi::util()->decodeDate(ts.timestamp_date, &y, &mo, &d);
            fbapi::util()->decodeTime(ts.timestamp_time, &h, &mi, &sec, &frac);
            row.emplace_back(QDateTime(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(sec), int(frac / 10))));
            break;
        }
        case SQL_TYPE_DATE: {
            unsigned y, mo, d;
            fbapi::util()->decodeDate(readAt<ISC_DATE>(p), &y, &mo, &d);
            row.emplace_back(QDate(int(y), int(mo), int(d)));
            break;
        }
        case SQL_TYPE_TIME: {
            unsigned h, mi, sec, frac;
            fbapi::util()->decodeTime(readAt<ISC_TIME>(p), &h, &mi, &sec, &frac);
            row.emplace_back(QTime(int(h), int(mi), int(sec), int(frac / 10)));
            break;
        }
        case SQL_BOOLEAN:
            row.emplace_back(readAt<FB_BOOLEAN>(p) != 0);
            break;
        case SQL_BLOB: {
            auto id = readAt<ISC_QUAD>(p);
            QByteArray bytes;
            try {
                fbapi::Status st;
                IAttachment *att = IBAccess::attachment(IBAccess::database(requireTransaction()));
                fbapi::BlobPtr blob(att->openBlob(&st, IBAccess::activeHandle(requireTransaction()), &id, 0, nullptr));
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                        break;
                    bytes.append(chunk, int(got));
                }
                blob->close(&st);
                blob.release();
            } catch (const FbException &e) {
                fail(e, QStringLiteral("Erro ao ler o campo %1").arg(s.name));
            }
            if (s.subType == 1)
                row.emplace_back(QString::fromUtf8(bytes));
            else
                row.emplace_back(bytes);
            break;
        }
        default:
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("O campo %1 tem um tipo que a camada de dados não lê (%2).").arg(s.name).arg(s.type));
        }
    }
    return row;
}

std::vector<unsigned char> IBQuery::Impl::inputMessage(ITransaction *tra)
{
    fbapi::Status st;
    std::vector<unsigned char> buffer(inMeta ? inMeta->getMessageLength(&st) : 0);
    for (size_t i = 0; i < inSlots.size(); ++i) {
        const Slot &s = inSlots[i];
        const int index = paramOfPosition[i];
        static const SqlValue null;
        const SqlValue &v = index < 0 ? null : params[size_t(index)]->Value();
        const QString &name = index < 0 ? s.name : params[size_t(index)]->Name();
        unsigned char *p = buffer.data() + s.offset;
        const bool isNull = std::holds_alternative<std::monostate>(v);
        writeAt<short>(buffer.data() + s.nullOffset, isNull ? -1 : 0);
        if (isNull)
            continue;
        switch (s.type) {
        case SQL_VARYING: {
            const QByteArray bytes = paramText(s, name, v);
            writeAt<ISC_USHORT>(p, ISC_USHORT(bytes.size()));
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case SQL_TEXT: {
            const QByteArray bytes = paramText(s, name, v);
            std::memset(p, ' ', s.length);
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case SQL_SHORT:
            writeAt<qint16>(p, qint16(paramScaled(s, name, v)));
            break;
        case SQL_LONG:
            writeAt<qint32>(p, qint32(paramScaled(s, name, v)));
            break;
        case SQL_INT64:
            writeAt<qint64>(p, paramScaled(s, name, v));
            break;
        case SQL_FLOAT:
            writeAt<float>(p, float(paramDouble(name, v)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            writeAt<double>(p, paramDouble(name, v));
            break;
        case SQL_TIMESTAMP:
            writeAt<ISC_TIMESTAMP>(p, encodeTimestamp(paramDateTime(name, v)));
            break;
        case SQL_TYPE_DATE: {
            const QDate d = paramDate(name, v);
            writeAt<ISC_DATE>(p, fbapi::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime t = paramTime(name, v);
            writeAt<ISC_TIME>(p, fbapi::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                           unsigned(t.second()), unsigned(t.msec()) * 10));
            break;
        }
        case SQL_BOOLEAN:
            writeAt<FB_BOOLEAN>(p, paramBoolean(name, v) ? FB_TRUE : FB_FALSE);
            break;
        case SQL_BLOB: {
            const QByteArray bytes =
                std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : SqlText::toText(v).toUtf8();
            ISC_QUAD id;
            try {
                IAttachment *att = IBAccess::attachment(IBAccess::database(requireTransaction()));
                fbapi::BlobPtr blob(att->createBlob(&st, tra, &id, 0, nullptr));
                for (qsizetype off = 0; off < bytes.size(); off += 32768) {
                    const auto n = unsigned(std::min<qsizetype>(32768, bytes.size() - off));
                    blob->putSegment(&st, n, bytes.constData() + off);
                }
                blob->close(&st);
                blob.release();
            } catch (const FbException &e) {
                fail(e, QStringLiteral("Erro ao gravar o parâmetro %1").arg(name));
            }
            writeAt<ISC_QUAD>(p, id);
            break;
        }
        case SQL_NULL:
            break;
        default:
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("O parâmetro %1 tem um tipo que a camada de dados não grava (%2).").arg(name).arg(s.type));
        }
    }
    return buffer;
}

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
    releaseStatement();
    if (d->transaction)
        IBAccess::remove(*d->transaction, this);
}

void IBQuery::setTransaction(IBTransaction *transaction)
{
    if (transaction == d->transaction)
        return;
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

void IBQuery::setSQL(QAnyStringView sql)
{
    Close();
    d->sql = sql.toString();
    d->parsed = false;
}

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
    const QString wanted = name.toString().toUpper();
    for (auto &p : d->params)
        if (p->Name() == wanted)
            return *p;
    throw DbError(DbError::Kind::Usage, QStringLiteral("O comando não tem o parâmetro %1.\nComando: %2")
                                            .arg(name.toString(), compactSql(d->sql)));
}

int IBQuery::ParamCount() const
{
    d->parse();
    return int(d->params.size());
}

IBParam &IBQuery::Params(int index)
{
    d->parse();
    if (index < 0 || size_t(index) >= d->params.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O comando não tem o parâmetro de número %1.").arg(index));
    return *d->params[size_t(index)];
}

void IBQuery::Prepare()
{
    d->parse();
    IBTransaction &transaction = d->requireTransaction();
    IAttachment *att = IBAccess::attachment(IBAccess::database(transaction));
    if (d->statement && d->preparedText == d->positional.text && d->preparedOn == att)
        return;
    releaseStatement();
    if (d->sql.trimmed().isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não tem comando SQL."));
    ITransaction *tra = IBAccess::activeHandle(transaction);
    try {
        fbapi::Status st;
        d->statement.reset(att->prepare(&st, tra, 0, d->positional.text.constData(), 3,
                                        IStatement::PREPARE_PREFETCH_METADATA));
        d->statementType = d->statement->getType(&st);
        d->inMeta.reset(d->statement->getInputMetadata(&st));
        d->outMeta.reset(d->statement->getOutputMetadata(&st));
        d->inSlots = describe(d->inMeta.get());
        d->outSlots = describe(d->outMeta.get());
        d->outBuffer.assign(d->outMeta->getMessageLength(&st), 0);
    } catch (const FbException &e) {
        releaseStatement();
        d->fail(e, QStringLiteral("Erro no comando SQL"));
    }
    if (d->inSlots.size() != d->paramOfPosition.size()) {
        releaseStatement();
        throw DbError(DbError::Kind::Usage, QStringLiteral("Os parâmetros do comando não foram reconhecidos.\nComando: %1")
                                                .arg(compactSql(d->sql)));
    }
    d->preparedText = d->positional.text;
    d->preparedOn = att;
    for (size_t i = 0; i < d->outSlots.size(); ++i) {
        d->fields.push_back(std::unique_ptr<IBField>(new IBField(this, int(i), d->outSlots[i].name)));
        d->fieldIndex.insert(d->outSlots[i].name.toUpper(), d->fieldIndex.value(d->outSlots[i].name.toUpper(), int(i)));
    }
}

void IBQuery::Open()
{
    Prepare();
    if (d->outSlots.empty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Open executa apenas consultas (SELECT); use ExecSQL.\nComando: %1")
                                                .arg(compactSql(d->sql)));
    d->closeCursor();
    ITransaction *tra = IBAccess::activeHandle(d->requireTransaction());
    std::vector<unsigned char> in = d->inputMessage(tra);
    try {
        fbapi::Status st;
        d->cursor.reset(d->statement->openCursor(&st, tra, d->inMeta.get(), in.data(), d->outMeta.get(), 0));
    } catch (const FbException &e) {
        d->fail(e, QStringLiteral("Erro ao abrir a consulta"));
    }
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
    switch (d->statementType) {
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Transações são controladas pelo objeto de transação, não por comandos SQL."));
    default:
        break;
    }
    if (d->statementType == isc_info_sql_stmt_select || d->statementType == isc_info_sql_stmt_select_for_upd) {
        Open();
        return;
    }
    d->closeCursor();
    ITransaction *tra = IBAccess::activeHandle(d->requireTransaction());
    std::vector<unsigned char> in = d->inputMessage(tra);
    try {
        fbapi::Status st;
        const bool returns = !d->outSlots.empty();
        d->statement->execute(&st, tra, d->inMeta.get(), in.data(), returns ? d->outMeta.get() : nullptr,
                              returns ? d->outBuffer.data() : nullptr);
        d->rowsAffected = int(d->statement->getAffectedRecords(&st));
        if (returns) {
            d->rows.push_back(d->decode(d->outBuffer.data()));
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
    return !d->active || d->rows.empty();
}

int IBQuery::RecordCount()
{
    if (!d->active)
        return 0;
    d->fetchAll();
    return int(d->rows.size());
}

const IBField *IBQuery::FindField(QAnyStringView name) const
{
    const auto it = d->fieldIndex.constFind(name.toString().toUpper());
    return it == d->fieldIndex.constEnd() ? nullptr : d->fields[size_t(*it)].get();
}

const IBField &IBQuery::FieldByName(QAnyStringView name) const
{
    if (const IBField *f = FindField(name))
        return *f;
    throw DbError(DbError::Kind::Usage,
                  QStringLiteral("O resultado não tem o campo %1.\nComando: %2").arg(name.toString(), compactSql(d->sql)));
}

int IBQuery::FieldCount() const
{
    return int(d->fields.size());
}

const IBField &IBQuery::Fields(int index) const
{
    if (index < 0 || size_t(index) >= d->fields.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("O resultado não tem o campo de número %1.").arg(index));
    return *d->fields[size_t(index)];
}

const SqlValue &IBQuery::currentValue(int index) const
{
    static const SqlValue null;
    if (!d->active || d->current < 0 || d->current >= qsizetype(d->rows.size()))
        return null;
    return d->rows[size_t(d->current)][size_t(index)];
}

void IBQuery::transactionEnded()
{
    d->closeCursor();
}

void IBQuery::releaseStatement()
{
    d->closeCursor();
    d->statement.reset();
    d->inMeta.reset();
    d->outMeta.reset();
    d->inSlots.clear();
    d->outSlots.clear();
    d->fields.clear();
    d->fieldIndex.clear();
    d->preparedText.clear();
    d->preparedOn = nullptr;
}

void IBQuery::transactionGone()
{
    releaseStatement();
    d->transaction = nullptr;
}

// ---------------------------------------------------------------- fields

namespace {

[[noreturn]] void badField(const QString &name, const SqlValue &v, const QString &expected)
{
    throw DbError(DbError::Kind::Conversion,
                  QStringLiteral("O campo %1 não pode ser lido como %2: \"%3\".").arg(name, expected, SqlText::toText(v)));
}

} // namespace

const SqlValue &IBField::Value() const
{
    return m_query->currentValue(m_index);
}

bool IBField::IsNull() const
{
    return std::holds_alternative<std::monostate>(Value());
}

QString IBField::AsString() const
{
    return SqlText::toText(Value());
}

qint64 IBField::AsLargeInt() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return 0;
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto dec = std::get_if<Decimal>(&v))
        return dec->rounded(0).units();
    if (auto s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return 0;
        if (auto i = SqlText::parseInteger(*s))
            return *i;
        if (auto dec = Decimal::parse(*s))
            return dec->rounded(0).units();
    }
    if (auto dbl = std::get_if<double>(&v); dbl && std::isfinite(*dbl) && std::fabs(*dbl) < 9.2e18)
        return std::llround(*dbl);
    badField(m_name, v, QStringLiteral("número inteiro"));
}

int IBField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        badField(m_name, Value(), QStringLiteral("número inteiro de 32 bits"));
    return int(v);
}

Decimal IBField::AsDecimal() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return Decimal();
    if (auto dec = std::get_if<Decimal>(&v))
        return *dec;
    if (auto i = std::get_if<qint64>(&v))
        return Decimal(*i, 0);
    if (auto s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return Decimal();
        if (auto dec = Decimal::parse(*s))
            return *dec;
    }
    if (auto dbl = std::get_if<double>(&v)) {
        if (auto dec = Decimal::parseXml(QString::number(*dbl, 'f', Decimal::MaxScale)))
            return *dec;
    }
    badField(m_name, v, QStringLiteral("número"));
}

QDateTime IBField::AsDateTime() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (auto dt = std::get_if<QDateTime>(&v))
        return *dt;
    if (auto d = std::get_if<QDate>(&v))
        return QDateTime(*d, QTime(0, 0));
    if (auto s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return {};
        if (auto dt = SqlText::parseDateTime(*s))
            return *dt;
    }
    badField(m_name, v, QStringLiteral("data e hora"));
}

QDate IBField::AsDate() const
{
    if (auto d = std::get_if<QDate>(&Value()))
        return *d;
    return AsDateTime().date();
}

QTime IBField::AsTime() const
{
    const SqlValue &v = Value();
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (auto t = std::get_if<QTime>(&v))
        return *t;
    if (auto dt = std::get_if<QDateTime>(&v))
        return dt->time();
    if (auto s = std::get_if<QString>(&v)) {
        if (auto t = SqlText::parseTime(*s))
            return *t;
    }
    badField(m_name, v, QStringLiteral("hora"));
}

bool IBField::AsBoolean() const
{
    const SqlValue &v = Value();
    if (auto b = std::get_if<bool>(&v))
        return *b;
    return AsLargeInt() != 0;
}
