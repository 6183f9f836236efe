#pragma once

#include "foundation/values/data_connection.h"
#include "foundation/values/val_base_data.h"

// Encodes one value in the single-value form: its own TLV, no header. For
// values whose encoding holds no references (scalars, lists of values).
class omValDataSourceModule final : public omDataSourceModule {
  public:
    // Holds a reference to the value (null allowed).
    explicit omValDataSourceModule(const omValBaseData* value);

    // Write mode.
    int Begin(omBlockStream& stream) override;
    // 1 with the whole TLV written; 6 without a value; 2 when the value wrote
    // nothing (a type that is not stored) or the stream failed.
    int Produce(omBlockStream& stream) override;
    int Close() override;

  private:
    omRef<omValBaseData> value_;
};

// Decodes a single-value stream into a value of the expected type.
class omValDataSinkModule final : public omDataSinkModule {
  public:
    // Holds a reference to the value (null allowed).
    explicit omValDataSinkModule(omValBaseData* value);

    // 0 read; 5 without a value or for bad data; 7 when the stream holds a
    // value of another type (the value's decoder met another tag).
    int Consume(omBlockStream& stream) override;
    int Close() override;

  private:
    omRef<omValBaseData> value_;
};
