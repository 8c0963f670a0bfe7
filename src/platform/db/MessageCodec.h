#pragma once

// Firebird message buffers: how a statement's parameters and columns are laid
// out (from its metadata), and the conversion of values into and out of them.
// Included only by the .cpp files of this folder.

#include "platform/db/FirebirdPrivate.h"
#include "platform/db/SqlValue.h"

#include <vector>

namespace codec {

// One parameter or column of a message, as its metadata describes it.
struct Slot {
    QString name;
    unsigned type = 0; // SQL_* without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

std::vector<Slot> describe(Firebird::IMessageMetadata *meta);

// What blob columns and parameters need to reach their contents.
struct BlobAccess {
    Firebird::IAttachment *attachment;
    Firebird::ITransaction *transaction;
};

// The value of column `slot` of a fetched message. Throws FbException when a
// blob cannot be read, DbError for a type the layer does not read.
SqlValue decode(const Slot &slot, const unsigned char *message, const BlobAccess &blobs);

// Writes `value`, converted to the type of parameter `slot`, and its null flag
// into `message`. Throws DbError (Conversion) naming `name` when the value
// does not convert, FbException when a blob cannot be written.
void encode(const Slot &slot, const QString &name, const SqlValue &value, unsigned char *message,
            const BlobAccess &blobs);

} // namespace codec
