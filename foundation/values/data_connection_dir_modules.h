#pragma once

#include "foundation/values/data_connection.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/object_identifier.h"

// Encodes a directory tree into a whole stored-form stream. A null format
// means the default format identifier.
class omDirDataSourceModule final : public omDataSourceModule {
  public:
    omDirDataSourceModule(const omDir& handle, const omObjectIdentifier* format);

    // Write mode.
    int Begin(omBlockStream& stream) override;
    // The whole stream at once: 1; 6 for a null handle; 2 when the tree
    // failed to encode (a value of a type without identifier).
    int Produce(omBlockStream& stream) override;
    // Releases the handle.
    int Close() override;

  private:
    omDir handle_;
    omRef<omObjectIdentifier> format_;
};

// Decodes a stored-form stream into the target handle. The handle refers to
// the read root only after a read that succeeded; a failed read leaves it
// as it was.
class omDirDataSinkModule final : public omDataSinkModule {
  public:
    omDirDataSinkModule(omDir& target, const omObjectIdentifier* format);

    // 0 read; 7 another format identifier or an unregistered type; 6 a null
    // root (no tree); 5 any other fault of the data.
    int Consume(omBlockStream& stream) override;

  private:
    omDir& target_;
    omRef<omObjectIdentifier> format_;
};

// Starts reading a stream that was written or appended in memory; a stream in
// pull mode is read as its source refills it.
void omStartReadingStream(omBlockStream& stream);

// A counted reference of a format identifier, or none.
omObjectIdentifier* omShareFormat(const omObjectIdentifier* format);
