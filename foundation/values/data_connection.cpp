#include "foundation/values/data_connection.h"

#include "foundation/values/byte_stream.h"

void omDataConnection::Connect(omDataSourceModule& source, omDataSinkModule& sink) {
    source_ = &source;
    sink_ = &sink;
    source.SetConnection(this);
    sink.SetConnection(this);
    state_ = kConnected;
}

int omDataConnection::Run() {
    if (!source_ || !sink_) return kDataNoFile;
    state_ = kRunning;
    // Every error bit stays set until the source's Begin gives the stream its mode.
    omBlockStream stream;
    int result = source_->Begin(stream);
    while (result == kDataOk) {
        const int produced = source_->Produce(stream);
        if (produced > kDataMore) {
            result = produced;
            break;
        }
        result = sink_->Consume(stream);
        if (produced != kDataOk) break;
    }
    stream.Clear();
    return result;
}

int omDataConnection::Close() {
    if (state_ == kMade || state_ == kConnected || state_ == kClosing) return state_;
    state_ = kClosing;
    source_->Close();
    const int result = sink_->Close();
    state_ = kConnected;
    return result;
}

void omDataConnection::SetError(int code) {
    error_ = code;
    state_ = kErrorSet;
}

size_t omDataSourceModule::PullFrom(ByteStream* from, omBlockStream& stream, bool* ended) {
    if (*ended || !from) {
        stream.SetPulled(0);
        return 0;
    }
    const std::span<uint8_t> area = stream.PullArea();
    size_t count = 0;
    if (!from->Read(area, count)) count = 0;
    if (count < area.size()) *ended = true;
    stream.SetPulled(count);
    return count;
}

bool omDataSinkModule::WriteChunks(ByteStream& to, omBlockStream& stream) {
    return stream.ForEachChunk([&to](std::span<const uint8_t> chunk) { return to.Write(chunk); });
}

int omDataSinkModule::ReportConsumed(omBlockStream& stream, bool written) {
    omDataConnection* connection = Connection();
    if (!written) {
        if (connection) {
            connection->SetError(kDataBadData);
            connection->OnSinkFailed(stream);
        }
        return kDataBadData;
    }
    if (connection) connection->OnSinkDone(stream);
    return kDataOk;
}
