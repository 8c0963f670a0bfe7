#pragma once

// Statements a connection has prepared, kept for the next query that runs the
// same text: preparing costs the server more than running a small query.
// Included only by the .cpp files of this folder.

#include "platform/db/FirebirdPrivate.h"
#include "platform/db/MessageCodec.h"

#include <QByteArray>
#include <deque>
#include <memory>
#include <vector>

// A prepared statement with what was read of it once.
struct PreparedStatement {
    fbapi::StatementPtr statement;
    unsigned type = 0;
    fbapi::MetadataPtr inMeta, outMeta;
    std::vector<codec::Slot> inSlots, outSlots;
    unsigned outLength = 0;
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
