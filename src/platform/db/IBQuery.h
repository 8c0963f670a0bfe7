#pragma once

#include "platform/db/SqlValue.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IBQuery;
class IBRow;
class IBStoredRow;
struct IBRowLayout;
namespace codec {
struct Slot;
}
class IBTransaction;

// A parameter of a statement, set by name before the statement runs
// (q.ParamByName("COD_PEDIDOS").AsInteger(12)). A parameter never set, or
// cleared, is NULL.
//
// The value keeps its own type until the statement runs; it is then converted
// to the parameter's type on this side, never handed to the database as text
// to guess at: a text for a date must read "dd/mm/yyyy" (optionally with a
// time, see SqlText::parseDateTime), a text for a number must be a number
// ("1234,56" or "1234.56"), and anything else throws DbError
// (Kind::Conversion) naming the parameter. Decimals are rounded half away
// from zero to the column's scale; texts longer than the column throw.
class IBParam {
public:
    void AsString(const QString &value) { m_value = value; }
    void AsInteger(qint64 value) { m_value = value; }
    void AsDecimal(const Decimal &value) { m_value = value; }
    void AsDate(const QDate &value) { m_value = value; }
    void AsDateTime(const QDateTime &value) { m_value = value; }
    void AsTime(const QTime &value) { m_value = value; }
    void AsBoolean(bool value) { m_value = value; }
    void setValue(const SqlValue &value) { m_value = value; }
    void Clear() { m_value = std::monostate(); }

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const QString &Name() const { return m_name; }
    const SqlValue &Value() const { return m_value; }

private:
    friend class IBQuery;
    explicit IBParam(QString name) : m_name(std::move(name)) {}
    QString m_name;
    SqlValue m_value;
};

// A column of the current row. NULL reads as an empty text, 0, or an invalid
// date, as it did in the component library, and so does an empty text read as
// a number or a date; IsNull tells NULL apart. A value
// that cannot be read as asked (a text that is no number for AsDecimal) throws
// DbError (Kind::Conversion) naming the field. Fractional numbers read as
// integers are rounded half away from zero.
class IBField {
public:
    const QString &FieldName() const { return m_name; }
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    Decimal AsDecimal() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QTime AsTime() const;
    bool AsBoolean() const;
    const SqlValue &Value() const;

private:
    friend class IBQuery;
    IBField(const IBQuery *query, int index, QString name) : m_query(query), m_index(index), m_name(std::move(name)) {}
    const IBQuery *m_query;
    int m_index;
    QString m_name;
};

// A statement with named parameters over one transaction: the query and SQL
// components of the component library in one class.
//
// SQL text holds ":NAME" parameters (names are case-insensitive, one name may
// appear several times). Open runs a SELECT and positions on its first row;
// rows are fetched as Next reaches them, so opening a long list costs only the
// rows read. ExecSQL runs anything else; INSERT ... RETURNING and
// EXECUTE PROCEDURE leave their values readable through FieldByName, and a
// SELECT run with ExecSQL positions on its first row. Field names are
// case-insensitive ("sitNFe" and "SITNFE" are one field).
//
// Changing the SQL text forgets the parameters. Statements are prepared once
// and reused while the text stays the same. When the transaction ends
// (Commit, Rollback) the query closes. Errors throw DbError; the statement's
// work is then left to the transaction, which the caller rolls back.
class IBQuery {
public:
    IBQuery();
    explicit IBQuery(IBTransaction &transaction);
    ~IBQuery();
    IBQuery(const IBQuery &) = delete;
    IBQuery &operator=(const IBQuery &) = delete;

    void setTransaction(IBTransaction *transaction);
    IBTransaction *Transaction() const;

    // The SQL text, as lines joined with line breaks.
    void setSQL(QAnyStringView sql);
    void addSQL(QAnyStringView line);
    void clearSQL();
    QString SQL() const;

    IBParam &ParamByName(QAnyStringView name);
    IBParam &Params(int index);

    void Prepare();
    void Open();
    void Close();
    bool Active() const;
    void ExecSQL();
    // Rows changed by the last ExecSQL (INSERT, UPDATE, DELETE).
    int RowsAffected() const;

