#pragma once

// The one place that includes Firebird's client API. Only the .cpp files of
// this folder include it; the public headers stay free of Firebird types.

#include "platform/db/DbError.h"

#include <firebird/Interface.h>

#include <QString>
#include <memory>

namespace fbapi {

// The client library's entry points. The first call prepares the process for
// the embedded engine (a lock folder of its own, see FirebirdPrivate.cpp).
Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *dispatcher();

// A status vector for one call sequence: Firebird errors become FbException.
class Status {
public:
    Status() : m_wrapper(master()->getStatus()) {}
    ~Status() { m_wrapper.dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Turns a Firebird failure into the layer's error: `context` says what was
// being done, a plain explanation follows for the failures users meet
// (wrong path, wrong password, server not running), then Firebird's own text.
DbError translate(const Firebird::FbException &e, DbError::Kind kind, const QString &context);

// Whether a failure on an open connection means the connection itself is
// gone (the server stopped, restarted or shut the database down; the network
// dropped): nothing more can be done on it, a new one has to be made.
bool connectionLost(const Firebird::IStatus *status);

// The primary error code and the whole status text of a failure.
long long primaryCode(const Firebird::IStatus *status);
bool hasCode(const Firebird::IStatus *status, long long code);
QString statusText(const Firebird::IStatus *status);

// Deleters: each ends its handle gracefully and, when Firebird refuses, still
// releases the interface. None throws.
struct DetachAttachment {
    void operator()(Firebird::IAttachment *a) const;
};
struct RollbackTransaction {
    void operator()(Firebird::ITransaction *t) const;
};
struct FreeStatement {
    void operator()(Firebird::IStatement *s) const;
};
struct CloseResultSet {
    void operator()(Firebird::IResultSet *r) const;
};
struct CancelBlob {
    void operator()(Firebird::IBlob *b) const;
};
struct ReleaseMetadata {
    void operator()(Firebird::IMessageMetadata *m) const { m->release(); }
};
struct ReleaseMetadataBuilder {
    void operator()(Firebird::IMetadataBuilder *b) const { b->release(); }
};
struct DisposeXpb {
    void operator()(Firebird::IXpbBuilder *b) const { b->dispose(); }
};

using AttachmentPtr = std::unique_ptr<Firebird::IAttachment, DetachAttachment>;
using TransactionPtr = std::unique_ptr<Firebird::ITransaction, RollbackTransaction>;
using StatementPtr = std::unique_ptr<Firebird::IStatement, FreeStatement>;
using ResultSetPtr = std::unique_ptr<Firebird::IResultSet, CloseResultSet>;
using BlobPtr = std::unique_ptr<Firebird::IBlob, CancelBlob>;
using MetadataPtr = std::unique_ptr<Firebird::IMessageMetadata, ReleaseMetadata>;
using MetadataBuilderPtr = std::unique_ptr<Firebird::IMetadataBuilder, ReleaseMetadataBuilder>;
using XpbPtr = std::unique_ptr<Firebird::IXpbBuilder, DisposeXpb>;

// Character set ids of the metadata (RDB$CHARACTER_SETS).
inline constexpr unsigned CharsetNone = 0;
inline constexpr unsigned CharsetOctets = 1;
inline constexpr unsigned CharsetUtf8 = 4;

// Bytes a character of `charset` may take in a message buffer.
unsigned bytesPerChar(unsigned charset);

} // namespace fbapi
