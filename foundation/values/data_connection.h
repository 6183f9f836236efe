#pragma once

#include "foundation/values/block_stream.h"

class ByteStream;

class omDataConnection;

// Results of a data connection and of the functions built on it.
enum omDataResult : int {
    kDataOk = 0,
    kDataMore = 1,         // a source produced a part of the stream (the last one)
    kDataNoFile = 2,       // no file, it cannot be opened, or the tree failed to encode
    kDataBadData = 5,      // bad data read, or a write error
    kDataNothing = 6,      // empty or unusable file, or nothing to write
    kDataWrongFormat = 7,  // another format identifier, or an unregistered type
};

// Module flags of the file and stream modules.
enum omDataModuleFlag : int {
    kModuleCloseFile = 1,   // close the file (release the stream) when the module closes
    kModuleDeleteFile = 2,  // delete the file object when the module closes
};

// One end of a data connection. Modules that refill a stream in pull mode are
// the stream's source; the others never pull.
class omDataConnectionModule : public omBlockStreamSource {
  public:
    explicit omDataConnectionModule(int flags = 0) : flags_(flags) {}
    omDataConnectionModule(const omDataConnectionModule&) = delete;
    omDataConnectionModule& operator=(const omDataConnectionModule&) = delete;

    // 0
    virtual ~omDataConnectionModule() = default;
    // 1: refills the stream's block; whether any byte came.
    bool Pull(omBlockStream& stream) override { return false; }
    // 2: releases what the module holds; 0, or 5 when closing a file failed.
    virtual int Close() { return kDataOk; }

    omDataConnection* Connection() const { return connection_; }
    void SetConnection(omDataConnection* connection) { connection_ = connection; }
    int Flags() const { return flags_; }

  private:
    omDataConnection* connection_ = nullptr;
    int flags_;
};

// Produces the stream: a value or tree it encodes, or a file or stream it reads.
class omDataSourceModule : public omDataConnectionModule {
  public:
    using omDataConnectionModule::omDataConnectionModule;
    // 3: puts the stream into the mode the module produces in; 0, or 2 when no
    // block could be had.
    virtual int Begin(omBlockStream& stream) = 0;
    // 4: 1 when the stream is complete (or will be pulled by the reader), 0
    // when more is to come, above 1 a failure that ends the run.
    virtual int Produce(omBlockStream& stream) = 0;

  protected:
    // Fills the stream's pull area from a byte stream (none: nothing); *ended
    // becomes true once the bytes run out. The bytes read.
    static size_t PullFrom(ByteStream* from, omBlockStream& stream, bool* ended);
};

// Consumes the stream: writes it somewhere, or decodes it into a tree or value.
class omDataSinkModule : public omDataConnectionModule {
  public:
    using omDataConnectionModule::omDataConnectionModule;
    // 3: 0 when the stream was taken, else the failure that ends the run.
    virtual int Consume(omBlockStream& stream) = 0;

  protected:
    // Writes the stream's chunks to a byte stream; false when one fails.
    static bool WriteChunks(ByteStream& to, omBlockStream& stream);
    // Tells the connection whether the stream was written; Consume's result.
    int ReportConsumed(omBlockStream& stream, bool written);
};

// Moves one stored-form stream from a source module to a sink module.
class omDataConnection {
  public:
    enum State : int { kMade = 0, kConnected = 1, kRunning = 5, kErrorSet = 6, kClosing = 7 };

    omDataConnection() = default;
    omDataConnection(const omDataConnection&) = delete;
    omDataConnection& operator=(const omDataConnection&) = delete;

    // 0
    virtual ~omDataConnection() = default;
    // 1: the sink has written the stream.
    virtual void OnSinkDone(omBlockStream& stream) = 0;
    // 2: the sink failed.
    virtual void OnSinkFailed(omBlockStream& stream) = 0;
    // 3: binds both modules to this connection.
    virtual void Connect(omDataSourceModule& source, omDataSinkModule& sink);
    // 4: pumps the stream from the source to the sink; the last result.
    virtual int Run();
    // 5: closes source and sink after a run; the sink's result. Before a run,
    // or while closing, only answers the state.
    virtual int Close();
    // 6
    virtual void SetError(int code);

    int State() const { return state_; }
    int ErrorCode() const { return error_; }

  private:
    int state_ = kMade;
    omDataSourceModule* source_ = nullptr;
    omDataSinkModule* sink_ = nullptr;
    int error_ = kDataOk;
};

// The connection every caller uses: it needs no notice of the sink's outcome.
class omSimpleDataConnection final : public omDataConnection {
  public:
    void OnSinkDone(omBlockStream&) override {}
    void OnSinkFailed(omBlockStream&) override {}
};