    void First();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    // The number of rows of the result; fetches the rows not read yet.
    int RecordCount();
    // Hands over the values of the current row and of every row after it, in
    // order, keeping none of them: for readers that copy every row anyway.
    // The query is at its end afterwards (Eof).
    std::vector<std::vector<SqlValue>> TakeRows();
    // As TakeRows, but each row is kept as it was fetched and makes a
    // column's value only when the column is first read (IBStoredRow): for
    // readers of wide rows (select *) that read a few of their columns.
    std::vector<IBStoredRow> TakeStoredRows();
    // Runs the SELECT as Open does and hands each row of the result to
    // `visit`, in order, read in place (IBRow): no value is made for a field
    // until the visitor asks for it, and texts and integers are read straight
    // from the fetched bytes. For readers of many rows that keep them in their
    // own form (a register's names loaded whole). No row is kept; the query is
    // closed afterwards, also when `visit` throws (the exception goes on).
    // `visit` must not use this query; should it close the query, or end its
    // transaction, no further row is read. Returns how many rows were visited.
    qsizetype ReadRows(const std::function<void(const IBRow &)> &visit);

    const IBField &FieldByName(QAnyStringView name) const;
    const IBField *FindField(QAnyStringView name) const;
    int FieldCount() const;
    const IBField &Fields(int index) const;

private:
    friend class IBField;
    friend class IBRow;
    friend struct IBAccess;
    const SqlValue &currentValue(int index) const;
    void transactionEnded();
    void releaseStatement();
    void transactionGone();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// One row of a query being read by IBQuery::ReadRows, read where the client
// library fetched it: every column reads exactly as IBField reads it, but a
// text or integer column is read directly, without a value (SqlValue) made
// for it, and the fields not asked for cost nothing. Valid only during the
// call that hands it over. A column number out of range throws DbError
// (Usage), as IBQuery::Fields does.
class IBRow {
public:
    int FieldCount() const;
    bool IsNull(int column) const;
    // As IBField::AsLargeInt; integer columns without decimals are read directly.
    qint64 AsLargeInt(int column) const;
    // As IBField::AsString; text columns are made from their UTF-8 directly.
    QString AsString(int column) const;
    // AsString(column) appended to `to`, without a QString of its own when
    // the text is ASCII.
    void AppendString(int column, QString &to) const;
    // The stored bytes of a CHAR, VARCHAR or binary column (such as
    // RDB$DB_KEY), valid during the visit: UTF-8 for a text (a CHAR without
    // the padding past its characters), as stored for OCTETS; empty for NULL.
    // Throws DbError (Usage) for a column of another type.
    QByteArrayView Bytes(int column) const;
    // The value as IBField::Value holds it, made for this call.
    SqlValue Value(int column) const;

private:
    friend class IBQuery;
    explicit IBRow(const IBQuery::Impl *query) : d(query) {}
    const codec::Slot &slot(int column) const;
    const IBQuery::Impl *d;
};

// A row handed over by IBQuery::TakeStoredRows, kept after its query is gone:
// the bytes it was fetched as, and the values made of them so far. A column
// reads exactly as its IBField read it; its blobs were read when the row was
// taken, so a row reads the same after its transaction ended. Reading a
// column the first time changes the row (it keeps the value), so a row is
// read by one thread at a time. A column number out of range throws DbError
// (Usage).
class IBStoredRow {
public:
    IBStoredRow();
    ~IBStoredRow();
    IBStoredRow(const IBStoredRow &);
    IBStoredRow &operator=(const IBStoredRow &);
    IBStoredRow(IBStoredRow &&) noexcept;
    IBStoredRow &operator=(IBStoredRow &&) noexcept;

    int FieldCount() const { return int(m_values.size()); }
    const SqlValue &Value(int column) const;
    // Replaces the column's value (NULL included) for the later reads.
    void SetValue(int column, const SqlValue &value);

private:
    friend class IBQuery;
    IBStoredRow(std::shared_ptr<const IBRowLayout> layout, std::vector<unsigned char> message,
                std::vector<SqlValue> values);
    void decodeAll();
    std::shared_ptr<const IBRowLayout> m_layout;
    // Empty once every value is made. A value still monostate whose column
    // is not NULL in the message is not made yet (a column read is never
    // monostate unless NULL).
    std::vector<unsigned char> m_message;
    mutable std::vector<SqlValue> m_values;
};
