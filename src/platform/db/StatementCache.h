#pragma once

// Statements a connection has prepared, kept for the next query that runs the
// same text: preparing costs the server more than running a small query.
// Included only by the .cpp files of this folder.

#include "platform/db/FirebirdPrivate.h"
#include "platform/db/IBQuery.h"
#include "platform/db/MessageCodec.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

// The columns of a result by name, letter case aside: the first column of
// each name. Made on the first look-up and kept with its statement, so a
// statement run again finds its columns without building anything; a look-up
// makes no text of its own for an ASCII name.
class ColumnNames {
public:
    // The first of `columns` named `name` (case-insensitive), or -1.
    int find(const std::vector<codec::Slot> &columns, QAnyStringView name);

private:
    void build(const std::vector<codec::Slot> &columns);
    std::vector<QString> m_upper; // each column's name in upper case
    std::vector<int> m_table;     // open addressing: column, or -1 for a free place
};

// What a stored row needs of its statement to make its values: the columns'
// slots, and the columns read when the row is taken (blobs, types not read).
struct IBRowLayout {
    std::vector<codec::Slot> columns;
    std::vector<int> atFetch;
};

// A prepared statement with what was read of it once, and the buffers its
// result is fetched into (sized for its output message).
struct PreparedStatement {
    fbapi::StatementPtr statement;
    unsigned type = 0;
    fbapi::MetadataPtr inMeta, outMeta;
    std::vector<codec::Slot> inSlots, outSlots;
    unsigned outLength = 0;
    ColumnNames columns;
    // The fields of its columns, each made when first asked for and lent to
    // the query that holds the statement (IBQuery::Fields points it there).
    std::vector<std::unique_ptr<IBField>> fields;
    // The last row fetched (or the values an ExecSQL returned) and the buffer
    // the next row is fetched into while the last one is still being read.
    std::vector<unsigned char> message, nextMessage;
    // outSlots again, shared with the rows TakeStoredRows hands over; made
    // on first use.
    std::shared_ptr<const IBRowLayout> rowLayout;
};

// The idle statements of one connection, each owned by one query at a time:
// a query takes the statement of its text, if one is idle, and gives it back
// when it is done with it. The most recently given back are kept.
class StatementCache {
public:
    std::unique_ptr<PreparedStatement> take(const QByteArray &text);
    void give(const QByteArray &text, std::unique_ptr<PreparedStatement> statement);
    // Frees every idle statement: before the connection closes, and before a
    // statement changes the schema (an idle statement holds its tables).
    void clear();
    std::size_t size() const { return m_idle.size(); }

private:
    static constexpr std::size_t Capacity = 64;
    struct Entry {
        QByteArray text;
        std::unique_ptr<PreparedStatement> statement;
    };
    std::deque<Entry> m_idle; // oldest first
};
